// Scripted sessions of the movra binary over pipes, under the xboard protocol and at the prompt,
// with every position checked against fairy-stockfish: take-backs, set-up positions (edit and
// FEN), refused positions, st and sd, the clock, lines that arrive during a search, draw offers,
// hint and bk.
//
// A session is a list of lines. A plain line is sent to the engine and also played on a shadow
// game kept in the test: moves, new, force, go, white, black, undo, remove, edit and its lines,
// setboard. Whenever the engine is due to move (not in force mode, its side to move) the test
// waits for its move and checks it against fairy-stockfish's legal moves before the next line.
//   "~line"        send while the engine thinks: do not wait for its move first
//   "text =e2e4"   send "text" (a SAN move, say), play e2e4 on the shadow game
//   "!e2e5"        a move that must be refused with "Illegal move"
//   "*"            any legal move, chosen by the test
// Lines beginning with '?' are checks; each sync sends "ping N" and reads up to "pong N":
//   ?perft D       "perft D" gives fairy-stockfish's leaf counts of depths 1..D, summed
//   ?fen           "fen" gives fairy-stockfish's FEN (the move number only where it is known)
//   ?position FEN  the shadow game is at this position (placement, side, castling, en passant)
//   ?refused       the position just sent is refused, and the old one kept
//   ?has TEXT / ?not TEXT           the output since the last sync holds / lacks TEXT
//   ?order A | B   in that output A comes before B
//   ?move          wait for the engine's move now
//   ?thinking D    wait for a thinking line of depth D or more in the search under way
//   ?depth <= N, ?depth >= N        the deepest thinking line of the last search
//   ?within MS     the last move or sync came within MS ms of the last line sent
//   ?after MS      the last move came no sooner than MS ms after the last line sent
//   ?hint          the answer to "hint" is a legal move, the reply of the last principal variation
//   ?book M:C ...  the answer to "bk" lists these moves (M a SAN or coordinate text, or both as
//                  "e4/e2e4") with these counts; "?book" alone: the one line saying there is none
//   ?sync, ?sleep MS, ?eof (close the input), ?exit MS (the engine ends with 0 within MS ms)
// After every sync the output may hold "Illegal move" or "Illegal position" only where the
// session expects it.
//
// MOVRA_SESSION_ENGINE=/usr/games/fairy-stockfish runs the sessions against another xboard
// engine, with the checks that need this engine's own commands (perft, fen, hint, bk, the
// refusal text) left out: a check of the test's own game keeping on the lines both engines know.
// MOVRA_SESSION_TRACE=1 prints the time of every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hardening_util.h"
#include "pipe_util.h"
#include "rules_oracle.h"

namespace {

const std::string START_FEN = "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1";
const std::string PROMPT = "Movra> ";

std::vector<std::string> split_words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string join(const std::vector<std::string> &v, const std::string &sep = " ") {
    std::string out;
    for (const std::string &s : v) out += (out.empty() ? "" : sep) + s;
    return out;
}

bool starts_with(const std::string &text, const std::string &prefix) { return text.rfind(prefix, 0) == 0; }

bool is_coordinate_move(const std::string &text) {
    if (text.size() != 4 && text.size() != 5) return false;
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    return file(text[0]) && rank(text[1]) && file(text[2]) && rank(text[3]) &&
           (text.size() == 4 || std::string("qrbmn").find(text[4]) != std::string::npos);
}

// A line of output without the prompts that stand before it.
std::string without_prompts(std::string line) {
    for (size_t at; (at = line.find(PROMPT)) != std::string::npos;) line.erase(at, PROMPT.size());
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A thinking line: "depth score time nodes line" under the protocol, "depth score line" at the
// prompt (the score in pawns). The depth and the moves of the line, or depth -1.
struct Thinking {
    int depth = -1;
    std::vector<std::string> pv;
};

Thinking parse_thinking(const std::string &raw, bool protocol) {
    const std::vector<std::string> w = split_words(without_prompts(raw));
    Thinking t;
    const size_t numbers = protocol ? 4 : 2;
    if (w.size() < numbers) return t;
    for (size_t i = 0; i < numbers; i++) {
        const std::string &s = w[i];
        const size_t begin = s[0] == '-' ? 1 : 0;
        if (begin == s.size() || s.find_first_not_of("0123456789.", begin) != std::string::npos) return t;
        if (i != 1 && s.find('.') != std::string::npos) return t;
    }
    t.depth = std::stoi(w[0]);
    for (size_t i = numbers; i < w.size() && is_coordinate_move(w[i]); i++) t.pv.push_back(w[i]);
    return t;
}

// The FEN with fairy-stockfish's letter for the one-step piece (m) in its placement field.
std::string oracle_letters(const std::string &fen) {
    std::string out = fen;
    for (size_t i = 0; i < out.size() && out[i] != ' '; i++) {
        if (out[i] == 'n') out[i] = 'm';
        if (out[i] == 'N') out[i] = 'M';
    }
    return out;
}

std::vector<std::string> fen_fields(const std::string &fen) { return split_words(fen); }

// Eight ranks from the placement field: board[rank 0..7 from rank 1][file 0..7], '.' empty.
using Board = std::vector<std::string>;

Board board_of(const std::string &fen) {
    Board b(8, std::string(8, '.'));
    const std::string placement = fen_fields(fen)[0];
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            rank--;
            file = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            file += c - '0';
        } else if (rank >= 0 && file < 8) {
            b[static_cast<size_t>(rank)][static_cast<size_t>(file++)] = c;
        }
    }
    return b;
}

std::string placement_of(const Board &b) {
    std::string out;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (char c : b[static_cast<size_t>(rank)]) {
            if (c == '.') {
                empty++;
                continue;
            }
            if (empty) out += std::to_string(empty);
            empty = 0;
            out += c;
        }
        if (empty) out += std::to_string(empty);
        if (rank) out += '/';
    }
    return out;
}

// The game the engine should be playing: a position and the moves played from it.
struct Shadow {
    std::string fen = START_FEN;
    std::vector<std::string> moves;
    bool move_number_known = true; // after edit the engine's move number is its own business
};

struct SessionCase {
    std::string name;
    std::vector<std::string> script;
    std::string book_games = "";        // a PGN: a book is built from it with -mbook before the session
    std::vector<std::string> args = {}; // the engine's command line
};

// gtest prints a case by its name.
void PrintTo(const SessionCase &c, std::ostream *os) { *os << c.name; }

class Runner {
public:
    Runner(test::RulesOracle &oracle, const std::string &dir) : oracle_(oracle), dir_(dir) {}

    ~Runner() {
        if (e_.pid > 0) test::wait_exit(e_, 2000);
    }

    void run(const std::vector<std::string> &script, const std::vector<std::string> &args = {}) {
        const char *other = std::getenv("MOVRA_SESSION_ENGINE");
        reference_ = other && *other;
        if (reference_) {
            const test::Child child = test::spawn_binary({}, dir_, other, true);
            e_.pid = child.pid;
            e_.to_engine = child.in;
            e_.from_engine = child.out;
        } else {
            e_ = test::start_engine(args, dir_);
        }
        ASSERT_GE(e_.pid, 0);
        const long started = test::monotonic_millis();
        if (!reference_) sync(); // past the banner's pause: the times measured are the engine's own
        if (::testing::Test::HasFatalFailure()) return;
        for (size_t i = 0; i < script.size(); i++) {
            step_ = "step " + std::to_string(i + 1) + " \"" + script[i] + "\"";
            SCOPED_TRACE(step_);
            const std::string &line = script[i];
            if (line == "?refused") {
                if (reference_) {
                    pending_.reset();
                    pending_edit_.reset();
                    continue;
                }
                refused();
            } else {
                if (!editing_ && line[0] != '~') adopt_pending();
                if (line[0] == '?') check(line.substr(1));
                else if (line[0] == '~') send_line(line.substr(1), true);
                else send_line(line, false);
            }
            if (std::getenv("MOVRA_SESSION_TRACE"))
                std::fprintf(stderr, "%6ld ms  %s\n", test::monotonic_millis() - started, step_.c_str());
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "engine output so far:\n" << e_.out;
                return;
            }
        }
        if (!exited_) {
            if (!editing_) sync();
            test::close_input(e_);
            EXPECT_EQ(test::wait_exit(e_, 5000 * test::time_scale()), 0) << "the engine did not end cleanly";
            exited_ = true;
        }
    }

private:
    // ---- The engine's output.

    long since_send() const { return test::monotonic_millis() - last_send_; }

    // A line to the engine; the time of the last line other than a ping is what ?within counts from.
    void send_raw(const std::string &text, bool is_ping = false) {
        ASSERT_TRUE(test::send(e_, text + "\n")) << "the engine stopped reading";
        if (!is_ping) last_send_ = test::monotonic_millis();
        synced_since_send_ = false;
    }

    // The first complete line at or after `from` that is a move of the engine; its text and the
    // offset after it, or an empty text.
    std::string find_move(size_t from, size_t *after) const {
        size_t begin = from;
        for (size_t nl; (nl = e_.out.find('\n', begin)) != std::string::npos; begin = nl + 1) {
            const std::string line = without_prompts(e_.out.substr(begin, nl - begin));
            std::string text;
            if (protocol_ && starts_with(line, "move ")) text = line.substr(5);
            if (!protocol_ && is_coordinate_move(line)) text = line;
            if (!text.empty()) {
                if (after) *after = nl + 1;
                return text;
            }
        }
        return "";
    }

    // The thinking lines between two offsets.
    std::vector<Thinking> thinking_between(size_t from, size_t to) const {
        std::vector<Thinking> out;
        for (const std::string &l : lines_of(e_.out.substr(from, to - from))) {
            Thinking t = parse_thinking(l, protocol_);
            if (t.depth >= 0) out.push_back(t);
        }
        return out;
    }

    // ---- The shadow game.

    std::string shadow_fen() { return oracle_.fen(pos_.fen, pos_.moves); }

    char side_to_move() {
        const std::vector<std::string> f = fen_fields(shadow_fen());
        return f.size() > 1 ? f[1][0] : '?';
    }

    std::vector<std::string> legal_now() { return oracle_.legal_moves(pos_.fen, pos_.moves); }

    bool is_legal(const std::string &move) {
        const std::vector<std::string> legal = legal_now();
        return std::find(legal.begin(), legal.end(), move) != legal.end();
    }

    // A new game position: the side changes by "white" and "black" without a move.
    void set_side(char side) {
        std::vector<std::string> f = fen_fields(shadow_fen());
        if (f[1][0] == side) return;
        f[1] = std::string(1, side);
        f[3] = "-";
        pos_ = Shadow{join(f), {}, false};
    }

    // The engine is due to move: wait for it before anything else is sent.
    void expect_engine_move_if_due() {
        if (!force_ && !editing_ && !move_pending_ && engine_side_ == side_to_move()) {
            move_pending_ = true;
            search_from_ = e_.out.size();
        }
    }

    // ---- Lines sent.

    void send_line(std::string line, bool during_search) {
        if (!during_search) resolve_move();
        std::string shadow_move;
        const size_t eq = line.find(" =");
        if (eq != std::string::npos) {
            shadow_move = line.substr(eq + 2);
            line = line.substr(0, eq);
        }
        bool must_be_illegal = false;
        if (line == "*") {
            settle();
            const std::vector<std::string> legal = legal_now();
            ASSERT_FALSE(legal.empty()) << "no legal move to choose in " << shadow_fen();
            seed_ = seed_ * 1103515245u + 12345u;
            line = legal[(seed_ >> 8) % legal.size()];
        } else if (line[0] == '!') {
            must_be_illegal = true;
            line = line.substr(1);
        }
        if (editing_) {
            send_raw(line);
            edit_line(line);
            return;
        }
        const std::vector<std::string> words = split_words(line);
        const std::string word = words.empty() ? "" : words[0];
        if (shadow_move.empty() && is_coordinate_move(line)) shadow_move = line;
        if (shadow_move.size() == 5 && shadow_move[4] == 'n') shadow_move[4] = 'm';
        if (during_search && move_pending_) {
            // The engine must still be thinking when the line goes out, or the session shows
            // nothing about lines during a search.
            while (test::read_more(e_, test::monotonic_millis() + 5) && e_.out.size() > sent_during_mark_) {
                sent_during_mark_ = e_.out.size();
            }
            sent_during_mark_ = e_.out.size();
            ASSERT_TRUE(find_move(search_from_, nullptr).empty())
                << "the engine had moved before \"" << line << "\" was sent: the search is too short";
        }
        if (during_search) {
            // A line that ends the search may leave the engine to play its move first or not:
            // which it did shows in the output of the next sync.
            const bool ends = word == "new" || word == "force" || word == "undo" || word == "remove" ||
                              word == "setboard" || word == "edit" || word == "result";
            if (ends && move_pending_) {
                move_pending_ = false;
                move_optional_ = true;
                optional_base_ = pos_.moves.size();
            }
        }
        if (!shadow_move.empty() || must_be_illegal) {
            ASSERT_FALSE(during_search) << "a move sent during the search is not modelled here";
            settle();
            if (!must_be_illegal) {
                ASSERT_TRUE(is_legal(shadow_move))
                    << "the session's move " << shadow_move << " is not legal in " << shadow_fen();
            }
            send_raw(line);
            if (must_be_illegal) {
                ASSERT_FALSE(is_legal(line)) << line << " is legal in " << shadow_fen();
                illegal_expected_ = true;
                sync();
                return;
            }
            pos_.moves.push_back(shadow_move);
        } else {
            if (word != "edit" && word != "setboard" && !during_search) settle();
            send_raw(line);
            if (word == "xboard") {
                protocol_ = true;
            } else if (word == "new" || word == "result") {
                // After "result" the sessions always start a new game.
                pos_ = Shadow{};
                force_ = false;
                engine_side_ = 'b';
                optional_replaced_ = during_search;
            } else if (word == "force") {
                force_ = true;
            } else if (word == "go") {
                settle();
                engine_side_ = side_to_move();
                force_ = false;
            } else if (word == "white" || word == "black") {
                settle();
                set_side(word[0] == 'w' ? 'w' : 'b');
                engine_side_ = word[0] == 'w' ? 'b' : 'w';
            } else if (word == "undo" || word == "remove") {
                const int n = word == "undo" ? 1 : 2;
                if (during_search && move_optional_) {
                    optional_pops_ += n; // taken back once it is known whether the engine moved
                } else {
                    settle();
                    for (int k = 0; k < n && !pos_.moves.empty(); k++) pos_.moves.pop_back();
                }
            } else if (word == "edit") {
                editing_ = true;
                edit_white_ = true;
                edit_board_.reset();
            } else if (word == "setboard") {
                pending_ = Shadow{oracle_letters(line.size() > 9 ? line.substr(9) : ""), {}, true};
            } else if (word == "quit") {
                ASSERT_EQ(test::wait_exit(e_, 2000 * test::time_scale()), 0) << "quit did not end the engine";
                exited_ = true;
                quit_at_ = test::monotonic_millis();
                return;
            }
        }
        if (!during_search && word != "setboard") expect_engine_move_if_due();
    }

    // A line of edit mode: "#", "c", ".", "xa4" or a piece letter and a square.
    void edit_line(const std::string &line) {
        if (!edit_board_) edit_board_ = board_of(shadow_fen_for_edit());
        Board &b = *edit_board_;
        if (line == "#") {
            b.assign(8, std::string(8, '.'));
        } else if (line == "c") {
            edit_white_ = !edit_white_;
        } else if (line == ".") {
            editing_ = false;
            pending_edit_ = b;
            pending_ = Shadow{};
        } else if (line.size() == 3 && line[1] >= 'a' && line[1] <= 'h' && line[2] >= '1' && line[2] <= '8') {
            char piece = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
            if (piece == 'N') piece = 'M';
            if (piece == 'X') piece = '.';
            else if (!edit_white_) piece = static_cast<char>(std::tolower(static_cast<unsigned char>(piece)));
            b[static_cast<size_t>(line[2] - '1')][static_cast<size_t>(line[1] - 'a')] = piece;
        }
    }

    std::string shadow_fen_for_edit() { return shadow_fen(); }

    // The position that an edit leaves: castling where royal piece and rook stand at home, no
    // en passant, the fifty-move count at zero, the side to move unchanged.
    std::string edited_fen(const Board &b) {
        std::string castling;
        if (b[0][4] == 'K' && b[0][7] == 'R') castling += 'K';
        if (b[0][4] == 'K' && b[0][0] == 'R') castling += 'Q';
        if (b[7][4] == 'k' && b[7][7] == 'r') castling += 'k';
        if (b[7][4] == 'k' && b[7][0] == 'r') castling += 'q';
        if (castling.empty()) castling = "-";
        return placement_of(b) + " " + side_to_move() + " " + castling + " - 0 1";
    }

    // Whatever the engine did in reply to lines that end a search, and whether it took the
    // position it was sent, shows in the output of a sync.
    void settle() {
        if (move_optional_ || pending_) {
            sync();
            adopt_pending();
        }
    }

    void adopt_pending() {
        if (!pending_) return;
        if (!synced_since_send_) sync();
        if (pending_edit_) {
            pending_->fen = edited_fen(*pending_edit_);
            pending_->move_number_known = false;
        }
        pos_ = *pending_;
        pending_.reset();
        pending_edit_.reset();
        expect_engine_move_if_due();
    }

    void refused() {
        ASSERT_TRUE(pending_.has_value()) << "?refused must follow setboard or the end of an edit";
        refusal_expected_ = true;
        sync();
        bool found = false;
        for (const std::string &l : lines_of(chunk_)) {
            const std::string line = without_prompts(l);
            if (protocol_ ? line == "tellusererror Illegal position" : starts_with(line, "Illegal position"))
                found = true;
        }
        EXPECT_TRUE(found) << "no refusal of the position in:\n" << chunk_;
        pending_.reset();
        pending_edit_.reset();
        refusal_expected_ = false;
    }

    // Waits for the engine's move that is due and checks it against the legal moves.
    void resolve_move() {
        if (!move_pending_) return;
        move_pending_ = false;
        size_t after = 0;
        const long deadline = test::monotonic_millis() + 60000L * test::time_scale();
        std::string move;
        while ((move = find_move(search_from_, &after)).empty()) {
            ASSERT_EQ(e_.out.find("Illegal move", search_from_), std::string::npos)
                << "the engine refused the line that should have made it move in " << shadow_fen() << ":\n"
                << e_.out.substr(search_from_);
            ASSERT_TRUE(test::read_more(e_, deadline)) << "no move from the engine in " << shadow_fen();
        }
        last_event_ms_ = since_send();
        if (move.size() == 5 && move[4] == 'n') move[4] = 'm'; // the prompt's letter for the one-step piece
        check_engine_move(move);
        last_search_ = thinking_between(search_from_, after);
        search_from_ = after;
    }

    void check_engine_move(const std::string &move) {
        const std::vector<std::string> legal = legal_now();
        ASSERT_TRUE(std::find(legal.begin(), legal.end(), move) != legal.end())
            << "the engine played " << move << ", not legal in " << shadow_fen()
            << "\nlegal: " << join(legal);
        pos_.moves.push_back(move);
        last_engine_move_ = move;
    }

    // "ping N" and everything up to "pong N"; the engine's move comes first when one is due.
    void sync() {
        resolve_move();
        if (::testing::Test::HasFatalFailure()) return;
        const size_t from = chunk_end_;
        const std::string pong = "pong " + std::to_string(++ping_);
        send_raw("ping " + std::to_string(ping_), true);
        const long deadline = test::monotonic_millis() + 60000L * test::time_scale();
        size_t at;
        while ((at = e_.out.find(pong + "\n", from)) == std::string::npos)
            ASSERT_TRUE(test::read_more(e_, deadline)) << "no " << pong;
        last_event_ms_ = since_send();
        chunk_end_ = at + pong.size() + 1;
        chunk_ = e_.out.substr(from, at - from);
        synced_since_send_ = true;
        if (move_optional_) {
            move_optional_ = false;
            size_t after = 0;
            std::string move = find_move(std::max(from, search_from_), &after);
            if (after > at) move.clear();
            if (move.size() == 5 && move[4] == 'n') move[4] = 'm';
            settle_optional_move(move);
        }
        search_from_ = std::max(search_from_, chunk_end_);
        if (!illegal_expected_)
            EXPECT_EQ(chunk_.find("Illegal move"), std::string::npos) << "unexpected refusal:\n" << chunk_;
        else EXPECT_NE(chunk_.find("Illegal move"), std::string::npos) << "no Illegal move in:\n" << chunk_;
        illegal_expected_ = false;
        if (!refusal_expected_) {
            EXPECT_EQ(chunk_.find("Illegal position"), std::string::npos) << "unexpected refusal:\n"
                                                                          << chunk_;
        }
    }

    // A move the engine played while a line that ended its search was on its way: it stands
    // after the moves of the game at that moment. A new game or a FEN makes it irrelevant;
    // an edit keeps the side that it leaves to move.
    void settle_optional_move(const std::string &move) {
        const bool replaced = optional_replaced_ || (pending_ && !pending_edit_);
        if (!move.empty() && !replaced) {
            Shadow before = pos_;
            before.moves.resize(optional_base_);
            const std::vector<std::string> legal = oracle_.legal_moves(before.fen, before.moves);
            EXPECT_TRUE(std::find(legal.begin(), legal.end(), move) != legal.end())
                << "the engine played " << move << ", not legal in " << oracle_.fen(before.fen, before.moves);
            pos_.moves.insert(pos_.moves.begin() + static_cast<long>(optional_base_), move);
        }
        for (; optional_pops_ > 0 && !pos_.moves.empty(); optional_pops_--) pos_.moves.pop_back();
        optional_pops_ = 0;
        optional_replaced_ = false;
    }

    // ---- Checks.

    void check(const std::string &text) {
        const std::vector<std::string> w = split_words(text);
        const std::string what = w.empty() ? "" : w[0];
        if (reference_ && (what == "perft" || what == "fen" || what == "hint" || what == "book")) return;
        const std::string rest = text.size() > what.size() ? text.substr(what.size() + 1) : "";
        if (what == "sync") {
            sync();
        } else if (what == "move") {
            ASSERT_TRUE(move_pending_) << "no move is due";
            resolve_move();
        } else if (what == "perft") {
            settle();
            const int depth = std::stoi(rest);
            send_raw("perft " + rest);
            sync();
            int64_t expected = 0;
            for (int d = 1; d <= depth; d++) expected += oracle_.perft(pos_.fen, pos_.moves, d);
            const std::string report = "Raw nodes for depth " + rest + ": ";
            const size_t at = chunk_.find(report);
            ASSERT_NE(at, std::string::npos) << "no perft report in:\n" << chunk_;
            EXPECT_EQ(std::stoll(chunk_.substr(at + report.size())), expected)
                << "the engine's position differs from " << shadow_fen();
        } else if (what == "fen") {
            settle();
            send_raw("fen");
            sync();
            std::string shown;
            for (const std::string &l : lines_of(chunk_)) {
                const std::vector<std::string> f = split_words(without_prompts(l));
                if (f.size() == 6 && std::count(f[0].begin(), f[0].end(), '/') == 7) shown = join(f);
            }
            ASSERT_FALSE(shown.empty()) << "no FEN in:\n" << chunk_;
            std::vector<std::string> expected = fen_fields(shadow_fen()), got = fen_fields(shown);
            if (!pos_.move_number_known) expected.pop_back(), got.pop_back();
            EXPECT_EQ(join(got), join(expected));
        } else if (what == "position") {
            settle();
            std::vector<std::string> have = fen_fields(shadow_fen()), want = fen_fields(rest);
            have.resize(4);
            want.resize(4);
            ASSERT_EQ(join(have), join(want)) << "the session is not where it means to be";
        } else if (what == "has" || what == "not") {
            if (!synced_since_send_ || move_pending_) sync();
            if (what == "has")
                EXPECT_NE(chunk_.find(rest), std::string::npos) << "no \"" << rest << "\" in:\n" << chunk_;
            else EXPECT_EQ(chunk_.find(rest), std::string::npos) << "\"" << rest << "\" in:\n" << chunk_;
        } else if (what == "order") {
            if (!synced_since_send_ || move_pending_) sync();
            const size_t bar = rest.find(" | ");
            const std::string a = rest.substr(0, bar), b = rest.substr(bar + 3);
            const size_t at_a = chunk_.find(a), at_b = chunk_.find(b);
            ASSERT_NE(at_a, std::string::npos) << "no \"" << a << "\" in:\n" << chunk_;
            ASSERT_NE(at_b, std::string::npos) << "no \"" << b << "\" in:\n" << chunk_;
            EXPECT_LT(at_a, at_b) << "\"" << b << "\" came before \"" << a << "\":\n" << chunk_;
        } else if (what == "thinking") {
            ASSERT_TRUE(move_pending_) << "no search under way";
            const int depth = std::stoi(rest);
            const long deadline = test::monotonic_millis() + 60000L * test::time_scale();
            for (;;) {
                const size_t end = e_.out.rfind('\n');
                bool seen = false;
                if (end != std::string::npos && end >= search_from_)
                    for (const Thinking &t : thinking_between(search_from_, end + 1))
                        seen = seen || t.depth >= depth;
                if (seen) break;
                ASSERT_TRUE(find_move(search_from_, nullptr).empty())
                    << "the engine moved before a thinking line of depth " << depth << ":\n"
                    << e_.out.substr(search_from_);
                ASSERT_TRUE(test::read_more(e_, deadline)) << "no thinking line of depth " << depth;
            }
        } else if (what == "depth") {
            resolve_move();
            int deepest = -1;
            for (const Thinking &t : last_search_) deepest = std::max(deepest, t.depth);
            const int n = std::stoi(w.at(2));
            if (w.at(1) == "<=") EXPECT_LE(deepest, n) << "thinking lines went deeper than " << n;
            else EXPECT_GE(deepest, n) << "the search did not reach depth " << n;
        } else if (what == "after") {
            // A lower bound: the engine used the time it was given (no scaling: a slower build
            // only thinks less deeply in it).
            resolve_move();
            if (::testing::Test::HasFatalFailure()) return;
            EXPECT_GE(last_event_ms_, std::stol(rest)) << "the answer took only " << last_event_ms_ << " ms";
        } else if (what == "within") {
            resolve_move();
            if (::testing::Test::HasFatalFailure()) return;
            // The real clock in the release build; sanitizer and debug builds search several
            // times slower, and their limits stretch as the other tests' do.
            const long limit = std::stol(rest) * test::time_scale();
            EXPECT_LE(last_event_ms_, limit) << "the answer took " << last_event_ms_ << " ms";
        } else if (what == "hint") {
            sync();
            const size_t at = chunk_.find("Hint: ");
            ASSERT_NE(at, std::string::npos) << "no hint in:\n" << chunk_;
            const std::string move = split_words(chunk_.substr(at + 6)).at(0);
            EXPECT_TRUE(is_legal(move)) << "the hint " << move << " is not legal in " << shadow_fen();
            if (!last_search_.empty()) {
                const Thinking &t = last_search_.back();
                if (t.pv.size() >= 2 && t.pv[0] == last_engine_move_) {
                    EXPECT_EQ(move, t.pv[1]) << "the hint is not the reply of the principal variation";
                }
            }
        } else if (what == "book") {
            sync();
            check_book(std::vector<std::string>(w.begin() + 1, w.end()));
        } else if (what == "sleep") {
            usleep(static_cast<useconds_t>(std::stol(rest) * 1000));
        } else if (what == "eof") {
            test::close_input(e_);
            last_send_ = test::monotonic_millis();
        } else if (what == "exit") {
            const int code =
                exited_ ? 0 : test::wait_exit(e_, static_cast<int>(std::stol(rest)) * test::time_scale());
            last_event_ms_ = exited_ ? quit_at_ - last_send_ : since_send();
            EXPECT_EQ(code, 0) << "the engine did not end in time or not cleanly";
            EXPECT_LE(last_event_ms_, std::stol(rest) * test::time_scale());
            exited_ = true;
            move_pending_ = false;
        } else {
            FAIL() << "unknown check ?" << text;
        }
    }

    // The "bk" answer: lines beginning with a blank or a tab, then an empty line.
    void check_book(const std::vector<std::string> &entries) {
        std::vector<std::string> lines = lines_of(chunk_);
        ASSERT_FALSE(lines.empty()) << "no answer to bk";
        EXPECT_EQ(lines.back(), "") << "the answer to bk does not end with an empty line:\n" << chunk_;
        lines.pop_back();
        for (const std::string &l : lines)
            EXPECT_TRUE(!l.empty() && (l[0] == ' ' || l[0] == '\t'))
                << "bk line without a leading blank: " << l;
        if (entries.empty()) {
            EXPECT_EQ(lines.size(), 1u) << "not one line saying the book has nothing:\n" << chunk_;
            return;
        }
        EXPECT_EQ(lines.size(), entries.size()) << chunk_;
        for (const std::string &entry : entries) {
            const size_t colon = entry.find(':');
            const std::vector<std::string> names = [&] {
                std::vector<std::string> v;
                std::string s = entry.substr(0, colon);
                for (size_t slash; (slash = s.find('/')) != std::string::npos; s = s.substr(slash + 1))
                    v.push_back(s.substr(0, slash));
                v.push_back(s);
                return v;
            }();
            const std::string count = entry.substr(colon + 1);
            bool found = false;
            for (const std::string &l : lines) {
                std::string spaced = l;
                for (char &c : spaced)
                    if (std::string("():,;=").find(c) != std::string::npos) c = ' ';
                const std::vector<std::string> words = split_words(spaced);
                const bool has_move = std::any_of(names.begin(), names.end(), [&](const std::string &n) {
                    return std::find(words.begin(), words.end(), n) != words.end();
                });
                if (has_move && std::find(words.begin(), words.end(), count) != words.end()) found = true;
            }
            EXPECT_TRUE(found) << "no line with " << entry << " in:\n" << chunk_;
        }
    }

    test::RulesOracle &oracle_;
    std::string dir_;
    test::LiveEngine e_;
    std::string step_;
    bool reference_ = false; // another engine than movra: its own commands are not checked
    bool protocol_ = false, force_ = false, editing_ = false, edit_white_ = true, exited_ = false;
    char engine_side_ = 'b';
    Shadow pos_;
    std::optional<Shadow> pending_;
    std::optional<Board> pending_edit_, edit_board_;
    bool move_pending_ = false, move_optional_ = false, optional_replaced_ = false;
    size_t optional_base_ = 0;
    int optional_pops_ = 0;
    size_t sent_during_mark_ = 0;
    size_t search_from_ = 0, chunk_end_ = 0;
    std::string chunk_;
    bool synced_since_send_ = false, illegal_expected_ = false, refusal_expected_ = false;
    std::vector<Thinking> last_search_;
    std::string last_engine_move_;
    long last_send_ = 0, last_event_ms_ = 0, quit_at_ = 0;
    int ping_ = 1000;
    unsigned seed_ = 7;
};

} // namespace

namespace {

// The start of every protocol session: a short clock, so that a search ends soon even where
// the session sets no other limit.
std::vector<std::string> protocol(std::vector<std::string> lines) {
    // The sync ends the first chunk of output: banner, diagram and feature line are no answer.
    std::vector<std::string> out = {"xboard",         "protover 2", "new",  "variant knightmate",
                                    "level 0 0:10 0", "post",       "?sync"};
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// The start of every session at the prompt: no diagram, no thinking lines.
std::vector<std::string> prompt(std::vector<std::string> lines) {
    std::vector<std::string> out = {"d", "nopost"};
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// Pieces of a script one after the other.
std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const std::vector<std::string> &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "new" and the short clock again: "new" brings back the default time control.
const std::vector<std::string> NEW = {"new", "level 0 0:10 0"};

// Moves from the start to positions where White can castle on the king's side, capture en
// passant on d6 and promote on g8 with a capture.
const std::vector<std::string> TO_CASTLING = {"e2e4", "e7e5", "f1c4", "f8c5", "g2g3", "g7g6", "g1g2", "g8g7"};
const std::vector<std::string> TO_EN_PASSANT = {"e2e4", "a7a6", "e4e5", "d7d5"};
const std::vector<std::string> TO_PROMOTION = {"h2h4", "g7g5", "h4g5", "h7h6",
                                               "g5h6", "a7a6", "h6h7", "a6a5"};

// Pieces for edit mode, xboard's way: White's after "#", Black's after "c", all in capitals.
// Both sides can castle either way at once.
const std::vector<std::string> EDIT_BOTH_CASTLE = {"edit", "#",   "Ke1", "Ra1", "Rh1", "Md2", "Pa2",
                                                   "Pb2",  "Pg2", "Ph2", "c",   "Ke8", "Ra8", "Rh8",
                                                   "Md7",  "Pa7", "Pb7", "Pg7", "Ph7", "."};
const std::string BOTH_CASTLE = "r3k2r/pp1m2pp/8/8/8/8/PP1M2PP/R3K2R";

struct XboardSession : ::testing::TestWithParam<SessionCase> {
    static void SetUpTestSuite() {
        oracle = new test::RulesOracle;
        if (!oracle->start()) {
            skip_reason = oracle->error();
            delete oracle;
            oracle = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete oracle;
        oracle = nullptr;
    }
    static test::RulesOracle *oracle;
    static std::string skip_reason;
};
test::RulesOracle *XboardSession::oracle = nullptr;
std::string XboardSession::skip_reason;

TEST_P(XboardSession, EveryPositionAgreesWithFairyStockfish) {
    if (!oracle) GTEST_SKIP() << skip_reason;
    const SessionCase &c = GetParam();
    const std::string dir = test::make_temp_dir();
    ASSERT_FALSE(dir.empty());
    if (!c.book_games.empty()) {
        std::ofstream(dir + "/games.pgn") << c.book_games;
        const test::RunResult built = test::run_binary({"-mbook", "games.pgn", "10"}, "", dir);
        ASSERT_EQ(built.exit_code, 0) << built.err;
    }
    {
        Runner runner(*oracle, dir);
        runner.run(c.script, c.args);
    }
    std::filesystem::remove_all(dir);
}

std::string case_name(const ::testing::TestParamInfo<SessionCase> &info) { return info.param.name; }

#define SESSIONS(group, ...)                                                                                 \
    INSTANTIATE_TEST_SUITE_P(group, XboardSession,                                                           \
                             ::testing::ValuesIn(std::vector<SessionCase>{__VA_ARGS__}), case_name)

// Games the engine has always played: the harness itself is checked on them.
SESSIONS(PlainGames,
         {"ProtocolGame", protocol({"time 1000", "otim 1000", "e2e4", "*", "*", "*", "*", "?perft 2"})},
         {"EngineAsWhite", protocol({"go", "*", "*", "?perft 2"})},
         {"ForcedMovesCastlingEnPassantPromotion",
          protocol(cat({{"force"},
                        TO_CASTLING,
                        {"?perft 2", "e1g1", "?perft 3", "!e8c8", "e8g8", "?perft 2"},
                        NEW,
                        {"force"},
                        TO_EN_PASSANT,
                        {"?perft 2", "e5d6", "?perft 2"},
                        NEW,
                        {"force"},
                        TO_PROMOTION,
                        {"?perft 2", "h7g8m", "?perft 2", "go"}}))},
         {"SideSetWithWhiteAndBlack", protocol({"force", "e2e4", "white", "?perft 2", "go", "?perft 2"})},
         {"IllegalMovesRefused", protocol({"force", "!e2e5", "!e1e2", "!e8f6", "e2e4", "?perft 2"})},
         {"MoveNow", protocol({"level 0 10 0", "time 60000", "otim 60000", "e2e4", "?thinking 4", "~?",
                               "?move", "?within 1000", "?perft 2"})},
         {"PingDuringTheSearchAnsweredAfterTheMove",
          protocol({"level 0 0:30 0", "time 3000", "otim 3000", "e2e4", "~ping 5", "?order move  | pong 5"})},
         {"PromptGame", prompt({"level 0 0:03 0", "e2e4", "*", "*", "?perft 2"})});

} // namespace

namespace {

// Take-backs: the position, castling rights and en passant square come back, and the engine
// plays on from there; taking back past the start does nothing.
SESSIONS(
    TakeBacks,
    {"UndoOnePlyAtTheStartAndPastIt",
     protocol({"sd 4", "force", "e2e4", "?perft 3", "undo", "?position " + START_FEN, "?perft 3", "undo",
               "?perft 3", "e2e4", "?perft 2", "go", "?perft 2"})},
    {"RemoveTwoPliesAndPastTheStart",
     protocol({"sd 4", "e2e4", "remove", "?position " + START_FEN, "?perft 3", "d2d4", "?perft 2", "remove",
               "remove", "?perft 3", "e2e4", "?perft 2"})},
    {"UndoTheEngineMoveThenGo", protocol({"sd 4", "e2e4", "force", "undo", "?perft 3", "go", "?perft 2",
                                          "force", "undo", "undo", "?perft 3"})},
    {"UndoACapture", protocol({"sd 4", "force", "e2e4", "d7d5", "e4d5", "?perft 3", "undo", "?perft 3",
                               "e4d5", "?perft 2", "undo", "undo", "?perft 3", "go", "?perft 2"})},
    {"UndoACastlingAndARoyalMove",
     protocol(cat({{"sd 4", "force"},
                   TO_CASTLING,
                   {"e1g1", "?perft 2", "undo", "?perft 2", "e1g1", "e8g8", "undo", "undo", "?perft 3",
                    "e1f3", "e8f6", "?perft 2", "undo", "undo", "?perft 2", "e1g1", "?perft 2", "go"}}))},
    {"UndoAnEnPassantCapture", protocol(cat({{"sd 4", "force"},
                                             TO_EN_PASSANT,
                                             {"e5d6", "?perft 2", "undo", "?perft 2", "e5d6", "undo", "h2h3",
                                              "a6a5", "undo", "undo", "?perft 2", "go", "?perft 2"}}))},
    {"UndoAPromotion", protocol(cat({{"sd 4", "force"},
                                     TO_PROMOTION,
                                     {"h7g8q", "?perft 2", "undo", "?perft 2", "h7g8m", "?perft 2", "undo",
                                      "h7g8r", "undo", "undo", "?perft 3", "go", "?perft 2"}}))},
    {"UndoAndRemoveAroundEngineMoves",
     protocol({"sd 4", "force", "e2e4", "d7d5", "a2a3", "go", "?perft 2", "force", "undo", "?perft 2", "go",
               "force", "remove", "?perft 3", "go", "?perft 2"})},
    {"UndoAtThePromptRestoresTheCounters",
     prompt({"force", "e2e4", "e7e5", "e1f3", "e8f6", "f1c4", "?fen", "f8c5", "c4f7", "?fen", "undo", "?fen",
             "undo", "undo", "?fen"})});

// Positions set up with edit (as xboard sends it) and with setboard.
SESSIONS(
    SetUpPositions,
    {"EditWhiteToMoveBothSidesCastle", protocol(cat({{"force"},
                                                     EDIT_BOTH_CASTLE,
                                                     {"?position " + BOTH_CASTLE + " w KQkq -", "?perft 2",
                                                      "e1g1", "?perft 2", "go", "?perft 2"}}))},
    {"EditBlackToMoveAfterA2a3",
     protocol(cat({{"force", "a2a3"},
                   EDIT_BOTH_CASTLE,
                   {"?position " + BOTH_CASTLE + " b KQkq -", "?perft 2", "go", "?perft 2"}}))},
    {"EditCastlingOnlyWhereRoyalAndRookAreHome",
     protocol({"force", "edit", "#", "Ke1", "Ra1", "Rg1", "Pa2", "Ph2", "c", "Kf8", "Ra8", "Rh8", "Pa7",
               "Ph7", ".", "?position r4k1r/p6p/8/8/8/8/P6P/R3K1R1 w Q -", "?perft 3", "go", "?perft 2"})},
    {"EditLeavesNoEnPassant",
     protocol({"force", "edit", "#", "Ke1", "Pe5", "c", "Ke8", "Pd5", ".",
               "?position 4k3/8/8/3pP3/8/8/8/4K3 w - -", "?perft 2", "!e5d6", "go", "?perft 2"})},
    {"EditWithTheLetterN", protocol({"force", "edit", "#", "Ke1", "Nd1", "Pa2", "c", "Ke8", "Nd8", "Ph7", ".",
                                     "?position 3mk3/7p/8/8/8/8/P7/3MK3 w - -", "?perft 3", "go"})},
    {"EditAfterAGameForgetsItsHistory",
     protocol({"sd 4", "e2e4", "*", "force", "edit", "#", "Ke1", "Md1", "c", "Ke8", "Md8", ".", "?perft 3",
               "undo", "?perft 3", "go", "?perft 2"})},
    {"SetboardWhiteToMove",
     protocol({"force", "setboard " + BOTH_CASTLE + " w KQkq - 0 1", "?perft 2", "go", "?perft 2"})},
    {"SetboardBlackToMove",
     protocol({"force", "setboard " + BOTH_CASTLE + " b KQkq - 0 1", "?perft 2", "go", "?perft 2"})},
    {"SetboardCastlingRightsAsGiven",
     protocol({"force", "setboard " + BOTH_CASTLE + " w Kq - 0 1", "?perft 3", "!e1c1",
               "setboard " + BOTH_CASTLE + " b - - 0 1", "?perft 3", "!e8g8", "go", "?perft 2"})},
    {"SetboardEnPassantAndUndoToTheSetUp",
     protocol({"force", "setboard 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "?perft 2", "e5d6", "?perft 2", "undo",
               "?perft 2", "undo", "?perft 2", "e5d6", "go", "?perft 2"})},
    {"SetboardWithTheLetterN",
     protocol({"force", "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
               "?position " + START_FEN, "?perft 3", "go"})},
    {"SetboardSideToMoveInCheck",
     protocol({"force", "setboard 4k3/8/8/8/8/8/8/4K2r w - - 0 1", "?perft 2", "go", "?perft 2"})},
    {"SetboardThenTheEnginePlaysOn",
     protocol({"sd 4", "force", "setboard 3mk3/4p3/8/8/8/8/4P3/3MK3 w - - 0 1", "e2e3", "go", "?perft 2", "*",
               "?perft 2"})},
    {"FenAtThePrompt",
     prompt({"?fen", "force", "e2e4", "?fen", "a7a6", "e4e5", "d7d5", "?fen", "h2h3", "?fen"})},
    {"SetboardAtThePrompt",
     prompt({"force", "setboard " + BOTH_CASTLE + " b Kq - 12 40", "?fen", "e8c8", "?fen", "undo", "?fen",
             "setboard 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "?fen"})},
    {"SanWithALowerCaseM",
     prompt({"force", "c3 =c2c3", "c6 =c7c6", "mc2 =b1c2", "mc7 =b8c7", "?fen", "Md3 =c2d3", "?fen"})});

// A position that cannot be played, sent to an engine that has a game going: refused, the
// game kept, and the engine plays on in it.
std::vector<SessionCase> refused_positions() {
    const std::vector<std::pair<const char *, std::string>> fens = {
        {"TwoWhiteRoyals", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1"},
        {"NoBlackRoyal", "8/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"NoRoyalAtAll", "rmbq1bmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQ1BMR w - - 0 1"},
        {"PawnOnTheLastRank", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"PawnOnTheFirstRank", "4k3/8/8/8/8/8/8/p3K3 w - - 0 1"},
        {"SideNotToMoveInCheckByARook", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"},
        {"SideNotToMoveInCheckByTheRoyal", "4k3/8/3K4/8/8/8/8/8 w - - 0 1"},
        {"Garbage", "garbage"},
        {"Empty", ""},
        {"ThreeRanks", "4k3/8/4K3 w - - 0 1"},
        {"NineFilesInARank", "rmbqkbmr/pppppppp/9/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1"},
        {"UnknownPiece", "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMZ w KQkq - 0 1"},
        {"UnknownSide", "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR x KQkq - 0 1"},
    };
    std::vector<SessionCase> cases;
    for (const auto &[name, fen] : fens)
        cases.push_back(
            {std::string("Setboard") + name, protocol({"sd 4", "e2e4", "force", "?perft 2", "setboard " + fen,
                                                       "?refused", "?perft 2", "go", "?perft 2"})});
    // Through edit mode, as xboard would send a board made with Edit Position.
    const std::vector<std::pair<const char *, std::vector<std::string>>> edits = {
        {"EditTwoWhiteRoyals", {"Ke1", "Kd1", "c", "Ke8"}},
        {"EditNoBlackRoyal", {"Ke1", "Pa2", "c", "Pa7"}},
        {"EditPawnOnTheLastRank", {"Ke1", "Pa8", "c", "Ke8"}},
        {"EditSideNotToMoveInCheck", {"Kg1", "Re1", "c", "Ke8"}},
    };
    for (const auto &[name, pieces] : edits)
        cases.push_back({name, protocol(cat({{"sd 4", "e2e4", "force", "edit", "#"},
                                             pieces,
                                             {".", "?refused", "?perft 2", "go", "?perft 2"}}))});
    // At the prompt the refusal is a line of its own, and the game goes on as it was.
    cases.push_back({"SetboardAtThePrompt",
                     prompt({"force", "e2e4", "setboard 4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "?refused", "?fen",
                             "setboard garbage", "?refused", "?fen", "e7e5", "?fen"})});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RefusedPositions, XboardSession, ::testing::ValuesIn(refused_positions()),
                         case_name);

// The same sessions for each search profile: the default, and the strong one under its name.
struct Profile {
    const char *prefix;
    std::vector<std::string> args;
};
const Profile profiles[] = {{"", {}}, {"Strong", {"-search", "strong"}}};

// st and sd, alone, together, and what ends them, in both profiles. Upper limits are generous:
// these show that a limit holds, not how fast the engine is. A fixed time per move is used to
// its end, less the margin for the interface; a depth limit is reached with or without a clock.
std::vector<SessionCase> search_limit_cases() {
    const std::vector<SessionCase> base = {
        {"StOneSecond", protocol({"st 1", "e2e4", "?within 2500", "*", "?within 2500"})},
        {"StTwoSecondsUsed", protocol({"st 2", "e2e4", "?after 1500", "?within 3000"})},
        {"StAsXboardSendsIt", protocol({"st 2", "time 200", "otim 200", "e2e4", "?after 1500", "?within 3000",
                                        "time 200", "otim 200", "*", "?after 1500", "?within 3000"})},
        {"StOverridesALongLevel",
         protocol({"level 0 10 0", "st 2", "time 60000", "otim 60000", "e2e4", "?within 3500"})},
        {"LevelEndsSt", protocol({"st 10", "level 0 1 0", "time 6000", "otim 6000", "e2e4", "?within 5000"})},
        {"SdFour", protocol({"sd 4", "e2e4", "?depth <= 4", "?depth >= 4", "*", "?depth <= 4"})},
        {"SdSixWithoutAClock",
         {"xboard", "protover 2", "new", "variant knightmate", "post", "?sync", "sd 6", "e2e4", "?depth >= 6",
          "?depth <= 6"}},
        {"SdAfterLevelAsXboardSendsIt",
         protocol({"level 0 1 0", "sd 5", "time 6000", "otim 6000", "e2e4", "?depth <= 5", "?depth >= 5",
                   "level 0 2 0", "time 12000", "*", "?depth <= 5", "?depth >= 5"})},
        {"SdAndStTogether", protocol({"st 1", "sd 6", "e2e4", "?depth <= 6", "?within 2500"})},
        {"NewEndsSd", protocol({"sd 3", "new", "st 1", "post", "e2e4", "?depth >= 5"})},
    };
    std::vector<SessionCase> cases;
    for (const Profile &p : profiles)
        for (SessionCase c : base) {
            c.name = p.prefix + c.name;
            c.args = p.args;
            cases.push_back(c);
        }
    // Deeper in the strong profile, which once stopped at depth 7 without a clock whatever the
    // limit (and searches depth 10 in moments).
    cases.push_back({"StrongSdTenWithoutAClock",
                     {"xboard", "protover 2", "new", "variant knightmate", "post", "?sync", "sd 10", "e2e4",
                      "?depth >= 10", "?depth <= 10"},
                     "",
                     {"-search", "strong"}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SearchLimits, XboardSession, ::testing::ValuesIn(search_limit_cases()), case_name);

// The clock: whatever the control, a move never takes longer than the clock has left, in both
// profiles; half a second is enough for a move.
std::vector<SessionCase> clock_cases() {
    struct Clock {
        const char *name, *control;
        int centiseconds;
    };
    const std::vector<Clock> clocks = {
        {"SuddenDeath", "level 0 5 0", 100},
        {"IncrementLargerThanTheClock", "level 0 5 10", 100},
        {"ConventionalForty", "level 40 5 0", 100},
        {"ConventionalOneMovePerPeriod", "level 1 5 0", 100},
        {"ConventionalShortPeriod", "level 40 0:20 0", 50},
        {"HalfASecondLeft", "level 0 0:30 0", 50},
        {"StLongerThanTheClock", "st 10", 100},
        {"OpponentHasMuchMore", "level 0 1 0", 30},
    };
    std::vector<SessionCase> cases;
    for (const Profile &p : profiles)
        for (const Clock &c : clocks) {
            const std::string cs = std::to_string(c.centiseconds), ms = std::to_string(c.centiseconds * 10);
            cases.push_back({p.prefix + std::string(c.name),
                             protocol({c.control, "time " + cs, "otim 30000", "e2e4", "?within " + ms,
                                       "time " + cs, "otim 30000", "*", "?within " + ms}),
                             "", p.args});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ClockSafety, XboardSession, ::testing::ValuesIn(clock_cases()), case_name);

// Lines that arrive while the engine thinks. The search runs to depth 7 unless a line ends it.
std::vector<SessionCase> lines_during_the_search() {
    const std::vector<std::string> start = {"level 0 10 0", "time 60000", "otim 60000",
                                            "sd 7",         "e2e4",       "?thinking 3"};
    std::vector<SessionCase> cases;
    const std::vector<std::pair<const char *, std::vector<std::string>>> kept = {
        {"Draw", {"~draw"}},
        {"Time", {"~time 60000"}},
        {"Otim", {"~otim 60000"}},
        {"Hint", {"~hint"}},
        {"Post", {"~post"}},
        {"NopostThenPost", {"~nopost", "~post"}},
        {"Computer", {"~computer"}},
        {"Name", {"~name Somebody"}},
        {"Rating", {"~rating 2100 1900"}},
        {"Ics", {"~ics -"}},
        {"Accepted", {"~accepted setboard"}},
        {"Rejected", {"~rejected setboard"}},
    };
    for (const auto &[name, lines] : kept)
        cases.push_back(
            {std::string(name) + "GoesOn", protocol(cat({start, lines, {"?depth >= 7", "?perft 2"}}))});
    const std::vector<std::pair<const char *, std::vector<std::string>>> ending = {
        {"MoveNow", {"~?", "?move", "?within 1000", "?perft 2"}},
        {"New", {"~new", "?sync", "?within 1000", "?perft 3", "level 0 0:10 0", "e2e4", "?perft 2"}},
        {"Force", {"~force", "?sync", "?within 1000", "?perft 2", "go", "?perft 2"}},
        {"Undo", {"~force", "~undo", "?sync", "?within 1000", "?perft 2", "go", "?perft 2"}},
        {"Result", {"~result 1-0 {White mates}", "?sync", "?within 1000", "new", "?perft 3"}},
        {"Setboard",
         {"~force", "~setboard 3mk3/4p3/8/8/8/8/4P3/3MK3 w - - 0 1", "?sync", "?within 1000", "?perft 2",
          "go", "?perft 2"}},
        {"Edit",
         {"~force", "~edit", "#", "Ke1", "Md1", "Pe2", "c", "Ke8", "Md8", "Pe7", ".", "?sync", "?within 1000",
          "?perft 2", "go", "?perft 2"}},
        {"Quit", {"~quit", "?exit 1000"}},
        {"EndOfInput", {"?eof", "?exit 1000"}},
    };
    for (const auto &[name, lines] : ending) {
        std::vector<std::string> s = cat({start, lines});
        s[3] = "sd 30"; // only the line ends this search
        cases.push_back({std::string(name) + "EndsIt", protocol(s)});
    }
    cases.push_back({"PingAnsweredAfterTheMove", protocol({"st 1", "e2e4", "?thinking 3", "~ping 5",
                                                           "?order move  | pong 5", "?perft 2"})});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DuringTheSearch, XboardSession, ::testing::ValuesIn(lines_during_the_search()),
                         case_name);

// Draw offers by the opponent while the engine thinks: taken when the engine's score is level,
// left unanswered otherwise.
const std::string BARE = "3mk3/p6p/8/8/8/8/P6P/3MK3"; // level, with enough moves for a search of a second
SESSIONS(DrawOffers,
         {"BarePiecesLevelTakesIt",
          protocol({"force", "setboard " + BARE + " w - - 0 30", "d1d2", "d8d7", "d2d1", "d7d8", "st 1", "go",
                    "~draw", "?move", "?has offer draw"})},
         {"SymmetricOpeningTakesIt",
          protocol({"force", "e2e4", "e7e5", "d2d3", "d7d6", "g2g3", "g7g6", "b2b3", "b7b6", "st 1", "go",
                    "?thinking 3", "~draw", "?move", "?has offer draw"})},
         {"QueenUpDeclines", protocol({"force", "setboard 3qk3/8/8/8/8/8/8/3MK3 b - - 0 30", "st 1", "go",
                                       "~draw", "?move", "?not offer draw"})},
         {"QueenDownDeclines", protocol({"force", "setboard 3qk3/8/8/8/8/8/8/3MK3 w - - 0 30", "st 1", "go",
                                         "~draw", "?move", "?not offer draw"})});

// The lines exactly as xboard 4.9.1 sent them (measured with -debug, scripts/gui-scenarios):
// a position loaded from a file or made with Edit Position, each side to move, then Machine
// White or Black or a user move; Retract Move; Back one move then Machine Black; -st and -depth.
const std::vector<std::string> XBOARD_EDIT = {"edit", "#",   "Pe4", "Mc3", "Bd3", "Mf3", "Pa2", "Pb2",
                                              "Pc2",  "Qd2", "Pf2", "Pg2", "Ph2", "Ra1", "Ke1", "Rh1",
                                              "c",    "Ra8", "Ke8", "Rh8", "Pa7", "Pb7", "Pc7", "Qd7",
                                              "Pf7",  "Pg7", "Ph7", "Mc6", "Bd6", "Mf6", "Pe5", "."};
const std::string XBOARD_EDITED = "r3k2r/pppq1ppp/2mb1m2/4p3/4P3/2MB1M2/PPPQ1PPP/R3K2R";
const std::vector<std::string> XBOARD_START = {
    "xboard",         "protover 2", "accepted done", "new",    "variant knightmate", "ics -",
    "level 0 0:30 0", "post",       "hard",          "ping 1", "name user"};
SESSIONS(
    AsXboardSendsIt,
    {"LoadedPositionUserCastlesThenMachineBlack",
     cat({XBOARD_START,
          {"force"},
          XBOARD_EDIT,
          {"?position " + XBOARD_EDITED + " w KQkq -", "time 3000", "otim 3000", "e1g1", "go", "?perft 2"}})},
    {"LoadedPositionBlackToMoveMachineBlack", cat({XBOARD_START,
                                                   {"force", "a2a3"},
                                                   XBOARD_EDIT,
                                                   {"?position " + XBOARD_EDITED + " b KQkq -", "white",
                                                    "time 3000", "otim 3000", "black", "go", "?perft 2"}})},
    {"LoadedPositionMachineWhite", cat({XBOARD_START,
                                        {"force"},
                                        XBOARD_EDIT,
                                        {"black", "time 3000", "otim 3000", "white", "go", "?perft 2"}})},
    {"RetractMove", cat({XBOARD_START,
                         {"time 3000", "otim 3000", "e2e4", "remove", "?perft 3", "time 3000", "otim 2893",
                          "d2d4", "?perft 2"}})},
    {"BackOneMoveThenMachineBlack", cat({XBOARD_START,
                                         {"time 3000", "otim 3000", "e2e4", "force", "undo", "?perft 2",
                                          "white", "time 3000", "otim 3000", "black", "go", "?perft 2"}})},
    {"SearchTimeTwoSeconds",
     {"xboard", "protover 2", "new", "variant knightmate", "ics -", "st 2", "post", "hard", "ping 1",
      "name user", "time 200", "otim 200", "c2c4", "?within 3000", "time 200", "otim 109", "a2a3",
      "?within 3000"}},
    {"SearchDepthFour",
     {"xboard", "protover 2", "new", "variant knightmate", "ics -", "level 0 0:30 0", "sd 4", "post", "hard",
      "ping 1", "name user", "time 3000", "otim 3000", "c2c4", "?depth <= 4", "time 2950", "otim 2930",
      "a2a3", "?depth <= 4"}});

// hint and bk.
const std::string BOOK_GAMES = "[Event \"a\"]\n1. e4 e5 2. Kf3 Kf6 *\n\n"
                               "[Event \"b\"]\n1. e4 e5 2. Kf3 Kf6 *\n\n"
                               "[Event \"c\"]\n1. e4 e5 2. Kd3 Kd6 *\n\n"
                               "[Event \"d\"]\n1. d4 d5 *\n\n"
                               "[Event \"e\"]\n1. d4 d5 *\n\n";
SESSIONS(HintAndBook,
         {"HintIsTheExpectedReply", protocol({"sd 5", "e2e4", "hint", "?hint", "*", "hint", "?hint"})},
         {"NoHintBeforeASearch", protocol({"hint", "?not Hint", "force", "e2e4", "hint", "?not Hint"})},
         {"BookMovesWithTheirCounts",
          protocol({"bk", "?book e4/e2e4:3 d4/d2d4:2", "force", "e2e4", "bk", "?book e5/e7e5:3", "e7e5", "bk",
                    "?book Kf3/e1f3:2", "new", "force", "a2a3", "bk", "?book"}),
          BOOK_GAMES},
         {"NoBookFile", protocol({"bk", "?book", "force", "e2e4", "bk", "?book"})});

} // namespace
