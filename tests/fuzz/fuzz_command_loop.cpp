// The command loop in-process: input lines (moves, commands, garbage, long lines) read with the
// loop's own line reader and handled one after the other, the engine taking its turn whenever
// it is due, as the loop does. Byte 0 holds flags (bit 0: a gameend.txt made of the input itself
// lies in the working directory; bit 1: the session starts under the protocol); the rest is the
// input stream.
//
// Every search is kept short: before each engine turn the clocks the lines gave are handed to
// the time allotment once (its arithmetic is under test), and then replaced by a sudden-death
// clock of one centisecond, which stops the search early in depth 4 (a few thousand
// nodes), through the same stop that ends every timed search. Perft is kept to depth 3.
// "quit" and "exit" end the process by design and are skipped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "board/board.h"
#include "book/book.h"
#include "fuzz_common.h"
#include "search/search.h"
#include "shell/shell.h"

namespace {

constexpr int MAX_PERFT_DEPTH = 3;
struct sigaction fuzzer_sigint; // "xboard" ignores the interrupt; the fuzzer's handler comes back

void set_up_once() {
    static bool done = false;
    if (done) return;
    fuzz::init_once();
    // Output out of sight; standard input an empty pipe whose writer stays open, so that the
    // input test of the search under the protocol sees nothing waiting.
    const int null_fd = open("/dev/null", O_WRONLY);
    int in[2];
    if (null_fd < 0 || dup2(null_fd, 1) < 0 || pipe(in) != 0 || dup2(in[0], 0) < 0) std::abort();
    close(null_fd);
    hash_size = 1;
    alloc_hash_table();
    init_book_mask();
    sigaction(SIGINT, nullptr, &fuzzer_sigint);
    done = true;
}

void new_session(bool protocol) {
    init_game();
    clear_hash_table();
    computer_side = BLACK;
    force_mode = 0;
    show_diagram = 1;
    xboard_mode = 0;
    perft_depth = 2;
    time_left = opp_time = increment = 0;
    time_bank = 0;
    last_root_score = 0;
    nodes = qnodes = 0;
    search_clock_start = search_clock_end = 0;
    book_enabled = 1;
    if (protocol) {
        char line[] = "xboard";
        handle_line(line);
    }
}

bool is_word(const char *line, const char *word) {
    for (; *line && *word; line++, word++)
        if ((*line | 0x20) != *word) return false;
    return *line == *word;
}

// A line that would end the process, or ask for a perft deeper than the bound.
bool skipped(const char *line) {
    if (is_word(line, "quit") || is_word(line, "exit")) return true;
    char lower[LINE_SIZE];
    std::snprintf(lower, sizeof lower, "%s", line);
    lower_in_place(lower);
    if (std::strncmp(lower, "perft", 5) != 0) return false;
    // The argument as the command table finds it: after the word and one character.
    long depth;
    const char *arg = std::strlen(lower) > 5 ? lower + 6 : "";
    return read_long(arg, &depth, nullptr) && depth > MAX_PERFT_DEPTH;
}

void engine_turn_if_due() {
    if (computer_side != pos.side || force_mode) return;
    const int bank = time_bank;
    allocate_time();
    time_bank = bank;
    moves_to_tc = 0;
    time_left = opp_time = 1;
    increment = 0;
    engine_turn();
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
    new_session(flags & 2);
    std::FILE *in = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "r");
    if (!in) return;
    char line[LINE_SIZE];
    engine_turn_if_due();
    while (read_input_line(line, in)) {
        if (skipped(line)) continue;
        handle_line(line);
        if (perft_depth > MAX_PERFT_DEPTH) perft_depth = MAX_PERFT_DEPTH;
        if (!position_is_ok()) __builtin_trap();
        engine_turn_if_due();
        if (!position_is_ok()) __builtin_trap();
    }
    std::fclose(in);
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
