// The command table of the prompt and of the xboard protocol, compared in order on the
// lower-cased line: a whole-line word, or a word followed by a blank and an argument.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "shell/shell.h"

namespace {

void engine_plays_black(Game &g) {
    g.computer_side = BLACK;
    g.force_mode = 0;
}

void cmd_quit(Engine &e, const char *) {
    e.exit_code = 0;
}

// "exit" leaves an analysis; anywhere else it ends the program, as "quit" does.
void cmd_exit(Engine &e, const char *arg) {
    if (e.session.analyzing) e.session.analyzing = false;
    else cmd_quit(e, arg);
}

void cmd_analyze(Engine &e, const char *) {
    e.session.analyzing = true;
    e.session.analysis_done = false;
}

// "hard" and "easy" switch pondering, where -ponder allows it.
void cmd_hard(Engine &e, const char *) {
    if (e.session.ponder_allowed) e.session.ponder_on = true;
}

void cmd_easy(Engine &e, const char *) {
    if (e.session.ponder_allowed) e.session.ponder_on = false;
}

void cmd_diagram(Engine &e, const char *) {
    e.session.show_diagram = !e.session.show_diagram;
}

void cmd_perft(Engine &e, const char *arg) {
    long depth;
    if (read_long(arg, &depth, nullptr)) e.session.perft_depth = clamp_to_int(depth);
    const uint64_t nodes = perft(e.game.pos, e.session.perft_depth); // a depth of 0 or less makes no move
    std::printf("Raw nodes for depth %d: %llu\n", e.session.perft_depth, static_cast<unsigned long long>(nodes));
}

void cmd_new(Engine &e, const char *) {
    new_game(e);
    clear_hash_table(e.table);
    engine_plays_black(e.game);
    // An analysis stays one: the engine does not become Black's player when it is left.
    if (e.session.analyzing) e.game.force_mode = 1;
    e.game.move_time = 0;
    e.game.depth_limit = 0;
}

void cmd_xboard(Engine &e, const char *) {
    e.session.xboard_mode = 1;
    e.session.show_diagram = !e.session.show_diagram;
    std::signal(SIGINT, SIG_IGN);
    std::printf("\n");
}

void cmd_nodes(Engine &e, const char *) {
    const long nodes = e.search->nodes, qnodes = e.search->qnodes;
    const double share = nodes == 0 ? 0.0 : 100.0 * static_cast<double>(qnodes) / static_cast<double>(nodes);
    std::printf("Number of nodes: %li (%0.2f%% qnodes)\n", nodes, share);
}

void cmd_nps(Engine &e, const char *) {
    const double seconds = static_cast<double>(e.search_clock_end - e.search_clock_start) / 1000.0;
    if (seconds == 0)
        std::printf("NPS: N/A\n");
    else
        std::printf("NPS: %ld\n", static_cast<long>(static_cast<double>(e.search->nodes) / seconds));
}

void cmd_post(Engine &e, const char *) {
    e.session.post_output = !e.session.post_output;
    if (e.session.xboard_mode) e.session.post_output = 1;
}

void cmd_nopost(Engine &e, const char *) {
    e.session.post_output = 0;
}

void cmd_nothing(Engine &, const char *) {}

void cmd_protover(Engine &e, const char *) {
    if (e.user.on) {
        print_user_features(e);
        return;
    }
    std::printf("feature colors=1 myname=\"MovraKM %s by Zorbeck\"", ENGINE_VERSION);
    std::printf(" time=1 variants=\"normal,knightmate\"");
    std::printf(" name=1 reuse=0 ping=1 draw=1 analyze=0 setboard=0 sigint=0 sigterm=0 ics=1 done=1\n");
}

void cmd_variant(Engine &, const char *arg) {
    while (*arg == ' ' || *arg == '\t')
        arg++;
    const std::string_view word(arg, std::strcspn(arg, " \t"));
    if (word == "knightmate") std::printf("[MovraKM variant = knightmate]\n");
}

void cmd_ping(Engine &, const char *arg) {
    long n = 0;
    read_long(arg, &n, nullptr);
    std::printf("pong %d\n", clamp_to_int(n));
}

void cmd_white(Engine &e, const char *) {
    e.game.pos.side = WHITE;
    e.game.computer_side = BLACK;
}

void cmd_black(Engine &e, const char *) {
    e.game.pos.side = BLACK;
    e.game.computer_side = WHITE;
}

void cmd_force(Engine &e, const char *) {
    e.game.force_mode = 1;
}

void cmd_go(Engine &e, const char *) {
    e.game.computer_side = e.game.pos.side;
    e.game.force_mode = 0;
}

void cmd_time(Engine &e, const char *arg) {
    read_long(arg, &e.game.clock.time_left, nullptr);
    if (e.session.xboard_mode) e.game.clock_known = true;
}

void cmd_otim(Engine &e, const char *arg) {
    read_long(arg, &e.game.clock.opp_time, nullptr);
}

// "level MPS BASE INC": BASE in minutes or minutes:seconds, INC in seconds, decimals allowed.
// Reading stops at the first field that is not a number; a missing increment is 0.
void cmd_level(Engine &e, const char *arg) {
    TimeControl &c = e.game.clock;
    const char *p = arg;
    long value, inc = 0;
    if (read_long(p, &value, &p)) {
        c.moves_to_tc = value;
        if (read_long(p, &value, &p)) {
            long seconds = 0;
            if (*p == ':' && std::isdigit(static_cast<unsigned char>(p[1]))) read_long(p + 1, &seconds, &p);
            c.minutes_per_game = value;
            c.base_time = saturating_add(saturating_mul(value, 6000), saturating_mul(seconds, 100));
            read_centiseconds(p, &inc, nullptr);
        }
    }
    c.increment = inc;
    c.time_left = c.base_time;
    c.opp_time = c.base_time;
    e.game.move_time = 0; // a time control replaces a time per move
    if (e.session.xboard_mode) e.game.clock_known = true;
}

// "cores N": the threads of the next searches, 1 to MAX_THREADS; no number leaves them as they are.
void cmd_cores(Engine &e, const char *arg) {
    long count;
    if (read_long(arg, &count, nullptr)) e.threads.count = static_cast<int>(std::clamp(count, 1L, long{MAX_THREADS}));
}

void cmd_result(Engine &e, const char *) {
    announce_game_end();
    new_game(e);
    engine_plays_black(e.game);
}

// ---- Whole sessions.
void cmd_undo(Engine &e, const char *) {
    take_back_moves(e, 1);
}

void cmd_remove(Engine &e, const char *) {
    take_back_moves(e, 2);
}

// The edit session starts from the board as it is, with its side to move.
void cmd_edit(Engine &e, const char *) {
    EditSession &edit = e.session.edit;
    clear_setup(edit.setup);
    for (int i = 0; i < 64; i++) edit.setup.squares[i] = e.game.pos.board[make_square(i % 8, i / 8)];
    edit.setup.side = e.game.pos.side;
    edit.colour = WHITE;
    edit.active = true;
}

void cmd_setboard(Engine &e, const char *arg) {
    Setup s;
    int error = parse_fen(arg, s);
    if (error == SETUP_OK) error = set_up_game(e, s);
    if (error != SETUP_OK) report_setup_error(e, error);
}

void cmd_fen(Engine &e, const char *) {
    char text[128];
    write_fen(e.game.pos, text, move_number(e.game));
    std::printf("%s\n", text);
}

// "st N": N seconds a move, decimals allowed; 0 or less takes the limit away.
void cmd_st(Engine &e, const char *arg) {
    long centis = 0;
    if (!read_centiseconds(arg, &centis, nullptr)) return;
    e.game.move_time = centis > 0 ? clamp_to_int(centis) : 0;
}

void cmd_sd(Engine &e, const char *arg) {
    long depth = 0;
    if (!read_long(arg, &depth, nullptr)) return;
    e.game.depth_limit = depth <= 0 ? 0 : depth > MAX_DEPTH ? MAX_DEPTH : static_cast<int>(depth);
}

void cmd_draw(Engine &e, const char *) {
    if (accepts_draw(e)) std::printf("offer draw\n");
}

void cmd_hint(Engine &e, const char *) {
    print_hint(e);
}

void cmd_bk(Engine &e, const char *) {
    print_book_moves(e);
}

void cmd_help(Engine &e, const char *) {
    if (e.user.on) {
        print_user_help();
        return;
    }
    constexpr const char *RULE = "-------------------------------------------------";
    static_assert(std::string_view(RULE).size() == 49);
    std::printf("\n%s\n\n", RULE);
    std::printf("diagram/d: toggle diagram display\n");
    std::printf("exit/quit: terminate Movra\n");
    std::printf("go:        make Movra play the side to move\n");
    std::printf("new:       start a new game\n");
    std::printf("level <x>: the xboard style command to set time\n");
    std::printf("  <x> should be in the form: <a> <b> <c> where:\n");
    std::printf("  a -> moves to TC (0 if using an ICS style TC)\n");
    std::printf("  b -> minutes per game\n");
    std::printf("  c -> increment in seconds\n");
    std::printf("nodes:     outputs the number of nodes searched\n");
    std::printf("nps:       outputs Movra's NPS in search\n");
    std::printf("perft <x>: compute raw nodes to depth x\n");
    std::printf("post:      toggles thinking output\n");
    std::printf("xboard:    put Movra into xboard mode\n");
    std::printf("\n%s\n\n", RULE);
}

// How a line matches a command's word.
enum Match : uint8_t {
    WHOLE,  // the whole line is the word
    PREFIX, // the line starts with the word; an argument may follow after one character
    WORD,   // the word alone, or followed by a blank and an argument
};

struct Command {
    std::string_view word;
    Match match;
    void (*run)(Engine &e, const char *arg);
    bool keeps_case = false; // the argument as typed, not lower-cased (a FEN)
};

// The compiler counts the commands: a table can hold no empty entry that would match an empty line.
constexpr Command commands[] = {
    {"quit", WHOLE, cmd_quit},        {"exit", WHOLE, cmd_exit},
    {"diagram", WHOLE, cmd_diagram},  {"d", WHOLE, cmd_diagram},
    {"perft", PREFIX, cmd_perft},     {"new", WHOLE, cmd_new},
    {"xboard", WHOLE, cmd_xboard},    {"nodes", WHOLE, cmd_nodes},
    {"nps", WHOLE, cmd_nps},          {"post", WHOLE, cmd_post},
    {"nopost", WHOLE, cmd_nopost},    {"random", WHOLE, cmd_nothing},
    {"protover", PREFIX, cmd_protover}, {"variant", PREFIX, cmd_variant},
    {"ping", PREFIX, cmd_ping},       {"hard", WHOLE, cmd_hard},
    {"easy", WHOLE, cmd_easy},        {"?", WHOLE, cmd_nothing},
    {"white", WHOLE, cmd_white},      {"black", WHOLE, cmd_black},
    {"force", WHOLE, cmd_force},      {"go", WHOLE, cmd_go},
    {"time", PREFIX, cmd_time},       {"otim", PREFIX, cmd_otim},
    {"level", PREFIX, cmd_level},     {"result", PREFIX, cmd_result},
    {"help", WHOLE, cmd_help},
    // Whole sessions: take-backs, set-up positions, fixed time and depth, draw offers, hint, book.
    {"undo", WHOLE, cmd_undo},        {"remove", WHOLE, cmd_remove},
    {"edit", WHOLE, cmd_edit},        {"setboard", WORD, cmd_setboard, true},
    {"fen", WHOLE, cmd_fen},          {"st", WORD, cmd_st},
    {"sd", WORD, cmd_sd},             {"draw", WHOLE, cmd_draw},
    {"hint", WHOLE, cmd_hint},        {"bk", WHOLE, cmd_bk},
    // Thinking beyond the engine's own move.
    {"analyze", WHOLE, cmd_analyze},  {"cores", WORD, cmd_cores},
};

bool matches(const Command &c, std::string_view text) {
    switch (c.match) {
    case WHOLE: return text == c.word;
    case PREFIX: return text.substr(0, c.word.size()) == c.word;
    default: return text == c.word || (text.size() > c.word.size() && text.substr(0, c.word.size()) == c.word &&
                                       text[c.word.size()] == ' ');
    }
}

} // namespace

int run_command(Engine &e, const char *line, const char *typed) {
    const std::string_view text = line;
    for (const Command &c : commands) {
        if (!matches(c, text)) continue;
        // The argument starts after the word and one blank; a bare word has none.
        const char *source = c.keeps_case && typed ? typed : line;
        const char *arg = text.size() > c.word.size() ? source + c.word.size() + 1 : "";
        c.run(e, arg);
        return 1;
    }
    return run_user_command(e, line, typed);
}
