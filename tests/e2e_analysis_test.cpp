// Analysis and pondering, end to end: the movra binary under the protocol over pipes, steered
// while it thinks. Analysis: the position follows moves, undo, setboard, edit and new; "." is
// answered with stat01; a settled position stops the deepening; exit leaves the analysis only.
// Pondering (-ponder): after its move the engine searches the position after the reply it
// expects; that reply makes it its own search under the move's allotment from then on, any
// other reply a fresh search; ping, hint and ? are answered without a move.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "board/board.h"
#include "hardening_util.h"
#include "pipe_util.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t NONE = std::string::npos;

int scaled(int ms) { return ms * test::time_scale(); }

// A fresh directory (no book, no gameend.txt), removed when the case is done.
struct TempDir {
    std::string path = test::make_temp_dir();
    ~TempDir() { fs::remove_all(path); }
};

// ---- Reading the output.

// A thinking line under the protocol: depth score time nodes line.
struct Thinking {
    int depth = 0;
    long score = 0;
    std::vector<std::string> pv;
};

bool parse_thinking(const std::string &line, Thinking &out) {
    std::istringstream in(line);
    Thinking t;
    long time = 0, nodes = 0;
    if (!(in >> t.depth >> t.score >> time >> nodes)) return false;
    for (std::string w; in >> w;) t.pv.push_back(w);
    out = t;
    return true;
}

bool is_thinking(const std::string &line) {
    Thinking t;
    return parse_thinking(line, t);
}

// "stat01: time nodes depth moves-left moves-total current-move"
struct Stat {
    long time = -1, nodes = -1;
    int depth = -1, left = -1, total = -1;
    std::string move;
    bool operator==(const Stat &) const = default;
};

bool parse_stat(const std::string &line, Stat &s) {
    if (line.rfind("stat01: ", 0) != 0) return false;
    std::istringstream in(line.substr(8));
    if (!(in >> s.time >> s.nodes >> s.depth >> s.left >> s.total)) return false;
    s.move.clear();
    in >> s.move; // none while there is no move to search
    return true;
}

// The offset just past the last complete line read so far.
size_t mark(const test::LiveEngine &e) {
    const size_t p = e.out.rfind('\n');
    return p == NONE ? 0 : p + 1;
}

// The complete lines from offset `from` (the start of a line) to offset `to`.
std::vector<std::string> lines_between(const test::LiveEngine &e, size_t from, size_t to = NONE) {
    std::vector<std::string> lines;
    if (to == NONE) to = mark(e);
    for (size_t end; from < to && (end = e.out.find('\n', from)) != NONE; from = end + 1)
        lines.push_back(e.out.substr(from, end - from));
    return lines;
}

// Reads until a complete line from offset `from` on passes the test: the offset just past it
// (the line itself in *found), or NONE when the time ran out or the output ended.
template <class Test>
size_t wait_line(test::LiveEngine &e, size_t from, Test ok, int timeout_ms, std::string *found = nullptr) {
    const long deadline = test::monotonic_millis() + timeout_ms;
    for (size_t pos = from;;) {
        for (size_t end; (end = e.out.find('\n', pos)) != NONE; pos = end + 1) {
            const std::string line = e.out.substr(pos, end - pos);
            if (!ok(line)) continue;
            if (found) *found = line;
            return end + 1;
        }
        if (!test::read_more(e, deadline)) return NONE;
    }
}

auto starts_with(std::string prefix) {
    return [prefix](const std::string &line) { return line.rfind(prefix, 0) == 0; };
}

// ---- Positions, to tell which position a line belongs to.

// The position of the FEN (the start position when empty) after the moves; false when the FEN
// or a move is refused.
bool position_after(Position &pos, const std::string &fen, const std::vector<std::string> &moves = {}) {
    init_game(pos);
    if (!fen.empty()) {
        Setup s;
        if (parse_fen(fen.c_str(), s) != SETUP_OK || setup_position(pos, s) != SETUP_OK) return false;
    }
    ensure_history_room(pos);
    for (const std::string &text : moves) {
        Move m;
        if (!parse_coord_move(pos, text.c_str(), &m)) return false;
        play_game_move(pos, m);
    }
    return true;
}

bool legal_in(Position pos, std::string text) {
    if (text.size() == 5 && text[4] == 'm') text[4] = 'n';
    Move m;
    return parse_coord_move(pos, text.c_str(), &m) == 1;
}

int legal_count(const Position &pos) {
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int n = 0;
    char text[8];
    for (int i = 0; i < list.count; i++) {
        move_to_coord(text, list.moves[i]);
        n += legal_in(pos, text);
    }
    return n;
}

// A thinking line whose first move is legal in `now` and not in `before`: the analysis of `now`
// has begun (an earlier line may still be on its way when the position changes).
auto line_of(const Position &now, const Position &before) {
    return [&now, &before](const std::string &line) {
        Thinking t;
        return parse_thinking(line, t) && !t.pv.empty() && legal_in(now, t.pv[0]) &&
               !legal_in(before, t.pv[0]);
    };
}

// ---- The engine.

// Kills the engine when a case stops early: an analysis or a ponder search left behind would
// run on, without end, after the test.
struct KillOnExit {
    test::LiveEngine &e;
    ~KillOnExit() {
        if (e.pid > 0 && waitpid(e.pid, nullptr, WNOHANG) == 0) {
            kill(e.pid, SIGKILL);
            waitpid(e.pid, nullptr, 0);
        }
        test::close_input(e);
        if (e.from_engine >= 0) close(e.from_engine);
        e.from_engine = -1;
    }
};

// A movra process under the protocol, past its banner's pause and its feature line.
test::LiveEngine start_protocol(const std::vector<std::string> &args, const std::string &dir) {
    test::LiveEngine e = test::start_engine(args, dir);
    if (e.pid < 0) return e;
    test::send(e, "xboard\nprotover 2\n");
    test::read_until(e, "done=1\n", scaled(15000));
    return e;
}

// Sends "." and reads the stat01 line that answers it.
bool ask_stat(test::LiveEngine &e, Stat &s) {
    const size_t from = mark(e);
    std::string line;
    if (!test::send(e, ".\n") || wait_line(e, from, starts_with("stat01: "), scaled(5000), &line) == NONE)
        return false;
    return parse_stat(line, s);
}

// Asks for stat01 until two answers in a row are the same with no search running (time 0): the
// analysis has stopped by itself. The last answer in *s.
bool wait_settled(test::LiveEngine &e, Stat &s) {
    const long deadline = test::monotonic_millis() + scaled(15000);
    Stat last;
    while (test::monotonic_millis() < deadline) {
        if (!ask_stat(e, s)) return false;
        if (s.time == 0 && s == last) return true;
        last = s;
        usleep(100 * 1000);
    }
    return false;
}

bool has_line(const std::vector<std::string> &lines, const std::string &prefix) {
    for (const std::string &l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

void expect_no_move_or_result(const test::LiveEngine &e) {
    for (const std::string &l : lines_between(e, 0)) {
        EXPECT_NE(l.rfind("move ", 0), 0u) << "an analysis plays no move:\n" << e.out;
        EXPECT_TRUE(l.rfind("1-0", 0) != 0 && l.rfind("0-1", 0) != 0 && l.rfind("1/2-1/2", 0) != 0)
            << "an analysis gives no result: " << l;
    }
}

const std::string BLACK_TO_MOVE = "r3k2r/pppq1ppp/2mb1m2/4p3/4P3/2MB1M2/PPPQ1PPP/R4RK1 b kq - 7 7";

} // namespace

// Moves and undo change the position analysed, "." reports on the running search, exit leaves
// the analysis (a "." after it is no longer answered) and quit then ends the program.
TEST(Analysis, FollowsMovesAndUndoAndAnswersDot) {
    TempDir dir;
    test::LiveEngine e = start_protocol({}, dir.path);
    KillOnExit guard{e};
    ASSERT_NE(e.out.find("done=1\n"), NONE) << e.out;
    Position start, after_e4;
    ASSERT_TRUE(position_after(start, ""));
    ASSERT_TRUE(position_after(after_e4, "", {"e2e4"}));

    ASSERT_TRUE(test::send(e, "force\npost\nanalyze\n"));
    size_t at = wait_line(e, 0, line_of(start, after_e4), scaled(20000));
    ASSERT_NE(at, NONE) << e.out;
    Stat s;
    ASSERT_TRUE(ask_stat(e, s)) << e.out;
    EXPECT_EQ(s.total, legal_count(start));
    EXPECT_GE(s.depth, 1); // answered at once, whatever depth the search has reached
    EXPECT_GT(s.nodes, 0);
    EXPECT_TRUE(s.left >= 0 && s.left < s.total) << s.left;
    EXPECT_TRUE(legal_in(start, s.move)) << s.move;

    ASSERT_TRUE(test::send(e, "e2e4\n"));
    at = wait_line(e, at, line_of(after_e4, start), scaled(20000));
    ASSERT_NE(at, NONE) << "no analysis of the position after e2e4:\n" << e.out;
    ASSERT_TRUE(ask_stat(e, s)) << e.out;
    EXPECT_EQ(s.total, legal_count(after_e4));
    EXPECT_TRUE(legal_in(after_e4, s.move)) << s.move;

    ASSERT_TRUE(test::send(e, "undo\n"));
    ASSERT_NE(wait_line(e, mark(e), line_of(start, after_e4), scaled(20000)), NONE)
        << "no analysis of the start position after undo:\n"
        << e.out;

    const size_t before_exit = mark(e);
    ASSERT_TRUE(test::send(e, "exit\n.\nping 5\n"));
    ASSERT_NE(wait_line(e, before_exit, starts_with("pong 5"), scaled(5000)), NONE) << e.out;
    // The stat01 lines asked for before exit came before it; the "." after it is not answered.
    const std::vector<std::string> after_exit = lines_between(e, before_exit);
    size_t stats = 0;
    for (const std::string &l : after_exit) stats += l.rfind("stat01: ", 0) == 0;
    EXPECT_EQ(stats, 0u) << "a . answered after exit:\n" << e.out;
    // Nothing more is searched.
    usleep(300 * 1000);
    const size_t quiet = mark(e);
    ASSERT_TRUE(test::send(e, "ping 6\n"));
    ASSERT_NE(wait_line(e, quiet, starts_with("pong 6"), scaled(5000)), NONE) << e.out;
    EXPECT_EQ(lines_between(e, quiet), std::vector<std::string>{"pong 6"}) << e.out;

    expect_no_move_or_result(e);
    ASSERT_TRUE(test::send(e, "quit\n"));
    EXPECT_EQ(test::wait_exit(e, scaled(5000)), 0);
}

// setboard, edit and new during the analysis: each time the analysis goes on from the new
// position. Edit mode as xboard sends it for an engine without setboard: its closing "." ends
// the edit, it is not a status request. The edit keeps the side to move (Black, from the set-up
// position) and leaves Black's royal piece four moves, none of them legal before.
TEST(Analysis, SetboardEditAndNewChangeThePosition) {
    TempDir dir;
    test::LiveEngine e = start_protocol({}, dir.path);
    KillOnExit guard{e};
    ASSERT_NE(e.out.find("done=1\n"), NONE) << e.out;
    Position start, set_up, edited;
    ASSERT_TRUE(position_after(start, ""));
    ASSERT_TRUE(position_after(set_up, BLACK_TO_MOVE));
    ASSERT_TRUE(position_after(edited, "4k3/8/8/7P/R7/3K4/8/8 b - - 0 1"));

    ASSERT_TRUE(test::send(e, "force\npost\nanalyze\n"));
    size_t at = wait_line(e, 0, line_of(start, set_up), scaled(20000));
    ASSERT_NE(at, NONE) << e.out;

    ASSERT_TRUE(test::send(e, "setboard " + BLACK_TO_MOVE + "\n"));
    at = wait_line(e, at, line_of(set_up, start), scaled(20000));
    ASSERT_NE(at, NONE) << "no analysis of the set-up position:\n" << e.out;
    Stat s;
    ASSERT_TRUE(ask_stat(e, s)) << e.out;
    EXPECT_EQ(s.total, legal_count(set_up));

    ASSERT_TRUE(test::send(e, "edit\n#\nKd3\nRa4\nPh5\nc\nKe8\n.\n"));
    at = wait_line(e, at, line_of(edited, set_up), scaled(20000));
    ASSERT_NE(at, NONE) << "no analysis of the edited position:\n" << e.out;
    ASSERT_TRUE(ask_stat(e, s)) << e.out;
    EXPECT_EQ(s.total, legal_count(edited));
    EXPECT_EQ(legal_count(edited), 4);

    // new keeps the analysis (and its force mode): after a move for White and exit the engine
    // does not start playing Black.
    Position after_e4;
    ASSERT_TRUE(position_after(after_e4, "", {"e2e4"}));
    ASSERT_TRUE(test::send(e, "new\n"));
    at = wait_line(e, at, line_of(start, edited), scaled(20000));
    ASSERT_NE(at, NONE) << "no analysis of the start position after new:\n" << e.out;
    ASSERT_TRUE(test::send(e, "e2e4\n"));
    ASSERT_NE(wait_line(e, at, line_of(after_e4, start), scaled(20000)), NONE) << e.out;
    const size_t before_fen = mark(e);
    ASSERT_TRUE(test::send(e, "exit\nfen\n"));
    std::string fen;
    ASSERT_NE(wait_line(e, before_fen, starts_with("rmbqkbmr/"), scaled(5000), &fen), NONE) << e.out;
    EXPECT_EQ(fen, "rmbqkbmr/pppppppp/8/8/4P3/8/PPPP1PPP/RMBQKBMR b KQkq - 0 1");
    usleep(300 * 1000);
    ASSERT_TRUE(test::send(e, "ping 2\n"));
    ASSERT_NE(wait_line(e, before_fen, starts_with("pong 2"), scaled(5000)), NONE) << e.out;

    expect_no_move_or_result(e);
    ASSERT_TRUE(test::send(e, "quit\n"));
    EXPECT_EQ(test::wait_exit(e, scaled(5000)), 0);
}

// A position set up during the analysis in which a deeper search can show nothing new: the
// deepening stops by itself. A mate seen to its end leaves the mate as the last thinking line;
// a root with no move prints no line at all. Nothing more is printed (two stat01 answers agree,
// no search running) until the position changes: new starts the analysis again.
namespace {

struct SettledCase {
    const char *name;
    const char *fen;
    long last_score; // the score of the last thinking line; 0: no line
};

void PrintTo(const SettledCase &c, std::ostream *os) { *os << c.name; }

void check_settles(const SettledCase &c) {
    TempDir dir;
    test::LiveEngine e = start_protocol({}, dir.path);
    KillOnExit guard{e};
    ASSERT_NE(e.out.find("done=1\n"), NONE) << e.out;
    Position start, settled;
    ASSERT_TRUE(position_after(start, ""));
    ASSERT_TRUE(position_after(settled, c.fen));

    ASSERT_TRUE(test::send(e, "force\npost\nanalyze\n"));
    size_t at = wait_line(e, 0, is_thinking, scaled(20000));
    ASSERT_NE(at, NONE) << e.out;
    ASSERT_TRUE(test::send(e, std::string("setboard ") + c.fen + "\n"));
    Stat s;
    ASSERT_TRUE(wait_settled(e, s)) << "the analysis did not stop by itself:\n" << e.out;
    EXPECT_EQ(s.total, legal_count(settled));

    // Every thinking line after the setboard belongs to one of the two positions; the last one
    // shows the mate.
    std::vector<Thinking> own;
    Thinking last;
    for (const std::string &l : lines_between(e, at)) {
        Thinking t;
        if (!parse_thinking(l, t)) continue;
        ASSERT_FALSE(t.pv.empty()) << l;
        const bool here = legal_in(settled, t.pv[0]);
        EXPECT_TRUE(here || legal_in(start, t.pv[0])) << l;
        if (here) own.push_back(t);
        last = t;
    }
    if (c.last_score == 0) {
        EXPECT_TRUE(own.empty()) << e.out;
    } else {
        ASSERT_FALSE(own.empty()) << e.out;
        EXPECT_EQ(last.score, c.last_score) << e.out;
        EXPECT_TRUE(legal_in(settled, last.pv[0])) << e.out;
    }

    // A changed position is analysed again.
    ASSERT_TRUE(test::send(e, "new\n"));
    ASSERT_NE(wait_line(e, mark(e), line_of(start, settled), scaled(20000)), NONE) << e.out;
    expect_no_move_or_result(e);
    ASSERT_TRUE(test::send(e, "exit\nquit\n"));
    EXPECT_EQ(test::wait_exit(e, scaled(5000)), 0);
}

} // namespace

class AnalysisSettles : public testing::TestWithParam<SettledCase> {};

TEST_P(AnalysisSettles, StopsByItselfUntilThePositionChanges) { check_settles(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Positions, AnalysisSettles,
                         testing::Values(
                             // 1. Qg2 (the royal piece on a8 has c7 only) Kc7 2. Qc6: mate at the fourth ply.
                             SettledCase{"MateInTwo", "k7/8/8/8/8/8/8/2B1KQ2 w - - 0 1", 1000000 - 4},
                             SettledCase{"Checkmated", "k7/8/Q7/4B3/8/8/8/4K3 b - - 0 1", 0},
                             SettledCase{"Stalemate", "k7/8/3Q4/8/8/8/8/4K3 b - - 0 1", 0}),
                         [](const testing::TestParamInfo<SettledCase> &p) {
                             return std::string(p.param.name);
                         });

// A mate with the next move: the deepening stops at depth 2, below the depths that show their
// thinking lines in a game; an analysis shows every depth, so the mate is seen.
TEST(Analysis, MateInOneShowsTheMate) {
    check_settles(SettledCase{"MateInOne", "k7/8/8/4B3/8/8/8/4KQ2 w - - 0 1", 1000000 - 2});
}

// An analysis plays nothing from the book: it searches the book position too. bk during the
// analysis lists the book's moves, most frequent first, and an empty line.
TEST(Analysis, SearchesBookPositionsAndAnswersBk) {
    TempDir dir;
    const std::string e4 = "[Event \"a\"]\n1. e4 e5 2. Kf3 Kf6 *\n\n", d4 = "[Event \"b\"]\n1. d4 d5 *\n\n";
    std::ofstream(dir.path + "/games.pgn") << e4 << e4 << d4 << d4 << d4;
    const test::RunResult built = test::run_binary({"-mbook", "games.pgn", "10"}, "", dir.path);
    ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    test::LiveEngine e = start_protocol({}, dir.path);
    KillOnExit guard{e};
    ASSERT_NE(e.out.find("done=1\n"), NONE) << e.out;
    ASSERT_TRUE(test::send(e, "force\npost\nanalyze\n"));
    const size_t at = wait_line(
        e, 0,
        [](const std::string &l) {
            Thinking t;
            return parse_thinking(l, t) && t.depth >= 4;
        },
        scaled(20000));
    ASSERT_NE(at, NONE) << e.out;
    ASSERT_TRUE(test::send(e, "bk\nping 1\n"));
    const size_t pong = wait_line(e, at, starts_with("pong 1"), scaled(5000));
    ASSERT_NE(pong, NONE) << e.out;
    std::vector<std::string> answer;
    for (const std::string &l : lines_between(e, at, pong))
        if (!is_thinking(l)) answer.push_back(l);
    EXPECT_EQ(answer, (std::vector<std::string>{" d2d4 3", " e2e4 2", "", "pong 1"})) << e.out;
    EXPECT_EQ(e.out.find("(Book move)"), NONE) << e.out;
    ASSERT_TRUE(test::send(e, "exit\nquit\n"));
    EXPECT_EQ(test::wait_exit(e, scaled(5000)), 0);
}

// Outside an analysis exit ends the program as quit does; inside it only ends the analysis.
TEST(Analysis, ExitEndsTheProgramOnlyOutsideAnAnalysis) {
    struct Case {
        const char *input;
        const char *present; // a line the run must print
        const char *absent;  // a line it must not print
    };
    const Case cases[] = {
        {"xboard\nprotover 2\nexit\nping 1\n", "feature ", "pong 1"},
        {"xboard\nprotover 2\nforce\nanalyze\nexit\nping 1\nexit\nping 2\n", "pong 1", "pong 2"},
        {"exit\nperft 1\n", "Movra> ", "Raw nodes"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const test::RunResult r = test::run_binary({}, c.input, dir.path, scaled(30000));
        EXPECT_EQ(r.exit_code, 0) << c.input;
        EXPECT_NE(r.out.find(c.present), NONE) << c.input << r.out;
        EXPECT_EQ(r.out.find(c.absent), NONE) << c.input << r.out;
    }
}

// At the prompt the analysis runs until a line is typed; that line is then handled as any other
// and the analysis does not start again.
TEST(Analysis, AtThePromptTheNextLineEndsIt) {
    TempDir dir;
    test::LiveEngine e = test::start_engine({}, dir.path);
    KillOnExit guard{e};
    ASSERT_GT(e.pid, 0);
    ASSERT_TRUE(test::read_until(e, "Movra> ", scaled(15000))) << e.out;
    ASSERT_TRUE(test::send(e, "d\nanalyze\n")); // no diagram: its rank lines begin with digits
    // The prompt's figures: "4  0.05  e2e4 ...", a depth past the ones that never read input.
    const size_t at = wait_line(e, mark(e), starts_with("4 "), scaled(20000));
    ASSERT_NE(at, NONE) << e.out;
    ASSERT_TRUE(test::send(e, "fen\n"));
    // The prompt comes first on the line: "Movra> rmbqkbmr/...".
    std::string fen;
    const size_t after = wait_line(
        e, at, [](const std::string &l) { return l.find("rmbqkbmr/") != NONE; }, scaled(5000), &fen);
    ASSERT_NE(after, NONE) << "the analysis went on after the line:\n" << e.out;
    EXPECT_EQ(fen, "Movra> rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1");
    usleep(300 * 1000);
    ASSERT_TRUE(test::send(e, "quit\n"));
    EXPECT_EQ(test::wait_exit(e, scaled(5000)), 0);
    for (const std::string &l : lines_between(e, after))
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(l[0]))) << "thinking after the line:\n" << e.out;
}

// ---- Pondering.

namespace {

// A game under the protocol: the engine plays Black, 1 minute each, sudden death. Its first
// move after e2e4 gets 6000 / 60 = 100 centiseconds.
const std::string GAME_START = "new\nvariant knightmate\nlevel 0 1 0\npost\n";
const std::string CLOCKS = "time 5900\notim 5800\n";

struct PonderGame {
    TempDir dir;
    test::LiveEngine e;
    KillOnExit guard{e};
    std::string first;    // the engine's move
    std::string expected; // the reply it expects: the second move of its last line, as hint says
    size_t after_move = 0;
};

// Starts the engine with the arguments, plays e2e4 after the lines given and reads its move.
void start_game(PonderGame &g, const std::vector<std::string> &args, const std::string &lines) {
    g.e = start_protocol(args, g.dir.path);
    ASSERT_NE(g.e.out.find("done=1\n"), NONE) << g.e.out;
    ASSERT_TRUE(test::send(g.e, GAME_START + lines + "time 6000\notim 6000\ne2e4\n"));
    std::string line;
    g.after_move = wait_line(g.e, 0, starts_with("move "), scaled(20000), &line);
    ASSERT_NE(g.after_move, NONE) << g.e.out;
    g.first = line.substr(5);
    Thinking last;
    for (const std::string &l : lines_between(g.e, 0, g.after_move)) parse_thinking(l, last);
    ASSERT_GE(last.pv.size(), 2u) << "no reply expected:\n" << g.e.out;
    EXPECT_EQ(last.pv[0], g.first);
    g.expected = last.pv[1];
}

// Waits for a ponder line of depth 4 or more (the ponder search reads the input from there):
// a search of the position after the expected reply.
void wait_pondering(PonderGame &g) {
    Position ponder;
    ASSERT_TRUE(position_after(ponder, "", {"e2e4", g.first, g.expected})) << g.expected;
    const size_t at = wait_line(
        g.e, g.after_move,
        [&](const std::string &l) {
            Thinking t;
            return parse_thinking(l, t) && t.depth >= 4 && !t.pv.empty() && legal_in(ponder, t.pv[0]);
        },
        scaled(20000));
    ASSERT_NE(at, NONE) << "no ponder search:\n" << g.e.out;
}

std::vector<std::string> moves_after(const PonderGame &g) {
    std::vector<std::string> moves;
    for (const std::string &l : lines_between(g.e, g.after_move))
        if (l.rfind("move ", 0) == 0) moves.push_back(l);
    return moves;
}

// The depths of the thinking lines between two offsets.
int shallowest_depth(const test::LiveEngine &e, size_t from, size_t to) {
    int depth = 1000;
    for (const std::string &l : lines_between(e, from, to)) {
        Thinking t;
        if (parse_thinking(l, t) && t.depth < depth) depth = t.depth;
    }
    return depth;
}

void finish(PonderGame &g) {
    ASSERT_TRUE(test::send(g.e, "quit\n"));
    EXPECT_EQ(test::wait_exit(g.e, scaled(5000)), 0);
}

} // namespace

// The expected reply arrives after the engine has pondered longer than a whole allotment: the
// ponder search goes on (no line of the shallow depths again) and the move comes within the
// move's allotment counted from the reply: at least two thirds of it (no new depth starts
// before that), at most twice it (one extension) with room for the pipe and the load.
TEST(Pondering, HitGoesOnUnderTheAllotmentFromTheReply) {
    PonderGame g;
    ASSERT_NO_FATAL_FAILURE(start_game(g, {"-ponder"}, "hard\n"));
    ASSERT_NO_FATAL_FAILURE(wait_pondering(g));
    usleep(1200 * 1000); // more than the 98 centiseconds the move will get
    EXPECT_TRUE(moves_after(g).empty()) << "a move before the reply:\n" << g.e.out;

    const size_t hit = mark(g.e);
    ASSERT_TRUE(test::send(g.e, CLOCKS + g.expected + "\n"));
    const long sent = test::monotonic_millis();
    std::string line;
    const size_t moved = wait_line(g.e, hit, starts_with("move "), scaled(3000) + 1000, &line);
    const long took = test::monotonic_millis() - sent;
    ASSERT_NE(moved, NONE) << "no move within twice the allotment after the reply:\n" << g.e.out;
    EXPECT_GE(took, 600) << "the allotment was counted from the start of the ponder search";
    EXPECT_GE(shallowest_depth(g.e, hit, moved), 4) << "the search started afresh:\n" << g.e.out;
    Position pos;
    ASSERT_TRUE(position_after(pos, "", {"e2e4", g.first, g.expected}));
    EXPECT_TRUE(legal_in(pos, line.substr(5))) << line;
    finish(g);
}

// Another reply: the ponder search ends and a fresh search (from depth 3 again) gives the move.
// The strong profile's ponder hit: the search goes on under the strong clock from the reply (no
// fresh search), and the move comes within that clock's hard limit.
TEST(Pondering, StrongHitGoesOnUnderItsOwnClock) {
    PonderGame g;
    ASSERT_NO_FATAL_FAILURE(start_game(g, {"-ponder", "-search", "strong"}, "hard\n"));
    ASSERT_NO_FATAL_FAILURE(wait_pondering(g));
    usleep(500 * 1000);
    EXPECT_TRUE(moves_after(g).empty()) << "a move before the reply:\n" << g.e.out;
    const size_t hit = mark(g.e);
    ASSERT_TRUE(test::send(g.e, CLOCKS + g.expected + "\n"));
    std::string line;
    const size_t moved = wait_line(g.e, hit, starts_with("move "), scaled(6000) + 1000, &line);
    ASSERT_NE(moved, NONE) << "no move within the strong clock's hard limit after the reply:\n" << g.e.out;
    EXPECT_GE(shallowest_depth(g.e, hit, moved), 4) << "the search started afresh:\n" << g.e.out;
    Position pos;
    ASSERT_TRUE(position_after(pos, "", {"e2e4", g.first, g.expected}));
    EXPECT_TRUE(legal_in(pos, line.substr(5))) << line;
    finish(g);
}

// A ponder hit brings the limits of the engine's own search, "sd" among them: a strong search
// that has pondered past the depth limit goes no deeper after the hit than the iteration it is
// in, and moves (it searched on to the clock's cap before).
TEST(Pondering, StrongHitKeepsTheDepthLimit) {
    PonderGame g;
    ASSERT_NO_FATAL_FAILURE(start_game(g, {"-ponder", "-search", "strong"}, "hard\nsd 5\n"));
    ASSERT_NO_FATAL_FAILURE(wait_pondering(g));
    auto depth_of = [](const std::string &l) {
        Thinking t;
        return parse_thinking(l, t) ? t.depth : 0;
    };
    const size_t deep = wait_line(
        g.e, g.after_move, [&](const std::string &l) { return depth_of(l) >= 8; }, scaled(20000));
    ASSERT_NE(deep, NONE) << "no ponder search past the depth limit:\n" << g.e.out;
    const size_t hit = mark(g.e);
    int before = 0;
    for (const std::string &l : lines_between(g.e, g.after_move, hit)) before = std::max(before, depth_of(l));
    ASSERT_TRUE(test::send(g.e, g.expected + "\n"));
    const size_t moved = wait_line(g.e, hit, starts_with("move "), scaled(20000));
    ASSERT_NE(moved, NONE) << "no move after the hit:\n" << g.e.out;
    int after = 0;
    for (const std::string &l : lines_between(g.e, hit, moved)) after = std::max(after, depth_of(l));
    EXPECT_LE(after, before + 1) << "the search went deeper after the hit:\n" << g.e.out;
    finish(g);
}

TEST(Pondering, MissSearchesAfresh) {
    PonderGame g;
    ASSERT_NO_FATAL_FAILURE(start_game(g, {"-ponder"}, "hard\n"));
    ASSERT_NO_FATAL_FAILURE(wait_pondering(g));
    std::string reply;
    Position pos;
    for (const char *candidate : {"a2a3", "h2h3", "b2b3"}) {
        if (candidate == g.expected) continue;
        reply = candidate;
        if (position_after(pos, "", {"e2e4", g.first, reply})) break;
    }
    EXPECT_TRUE(moves_after(g).empty()) << "a move before the reply:\n" << g.e.out;
    const size_t miss = mark(g.e);
    ASSERT_TRUE(test::send(g.e, CLOCKS + reply + "\n"));
    std::string line;
    const size_t moved = wait_line(g.e, miss, starts_with("move "), scaled(3000) + 1000, &line);
    ASSERT_NE(moved, NONE) << g.e.out;
    EXPECT_LE(shallowest_depth(g.e, miss, moved), 3) << "no fresh search:\n" << g.e.out;
    EXPECT_TRUE(legal_in(pos, line.substr(5))) << line;
    finish(g);
}

// Lines during the ponder search: ping and hint are answered at once and the search goes on
// (the expected reply is then a hit); "?" and "easy" end it without a move (the reply then gets
// a fresh search). No move is printed before the reply in any case.
struct PonderLineCase {
    const char *name;
    const char *lines;
    bool goes_on;
};

void PrintTo(const PonderLineCase &c, std::ostream *os) { *os << c.name; }

class PonderingLines : public testing::TestWithParam<PonderLineCase> {};

TEST_P(PonderingLines, AnsweredAtOnceWithoutAMove) {
    const PonderLineCase &c = GetParam();
    PonderGame g;
    ASSERT_NO_FATAL_FAILURE(start_game(g, {"-ponder"}, "hard\n"));
    ASSERT_NO_FATAL_FAILURE(wait_pondering(g));
    const size_t from = mark(g.e);
    const std::string lines = c.lines;
    ASSERT_TRUE(test::send(g.e, (lines.empty() ? "" : lines + "\n") + "ping 9\n"));
    const long sent = test::monotonic_millis();
    const size_t pong = wait_line(g.e, from, starts_with("pong 9"), scaled(3000));
    ASSERT_NE(pong, NONE) << g.e.out;
    EXPECT_LT(test::monotonic_millis() - sent, scaled(1000)) << "pong came late";
    if (lines.find("hint") != NONE) {
        EXPECT_TRUE(has_line(lines_between(g.e, from, pong), "Hint: " + g.expected)) << g.e.out;
    }
    usleep(200 * 1000);
    EXPECT_TRUE(moves_after(g).empty()) << "a move before the reply:\n" << g.e.out;

    const size_t reply = mark(g.e);
    ASSERT_TRUE(test::send(g.e, CLOCKS + g.expected + "\n"));
    const size_t moved = wait_line(g.e, reply, starts_with("move "), scaled(3000) + 1000);
    ASSERT_NE(moved, NONE) << g.e.out;
    if (c.goes_on) {
        EXPECT_GE(shallowest_depth(g.e, reply, moved), 4) << "the ponder search had ended:\n" << g.e.out;
    } else {
        EXPECT_LE(shallowest_depth(g.e, reply, moved), 3) << "the ponder search went on:\n" << g.e.out;
    }
    finish(g);
}

INSTANTIATE_TEST_SUITE_P(Lines, PonderingLines,
                         testing::Values(PonderLineCase{"Ping", "", true},
                                         PonderLineCase{"TimeOtimHint", "time 5950\notim 5850\nhint", true},
                                         PonderLineCase{"MoveNow", "?", false},
                                         PonderLineCase{"Easy", "easy", false}),
                         [](const testing::TestParamInfo<PonderLineCase> &p) {
                             return std::string(p.param.name);
                         });

// No pondering without -ponder (hard alone does nothing) or after easy: after the move the
// engine prints nothing until it is asked.
TEST(Pondering, OffWithoutTheOptionOrAfterEasy) {
    struct Case {
        std::vector<std::string> args;
        const char *lines;
    };
    const Case cases[] = {{{}, "hard\n"}, {{"-ponder"}, "easy\n"}};
    for (const Case &c : cases) {
        PonderGame g;
        ASSERT_NO_FATAL_FAILURE(start_game(g, c.args, c.lines));
        ASSERT_TRUE(test::send(g.e, "ping 3\n"));
        const size_t pong = wait_line(g.e, g.after_move, starts_with("pong 3"), scaled(5000));
        ASSERT_NE(pong, NONE) << g.e.out;
        EXPECT_EQ(lines_between(g.e, g.after_move, pong), std::vector<std::string>{"pong 3"})
            << c.lines << g.e.out;
        finish(g);
    }
}
