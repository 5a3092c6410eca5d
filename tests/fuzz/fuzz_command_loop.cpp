// The command loop in-process: input lines (moves, commands, garbage, long lines) read with the
// loop's own line reader and handled one after the other, the engine taking its turn whenever
// it is due, as the loop does. Byte 0 holds flags (bit 0: a gameend.txt made of the input itself
// lies in the working directory; bit 1: the session starts under the protocol); the rest is the
// input stream. Every input gets an engine record of its own, with the smallest table; handling
// stops where the loop would end, at "quit", "exit" or an error that ends the program.
//
// Every search is kept short: before each engine turn the clocks the lines gave are handed to
// the time allotment once (its arithmetic is under test), and then replaced by a sudden-death
// clock of one centisecond, which stops the search early in depth 4 (a few thousand
// nodes), through the same stop that ends every timed search. Perft is kept to depth 3.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "board/board.h"
#include "book/book.h"
#include "fuzz_common.h"
#include "search/internal.h"
#include "shell/shell.h"

namespace {

constexpr int MAX_PERFT_DEPTH = 3;
struct sigaction fuzzer_sigint; // "xboard" ignores the interrupt; the fuzzer's handler comes back
volatile int allotment_sink;    // keeps the allotment's result alive

void set_up_once() {
    static bool done = false;
    if (done) return;
    // Output out of sight; standard input an empty pipe whose writer stays open, so that the
    // input test of the search under the protocol sees nothing waiting.
    const int null_fd = open("/dev/null", O_WRONLY);
    int in[2];
    if (null_fd < 0 || dup2(null_fd, 1) < 0 || pipe(in) != 0 || dup2(in[0], 0) < 0) std::abort();
    close(null_fd);
    sigaction(SIGINT, nullptr, &fuzzer_sigint);
    done = true;
}

// A fresh engine as start-up makes it, on the smallest table, with a shallow bare "perft".
std::unique_ptr<Engine> new_session(bool protocol) {
    std::unique_ptr<Engine> e = new_engine();
    if (!alloc_hash_table(e->table, 1)) std::abort();
    new_game(*e);
    e->session.perft_depth = 2;
    if (protocol) {
        char line[] = "xboard";
        handle_line(*e, line);
    }
    return e;
}

// A line that asks for a perft deeper than the bound.
bool skipped(const char *line) {
    char lower[LINE_SIZE];
    std::snprintf(lower, sizeof lower, "%s", line);
    lower_in_place(lower);
    if (std::strncmp(lower, "perft", 5) != 0) return false;
    // The argument as the command table finds it: after the word and one character.
    long depth;
    const char *arg = std::strlen(lower) > 5 ? lower + 6 : "";
    return read_long(arg, &depth, nullptr) && depth > MAX_PERFT_DEPTH;
}

void engine_turn_if_due(Engine &e) {
    Game &g = e.game;
    if (g.computer_side != g.pos.side || g.force_mode) return;
    const TimeAllotment a = allocate_time(g.clock, g.time_bank, e.session.xboard_mode != 0);
    allotment_sink = a.time_for_move ^ a.time_bank;
    g.clock.moves_to_tc = 0;
    g.clock.time_left = g.clock.opp_time = 1;
    g.clock.increment = 0;
    engine_turn(e);
}

void run(const uint8_t *data, size_t size) {
    const uint8_t flags = data[0];
    if (flags & 1) {
        std::FILE *f = std::fopen("gameend.txt", "wb");
        if (!f) std::abort();
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        unlink("gameend.txt");
    }
    const std::unique_ptr<Engine> engine = new_session(flags & 2);
    Engine &e = *engine;
    std::FILE *in = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "r");
    if (!in) std::abort();
    char line[LINE_SIZE];
    engine_turn_if_due(e);
    while (e.exit_code < 0 && read_input_line(line, in)) {
        if (skipped(line)) continue;
        handle_line(e, line);
        if (e.session.perft_depth > MAX_PERFT_DEPTH) e.session.perft_depth = MAX_PERFT_DEPTH;
        if (!position_is_ok(e.game.pos)) __builtin_trap();
        if (e.exit_code >= 0) break;
        engine_turn_if_due(e);
        if (!position_is_ok(e.game.pos)) __builtin_trap();
    }
    std::fclose(in);
    free_hash_table(e.table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    set_up_once();
    if (size < 2) return 0;
    const int home = fuzz::enter_temp_dir("fuzz_command_loop");
    run(data, size);
    sigaction(SIGINT, &fuzzer_sigint, nullptr);
    fuzz::leave_temp_dir(home);
    return 0;
}
