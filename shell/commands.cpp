// The command table of the prompt and of the xboard protocol, compared in order on the
// lower-cased line: a whole-line word, or a word followed by a blank and an argument.
#include <array>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "board/board.h"
#include "search/search.h"
#include "shell/shell.h"

namespace {

void engine_plays_black() {
    computer_side = BLACK;
    force_mode = 0;
}

void cmd_quit(const char *) {
    exit_program(0);
}

void cmd_diagram(const char *) {
    show_diagram = !show_diagram;
}

void cmd_perft(const char *arg) {
    long depth;
    if (read_long(arg, &depth, nullptr)) perft_depth = clamp_to_int(depth);
    perft_nodes = 0;
    perft(perft_depth); // a depth of 0 or less makes no move
    std::printf("Raw nodes for depth %d: %llu\n", perft_depth, static_cast<unsigned long long>(perft_nodes));
}

void cmd_new(const char *) {
    init_game();
    clear_hash_table();
    engine_plays_black();
}

void cmd_xboard(const char *) {
    xboard_mode = 1;
    show_diagram = !show_diagram;
    std::signal(SIGINT, SIG_IGN);
    std::printf("\n");
}

void cmd_nodes(const char *) {
    const double share = nodes == 0 ? 0.0 : 100.0 * static_cast<double>(qnodes) / static_cast<double>(nodes);
    std::printf("Number of nodes: %li (%0.2f%% qnodes)\n", nodes, share);
}

void cmd_nps(const char *) {
    const double seconds = static_cast<double>(search_clock_end - search_clock_start) / 1000.0;
    if (seconds == 0)
        std::printf("NPS: N/A\n");
    else
        std::printf("NPS: %ld\n", static_cast<long>(static_cast<double>(nodes) / seconds));
}

void cmd_post(const char *) {
    post_output = !post_output;
    if (xboard_mode) post_output = 1;
}

void cmd_nopost(const char *) {
    post_output = 0;
}

void cmd_nothing(const char *) {}

void cmd_protover(const char *) {
    std::printf("feature colors=1 myname=\"MovraKM %s by Zorbeck\"", ENGINE_VERSION);
    std::printf(" time=1 variants=\"normal,knightmate\"");
    std::printf(" name=1 reuse=0 ping=1 draw=1 analyze=0 setboard=0 sigint=0 sigterm=0 ics=1 done=1\n");
}

void cmd_variant(const char *arg) {
    while (*arg == ' ' || *arg == '\t')
        arg++;
    const std::string_view word(arg, std::strcspn(arg, " \t"));
    if (word == "knightmate") std::printf("[MovraKM variant = knightmate]\n");
}

void cmd_ping(const char *arg) {
    long n = 0;
    read_long(arg, &n, nullptr);
    std::printf("pong %d\n", clamp_to_int(n));
}

void cmd_white(const char *) {
    pos.side = WHITE;
    computer_side = BLACK;
}

void cmd_black(const char *) {
    pos.side = BLACK;
    computer_side = WHITE;
}

void cmd_force(const char *) {
    force_mode = 1;
}

void cmd_go(const char *) {
    computer_side = pos.side;
    force_mode = 0;
}

void cmd_time(const char *arg) {
    read_long(arg, &time_left, nullptr);
}

void cmd_otim(const char *arg) {
    read_long(arg, &opp_time, nullptr);
}

// "level MPS BASE INC": BASE in minutes or minutes:seconds, INC in seconds, decimals allowed.
// Reading stops at the first field that is not a number; a missing increment is 0.
void cmd_level(const char *arg) {
    const char *p = arg;
    long value, inc = 0;
    if (read_long(p, &value, &p)) {
        moves_to_tc = value;
        if (read_long(p, &value, &p)) {
            long seconds = 0;
            if (*p == ':' && std::isdigit(static_cast<unsigned char>(p[1]))) read_long(p + 1, &seconds, &p);
            minutes_per_game = value;
            base_time = saturating_add(saturating_mul(value, 6000), saturating_mul(seconds, 100));
            read_centiseconds(p, &inc, nullptr);
        }
    }
    increment = inc;
    time_left = base_time;
    opp_time = base_time;
}

void cmd_result(const char *) {
    announce_game_end();
    init_game();
    engine_plays_black();
}

void cmd_help(const char *) {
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

struct Command {
    std::string_view word;
    bool prefix; // only the word is compared; an argument may follow after one blank
    void (*run)(const char *arg);
};

constexpr std::array<Command, 27> commands = {{
    {"quit", false, cmd_quit},        {"exit", false, cmd_quit},
    {"diagram", false, cmd_diagram},  {"d", false, cmd_diagram},
    {"perft", true, cmd_perft},       {"new", false, cmd_new},
    {"xboard", false, cmd_xboard},    {"nodes", false, cmd_nodes},
    {"nps", false, cmd_nps},          {"post", false, cmd_post},
    {"nopost", false, cmd_nopost},    {"random", false, cmd_nothing},
    {"protover", true, cmd_protover}, {"variant", true, cmd_variant},
    {"ping", true, cmd_ping},         {"hard", false, cmd_nothing},
    {"easy", false, cmd_nothing},     {"?", false, cmd_nothing},
    {"white", false, cmd_white},      {"black", false, cmd_black},
    {"force", false, cmd_force},      {"go", false, cmd_go},
    {"time", true, cmd_time},         {"otim", true, cmd_otim},
    {"level", true, cmd_level},       {"result", true, cmd_result},
    {"help", false, cmd_help},
}};

} // namespace

int run_command(const char *line) {
    const std::string_view text = line;
    for (const Command &c : commands) {
        const bool match = c.prefix ? text.substr(0, c.word.size()) == c.word : text == c.word;
        if (!match) continue;
        // The argument starts after the word and one blank; a bare word has none.
        const char *arg = text.size() > c.word.size() ? line + c.word.size() + 1 : "";
        c.run(arg);
        return 1;
    }
    return 0;
}
