// The one command table of the prompt, the xboard protocol and the user mode, compared in order
// on the lower-cased line: a whole-line word, a prefix, or a word followed by a blank and an
// argument; with each command where it is known and what it does to a search that runs.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shell/shell.h"

namespace {

void engine_plays_black(Game &g) {
    g.computer_side = BLACK;
    g.force_mode = 0;
}

void cmd_quit(Engine &e, const char *) { e.exit_code = 0; }

// "exit" leaves an analysis; anywhere else it ends the program, as "quit" does.
void cmd_exit(Engine &e, const char *arg) {
    if (analysing(e.session)) e.session.mode = ShellMode::Waiting;
    else cmd_quit(e, arg);
}

void cmd_analyze(Engine &e, const char *) {
    e.session.mode = ShellMode::Analysing;
    e.session.analysis_done = false;
}

// "." reports on the analysis; anywhere else it is no command.
void cmd_dot(Engine &e, const char *) {
    if (analysing(e.session)) answer_dot(e);
    else answer_unknown_line(e, ".", ".");
}

// "hard" and "easy" switch pondering, where -ponder allows it.
void cmd_hard(Engine &e, const char *) {
    if (e.session.ponder_allowed) e.session.ponder_on = true;
}

void cmd_easy(Engine &e, const char *) {
    if (e.session.ponder_allowed) e.session.ponder_on = false;
}

void cmd_diagram(Engine &e, const char *) { e.session.show_diagram = !e.session.show_diagram; }

void cmd_perft(Engine &e, const char *arg) {
    long depth;
    if (read_long(arg, &depth, nullptr)) e.session.perft_depth = clamp_to_int(depth);
    const uint64_t nodes = perft(e.game.pos, e.session.perft_depth); // a depth of 0 or less makes no move
    std::printf("Raw nodes for depth %d: %llu\n", e.session.perft_depth,
                static_cast<unsigned long long>(nodes));
}

void cmd_new(Engine &e, const char *) {
    new_game(e);
    clear_hash_table(e.table);
    engine_plays_black(e.game);
    // An analysis stays one: the engine does not become Black's player when it is left.
    if (analysing(e.session)) e.game.force_mode = true;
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
    const long nodes = e.last_search.nodes, qnodes = e.last_search.qnodes;
    const double share = nodes == 0 ? 0.0 : 100.0 * static_cast<double>(qnodes) / static_cast<double>(nodes);
    std::printf("Number of nodes: %li (%0.2f%% qnodes)\n", nodes, share);
}

void cmd_nps(Engine &e, const char *) {
    const double seconds = static_cast<double>(e.search_clock_end - e.search_clock_start) / 1000.0;
    if (seconds == 0) std::printf("NPS: N/A\n");
    else std::printf("NPS: %ld\n", static_cast<long>(static_cast<double>(e.last_search.nodes) / seconds));
}

void cmd_post(Engine &e, const char *) {
    e.session.post_output = !e.session.post_output.load();
    if (e.session.xboard_mode) e.session.post_output = true;
}

void cmd_nopost(Engine &e, const char *) { e.session.post_output = false; }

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
    while (*arg == ' ' || *arg == '\t') arg++;
    const std::string_view word(arg, std::strcspn(arg, " \t"));
    if (word == "knightmate") std::printf("[MovraKM variant = knightmate]\n");
}

// "ping" during the engine's own search is answered once the move has been sent, as the protocol
// asks; while the engine thinks on the opponent's time, or analyses, there is no move to wait for.
void cmd_ping(Engine &e, const char *arg) {
    long n = 0;
    read_long(arg, &n, nullptr);
    if (own_search(e.session)) e.session.pending_pings.push_back(clamp_to_int(n));
    else std::printf("pong %d\n", clamp_to_int(n));
}

void cmd_white(Engine &e, const char *) {
    e.game.result_announced = false;
    e.game.pos.side = WHITE;
    e.game.computer_side = BLACK;
}

void cmd_black(Engine &e, const char *) {
    e.game.result_announced = false;
    e.game.pos.side = BLACK;
    e.game.computer_side = WHITE;
}

void cmd_force(Engine &e, const char *) { e.game.force_mode = 1; }

void cmd_go(Engine &e, const char *) {
    e.game.computer_side = e.game.pos.side;
    e.game.force_mode = 0;
}

void cmd_time(Engine &e, const char *arg) {
    read_long(arg, &e.game.clock.time_left, nullptr);
    if (e.session.xboard_mode) e.game.clock_known = true;
}

void cmd_otim(Engine &e, const char *arg) { read_long(arg, &e.game.clock.opp_time, nullptr); }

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
    if (read_long(arg, &count, nullptr))
        set_search_threads(e.search, static_cast<int>(std::clamp(count, 1L, long{MAX_THREADS})));
}

void cmd_result(Engine &e, const char *) {
    announce_game_end();
    new_game(e);
    engine_plays_black(e.game);
}

// ---- Whole sessions.
void cmd_undo(Engine &e, const char *) { take_back_moves(e, 1); }

void cmd_remove(Engine &e, const char *) { take_back_moves(e, 2); }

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

// "st N": N seconds a move, decimals allowed; 0 or less takes the limit away. A time too short
// to count is the shortest time, not none.
void cmd_st(Engine &e, const char *arg) {
    long centis = 0;
    if (!read_centiseconds(arg, &centis, nullptr)) return;
    if (centis == 0 && std::strtod(arg, nullptr) > 0) centis = 1;
    e.game.move_time = centis > 0 ? clamp_to_int(centis) : 0;
}

void cmd_sd(Engine &e, const char *arg) {
    long depth = 0;
    if (!read_long(arg, &depth, nullptr)) return;
    e.game.depth_limit = depth <= 0 ? 0 : depth > MAX_DEPTH ? MAX_DEPTH : static_cast<int>(depth);
}

// A draw offered while the engine searches for its own move is answered with the move, by the
// score of that search.
void cmd_draw(Engine &e, const char *) {
    if (own_search(e.session)) e.session.draw_offered = true;
    else if (accepts_draw(e)) std::printf("offer draw\n");
}

void cmd_hint(Engine &e, const char *) { print_hint(e); }

// "legal" (the user mode's): the position and its legal moves, for a page that draws the board.
void cmd_legal(Engine &e, const char *) { print_legal_moves(e); }

// "tables" and "probe" (the user mode's): the endgame tables loaded and the last search's hits,
// and the game position's value in them.
void cmd_tables_loaded(Engine &e, const char *) { cmd_tables(e); }
void cmd_probe_position(Engine &e, const char *) { cmd_probe(e); }

void cmd_bk(Engine &e, const char *) { print_book_moves(e); }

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

// Where a command is known; elsewhere its line is no command.
enum Scope : uint8_t {
    ANYWHERE,
    PROTOCOL, // under the xboard protocol only: words an interface sends that need no answer
    USER,     // in the user mode only
};

// What a command does to a search that runs when it comes: STOPS ends the search, and the
// command loop runs the line once the search has ended; otherwise the searches beside which it
// runs at once, on the shell's thread.
enum During : uint8_t {
    STOPS = 0,
    OWN = 1,      // the engine's own search (a ponder search that was hit included)
    PONDER = 2,   // a search on the opponent's time
    ANALYSIS = 4, // an analysis
    ALWAYS = OWN | PONDER | ANALYSIS,
};

struct Command {
    std::string_view word;
    Match match;
    void (*run)(Engine &e, const char *arg);
    uint8_t during = STOPS;
    Scope scope = ANYWHERE;
    bool keeps_case = false; // the argument as typed, not lower-cased (a FEN, an option's path)
};

// The compiler counts the commands: a table can hold no empty entry that would match an empty line.
constexpr Command commands[] = {
    {"quit", WHOLE, cmd_quit},
    {"exit", WHOLE, cmd_exit},
    {"diagram", WHOLE, cmd_diagram},
    {"d", WHOLE, cmd_diagram},
    {"perft", PREFIX, cmd_perft},
    {"new", WHOLE, cmd_new},
    {"xboard", WHOLE, cmd_xboard},
    {"nodes", WHOLE, cmd_nodes},
    {"nps", WHOLE, cmd_nps},
    {"post", WHOLE, cmd_post, ALWAYS},
    {"nopost", WHOLE, cmd_nopost, ALWAYS},
    {"random", WHOLE, cmd_nothing},
    {"protover", PREFIX, cmd_protover},
    {"variant", PREFIX, cmd_variant},
    {"ping", PREFIX, cmd_ping, ALWAYS},
    // Pondering switched while the engine thinks on its own time changes the next wait.
    {"hard", WHOLE, cmd_hard, OWN},
    {"easy", WHOLE, cmd_easy, OWN},
    {"?", WHOLE, cmd_nothing},
    {"white", WHOLE, cmd_white},
    {"black", WHOLE, cmd_black},
    {"force", WHOLE, cmd_force},
    {"go", WHOLE, cmd_go},
    {"time", PREFIX, cmd_time, ALWAYS},
    {"otim", PREFIX, cmd_otim, ALWAYS},
    {"level", PREFIX, cmd_level},
    {"result", PREFIX, cmd_result},
    {"help", WHOLE, cmd_help},
    // Whole sessions: take-backs, set-up positions, fixed time and depth, draw offers, hint, book.
    {"undo", WHOLE, cmd_undo},
    {"remove", WHOLE, cmd_remove},
    {"edit", WHOLE, cmd_edit},
    {"setboard", WORD, cmd_setboard, STOPS, ANYWHERE, true},
    {"fen", WHOLE, cmd_fen},
    {"st", WORD, cmd_st},
    {"sd", WORD, cmd_sd},
    {"draw", WHOLE, cmd_draw, ALWAYS},
    {"hint", WHOLE, cmd_hint, ALWAYS},
    {"bk", WHOLE, cmd_bk, ANALYSIS},
    // Thinking beyond the engine's own move.
    {"analyze", WHOLE, cmd_analyze},
    {".", WHOLE, cmd_dot, ANALYSIS},
    {"cores", WORD, cmd_cores},
    // What an interface tells of the game and its players: nothing to do.
    {"computer", WORD, cmd_nothing, ALWAYS, PROTOCOL},
    {"name", WORD, cmd_nothing, ALWAYS, PROTOCOL},
    {"rating", WORD, cmd_nothing, ALWAYS, PROTOCOL},
    {"ics", WORD, cmd_nothing, ALWAYS, PROTOCOL},
    {"accepted", WORD, cmd_nothing, ALWAYS, PROTOCOL},
    {"rejected", WORD, cmd_nothing, ALWAYS, PROTOCOL},
    // The user mode's: options are applied without making the engine move at once.
    {"option", WORD, user_option, ALWAYS, USER, true},
    {"memory", WORD, user_memory, STOPS, USER},
    {"legal", WHOLE, cmd_legal, STOPS, USER},
    {"egtpath", WORD, user_egtpath, STOPS, USER, true},
    {"tables", WHOLE, cmd_tables_loaded, STOPS, USER},
    {"probe", WHOLE, cmd_probe_position, STOPS, USER},
};

bool matches(const Command &c, std::string_view text) {
    switch (c.match) {
    case WHOLE:
        return text == c.word;
    case PREFIX:
        return text.substr(0, c.word.size()) == c.word;
    default:
        return text == c.word || (text.size() > c.word.size() && text.substr(0, c.word.size()) == c.word &&
                                  text[c.word.size()] == ' ');
    }
}

bool known_here(const Engine &e, const Command &c) {
    if (c.scope == PROTOCOL) return e.session.xboard_mode;
    if (c.scope == USER) return e.user.on;
    return true;
}

const Command *find_command(const Engine &e, std::string_view text) {
    for (const Command &c : commands)
        if (matches(c, text) && known_here(e, c)) return &c;
    return nullptr;
}

// The column of the table that the search now running answers to.
uint8_t during_now(const Session &s) {
    switch (s.mode.load()) {
    case ShellMode::Thinking:
    case ShellMode::PonderHit:
        return OWN;
    case ShellMode::Pondering:
        return PONDER;
    case ShellMode::AnalysisSearch:
        return ANALYSIS;
    default:
        return STOPS;
    }
}

} // namespace

bool runs_during_search(const Engine &e, const char *line) {
    const Command *c = find_command(e, line);
    return c != nullptr && (c->during & during_now(e.session)) != 0;
}

int run_command(Engine &e, const char *line, const char *typed) {
    const std::string_view text = line;
    const Command *c = find_command(e, text);
    if (c == nullptr) return 0;
    // The argument starts after the word and one blank; a bare word has none.
    const char *source = c->keeps_case && typed ? typed : line;
    const char *arg = text.size() > c->word.size() ? source + c->word.size() + 1 : "";
    c->run(e, arg);
    return 1;
}
