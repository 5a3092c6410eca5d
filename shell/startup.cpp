// Process start-up in its fixed order, the command line, the banner and the two ways out.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include <sys/stat.h>

#include "shell/shell.h"

namespace {

constexpr const char *VERSION_DATE = "28-05-08";
constexpr int BANNER_PAUSE_SECONDS = 2;
constexpr int DEFAULT_BOOK_PLY = 20; // -mbook without a max ply

int fail(const char *message) {
    std::fputs(message, stderr);
    return 1;
}

// Builds the book and names what went wrong; returns the exit code.
int build_book(const char *pgn_file, int max_ply) {
    switch (make_book(pgn_file, max_ply, stdout)) {
    case BUILD_OK:
        return 0;
    case BUILD_NO_PGN:
        std::fprintf(stderr, "Couldn't open file %s!\n", pgn_file);
        break;
    case BUILD_NO_MEMORY:
        std::fprintf(stderr, "Couldn't allocate memory for book hash tables!\n");
        break;
    case BUILD_GAME_LIMIT:
        std::fprintf(stderr, "Game count has reached %lu, exiting..\n",
                     static_cast<unsigned long>(BOOK_COUNTER_MAX));
        break;
    default:
        std::fprintf(stderr, "Couldn't open file movra.obk for writing!\n");
        break;
    }
    return 1;
}

// -mbook: the program ends when the book is written; returns the exit code.
int book_option(int argc, char **argv, int i) {
    if (i + 1 >= argc) return fail("You must specify an input file: movra -mbook <PGN input> [<max ply>]\n");
    const char *pgn_file = argv[i + 1];
    if (i + 2 >= argc) {
        std::fprintf(stderr, "No max ply set, max ply defaulted to %d.\n", DEFAULT_BOOK_PLY);
        return build_book(pgn_file, DEFAULT_BOOK_PLY);
    }
    long max_ply = leading_number(argv[i + 2]);
    if (max_ply < 0) return fail("Max ply must be positive!\n");
    if (max_ply > BOOK_MAX_PLY) {
        std::fprintf(stderr, "Max ply set to %d (max ply needs to be <= %d).\n", BOOK_MAX_PLY, BOOK_MAX_PLY);
        max_ply = BOOK_MAX_PLY;
    }
    return build_book(pgn_file, static_cast<int>(max_ply));
}

// -book FILE: the book is that file, when check_book_file finds it one.
int book_file_option(Engine &e, const char *path) {
    switch (check_book_file(path)) {
    case BOOK_FILE_MISSING:
        std::fprintf(stderr, "Couldn't open book file %s!\n", path);
        return 1;
    case BOOK_FILE_DAMAGED:
        std::fprintf(stderr, "File %s is not a book!\n", path);
        return 1;
    default:
        break;
    }
    e.book.path = path;
    if (e.user.on) {
        e.user.book_path = path; // the Book file option shows it
        e.book.path = e.user.book_path.c_str();
    }
    return -1;
}

std::string lowered(const char *text) {
    std::string s = text;
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- The options that take a value: one list, read by the scan for -user and by the parser, so
// neither can take a value for an option or an option for a value where the other does not.
int hash_option(Engine &e, char *value) {
    const long size = leading_number(value);
    if (size < 0) return fail("Hash table size must be positive!\n");
    e.hash_size = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    return -1;
}

int threads_option(Engine &e, char *value) {
    long count = 0;
    const char *end = nullptr;
    if (!read_long(value, &count, &end) || *end != 0 || count < 1 || count > MAX_THREADS) {
        std::fprintf(stderr, "Thread count must be between 1 and %d!\n", MAX_THREADS);
        return 1;
    }
    set_search_threads(e.search, static_cast<int>(count));
    return -1;
}

constexpr const char *NEED_PROFILE = "You must specify a search profile: movra -search <classic|strong>\n";

int search_option(Engine &e, char *value) {
    lower_in_place(value);
    const std::string_view name = value;
    if (name == "classic") e.session.search_profile = PROFILE_CLASSIC;
    else if (name == "strong") e.session.search_profile = PROFILE_STRONG;
    else return fail(NEED_PROFILE);
    return -1;
}

int tune_option(Engine &e, char *value) {
    if (set_tunable(e.session.tunables, value)) return -1;
    std::fprintf(stderr, "Unknown tunable or value out of its range: %s\n", value);
    return 1;
}

int book_value_option(Engine &e, char *value) { return book_file_option(e, value); }
int evalfile_value_option(Engine &e, char *value) { return evalfile_option(e, value); }

struct ValueOption {
    const char *name;    // without its dash
    bool slash;          // also written with a slash (/hash), as the first version's options were
    const char *missing; // the message when no value follows
    int (*apply)(Engine &e, char *value); // -1 to go on, or the exit code
};

constexpr ValueOption VALUE_OPTIONS[] = {
    {"hash", true, "You must specify a hash size: movra -hash <size>\n", hash_option},
    {"threads", true, "You must specify a thread count: movra -threads <count>\n", threads_option},
    {"search", true, NEED_PROFILE, search_option},
    {"tune", true, "You must specify a tunable: movra -tune <name>=<value>\n", tune_option},
    {"book", false, "You must specify a book file: movra -book <file>\n", book_value_option},
    {"evalfile", false, "You must specify a network file: movra -evalfile <file>\n", evalfile_value_option},
};

// The option of the lower-cased argument that takes a value, or nullptr.
const ValueOption *value_option(std::string_view arg) {
    for (const ValueOption &v : VALUE_OPTIONS) {
        if (arg.size() < 2 || arg.substr(1) != v.name) continue;
        if (arg[0] == '-' || (v.slash && arg[0] == '/')) return &v;
    }
    return nullptr;
}

bool is_option(const std::string &arg, const char *name) {
    return arg.size() > 1 && (arg[0] == '-' || arg[0] == '/') && arg.substr(1) == name;
}

// -user anywhere in the options (not as the value of another option, and not after -mbook,
// which ends the scan): the user mode is on for the whole command line, whatever its place.
bool user_mode_asked(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = lowered(argv[i]);
        if (is_option(arg, "user")) return true;
        if (is_option(arg, "mbook")) return false;
        if (value_option(arg)) i++;
    }
    return false;
}

} // namespace

// A book file is a regular file whose size is exactly its entry count (the last four bytes)
// times the entry size, plus those four bytes.
int check_book_file(const char *path) {
    struct stat info;
    std::FILE *f = nullptr;
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) f = std::fopen(path, "rb");
    if (!f) return BOOK_FILE_MISSING;
    unsigned char b[4] = {0, 0, 0, 0};
    const bool counted = info.st_size >= 4 && std::fseek(f, -4, SEEK_END) == 0 && std::fread(b, 1, 4, f) == 4;
    std::fclose(f);
    const uint64_t count = static_cast<uint64_t>(b[0]) | static_cast<uint64_t>(b[1]) << 8 |
                           static_cast<uint64_t>(b[2]) << 16 | static_cast<uint64_t>(b[3]) << 24;
    if (!counted || count == 0 || static_cast<uint64_t>(info.st_size) != count * BOOK_ENTRY_BYTES + 4)
        return BOOK_FILE_DAMAGED;
    return 0;
}

// Options are taken from left to right. The user mode's settings come first, so that the
// options given beside -user (-search, -book, ...) override them wherever they stand.
int parse_command_line(Engine &e, int argc, char **argv) {
    if (user_mode_asked(argc, argv)) start_user_mode(e);
    for (int i = 1; i < argc; i++) {
        lower_in_place(argv[i]);
        const std::string_view option = argv[i];
        if (const ValueOption *v = value_option(option)) {
            if (i + 1 >= argc) return fail(v->missing);
            const int done = v->apply(e, argv[++i]);
            if (done >= 0) return done;
        } else if (option == "-mbook" || option == "/mbook") {
            return book_option(argc, argv, i);
        } else if (option == "-mktables") {
            return tables_option(argc, argv, i);
        } else if (option == "-checktables") {
            return check_tables_option(argc, argv, i);
        } else if (option == "-ponder") {
            e.session.ponder_allowed = true;
            e.session.ponder_on = true;
        } else if (option == "-nopause" || option == "/nopause") {
            e.banner_pause = false;
        } else if (option == "-user" || option == "/user") {
            // Taken before the loop.
        } else if (option == "--help" || option == "-h") {
            print_usage(stdout);
            return 0;
        } else if (option == "--version") {
            print_version(stdout);
            return 0;
        } else if (e.user.on) {
            // The user mode follows the Unix convention; a plain start reports and goes on.
            std::fprintf(stderr, "movra: unknown option %s\n%s\n", argv[i], USAGE_LINE);
            return 2;
        } else {
            std::fprintf(stderr, "\nUnrecognized command line argument: %s\n\n", argv[i]);
        }
    }
    return -1;
}

void print_banner(bool pause) {
    std::printf("\nMovraKM version %s\n", ENGINE_VERSION);
    std::printf("by Zorbeck\n\n");
    std::printf("Knightmate variant support by\n");
    std::printf("Quillane [%s]\n", VERSION_DATE);
    if (pause) pause_seconds(BANNER_PAUSE_SECONDS);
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

void print_memory_report(const TranspositionTable &tt) {
    std::printf("\nMemory Allocation:\n");
    std::printf("%lu hash entries * %lu bytes/entry = %lu kb of RAM\n", static_cast<unsigned long>(tt.size),
                static_cast<unsigned long>(sizeof(HashEntry)),
                static_cast<unsigned long>(tt.size * sizeof(HashEntry) / 1024));
}

int movra_main(int argc, char **argv) {
    prepare_streams();
    const std::unique_ptr<Engine> engine = new_engine();
    Engine &e = *engine;
    if (argc > 1 && lowered(argv[1]) == "bench") return bench_main(argc, argv);
    const int done = parse_command_line(e, argc, argv);
    if (done >= 0) return done;
    print_banner(e.banner_pause);
    if (!alloc_hash_table(e.table, e.hash_size)) return fail("Couldn't allocate memory for hash tables!\n");
    print_memory_report(e.table);
    new_game(e);
    e.session.show_diagram = 1;
    e.session.xboard_mode = 0;
    // Unbuffered streams: every line reaches the interface at once, and the input test of the
    // search sees exactly the bytes the loop will read.
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    const int code = command_loop(e);
    free_hash_table(e.table);
    return code;
}
