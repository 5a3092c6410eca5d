// Process start-up in its fixed order, the command line, the banner and the two ways out.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "board/board.h"
#include "book/book.h"
#include "search/search.h"
#include "shell/shell.h"

int32_t hash_size = 0; // -hash value in half megabytes; 0 lets the table choose its default

namespace {

constexpr const char *VERSION_DATE = "28-05-08";
constexpr int BANNER_PAUSE_SECONDS = 2;
constexpr int DEFAULT_BOOK_PLY = 20; // -mbook without a max ply

[[noreturn]] void fail(const char *message) {
    std::fputs(message, stderr);
    exit_program(1);
}

// -mbook: never returns; make_book ends the process when the book is written.
[[noreturn]] void book_option(int argc, char **argv, int i) {
    if (i + 1 >= argc) fail("You must specify an input file: movra -mbook <PGN input> [<max ply>]\n");
    const char *pgn_file = argv[i + 1];
    if (i + 2 >= argc) {
        std::fprintf(stderr, "No max ply set, max ply defaulted to %d.\n", DEFAULT_BOOK_PLY);
        make_book(pgn_file, DEFAULT_BOOK_PLY);
    }
    long max_ply = leading_number(argv[i + 2]);
    if (max_ply < 0) fail("Max ply must be positive!\n");
    if (max_ply > BOOK_MAX_PLY) {
        std::fprintf(stderr, "Max ply set to %d (max ply needs to be <= %d).\n", BOOK_MAX_PLY, BOOK_MAX_PLY);
        max_ply = BOOK_MAX_PLY;
    }
    make_book(pgn_file, static_cast<int>(max_ply));
}

} // namespace

void parse_command_line(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        lower_in_place(argv[i]);
        const std::string_view option = argv[i];
        if (option == "-hash" || option == "/hash") {
            if (i + 1 >= argc) fail("You must specify a hash size: movra -hash <size>\n");
            const long size = leading_number(argv[++i]);
            if (size < 0) fail("Hash table size must be positive!\n");
            hash_size = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
        } else if (option == "-mbook" || option == "/mbook") {
            book_option(argc, argv, i);
        } else {
            std::fprintf(stderr, "\nUnrecognized command line argument: %s\n\n", argv[i]);
        }
    }
}

void print_banner() {
    std::printf("\nMovraKM version %s\n", ENGINE_VERSION);
    std::printf("by Zorbeck\n\n");
    std::printf("Knightmate variant support by\n");
    std::printf("Quillane [%s]\n", VERSION_DATE);
    pause_seconds(BANNER_PAUSE_SECONDS);
}

// Waits on the wall clock, napping a millisecond between readings instead of spinning a core.
void pause_seconds(int seconds) {
    const WallTime start = wall_now();
    for (;;) {
        const WallTime now = wall_now();
        const long centis = (now.seconds - start.seconds) * 100 + (now.millis - start.millis) / 10;
        if (centis / 100 >= seconds) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int movra_main(int argc, char **argv) {
    parse_command_line(argc, argv);
    print_banner();
    init_hash_keys();
    alloc_hash_table();
    init_game();
    init_book_mask();
    show_diagram = 1;
    xboard_mode = 0;
    // Unbuffered streams: every line reaches the interface at once, and the input test of the
    // search sees exactly the bytes the loop will read.
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    command_loop();
}

void exit_program(int code) {
    free_hash_table();
    std::exit(code);
}

void exit_after_book(int code) {
    free_hash_table();
    free_book_table();
    std::exit(code);
}
