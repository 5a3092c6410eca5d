// The user mode (-user): the engine as a person or a GUI should get it. The strong search, the
// shipped book wherever the engine is installed or built, pondering, and a feature line that
// offers xboard analysis, set-up positions, threads, memory and the options of its Engine
// Settings dialog. A plain start never comes here.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace {

// "memory N": the table resized to the largest that fits in N megabytes (the table of a budget
// of N half megabytes, see hash_table_entries). The old table is kept when the new one cannot
// be had.
void cmd_memory(Engine &e, const char *arg) {
    long megabytes = 0;
    const char *end = nullptr;
    if (!read_long(arg, &megabytes, &end) || *end != '\0' || megabytes < 1) {
        user_error(e, std::string("memory needs a size of at least 1 (megabytes), not \"") + arg + "\"");
        return;
    }
    const int32_t size = clamp_to_int(megabytes);
    free_hash_table(e.table);
    if (!alloc_hash_table(e.table, size)) {
        alloc_hash_table(e.table, e.hash_size); // the size it had, which could be had before
        user_error(e, "not enough memory for a table of " + std::to_string(megabytes) +
                          " MB; the table stays as it was");
        return;
    }
    e.hash_size = size;
    if (!e.session.xboard_mode) print_memory_report(e.table);
}

} // namespace

std::vector<std::string> book_places(const std::string &exe_path) {
    const size_t slash = exe_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : exe_path.substr(0, slash);
    return {
        "movra.obk",                             // the working directory, as a plain start reads it
        dir + "/movra.obk",                      // beside the engine
        dir + "/../share/games/movra/movra.obk", // installed: games/movra and share/games/movra/
        dir + "/../books/movra.obk",             // a build directory in the source tree
    };
}

void start_user_mode(Engine &e) {
    e.user.on = true;
    e.banner_pause = false; // a GUI waits for the feature line, and a player for the prompt
    e.session.search_profile = PROFILE_STRONG;
    e.session.ponder_allowed = true;
    e.session.ponder_on = true;
    e.user.book_path.clear();
    for (const std::string &place : book_places(executable_path())) {
        if (check_book_file(place.c_str()) != 0) continue;
        e.user.book_path = absolute_path(place);
        break;
    }
    e.book.path = e.user.book_path.c_str();
    e.book.enabled = e.user.book_path.empty() ? 0 : 1;
    find_user_tables(e, executable_path());
}

void print_user_features(const Engine &e) {
    std::printf("feature colors=1 myname=\"MovraKM %s by Zorbeck\" time=1 variants=\"knightmate\"",
                ENGINE_VERSION);
    std::printf(
        " name=1 reuse=0 ping=1 draw=1 analyze=1 setboard=1 sigint=0 sigterm=0 ics=1 smp=1 memory=1\n");
    const bool strong = e.session.search_profile == PROFILE_STRONG;
    std::printf("feature option=\"Search -combo %sstrong /// %sclassic\"\n", strong ? "*" : "",
                strong ? "" : "*");
    std::printf("feature option=\"Book file -file %s\"\n", e.user.book_path.c_str());
    std::printf("feature option=\"Ponder -check %d\"\n", e.session.ponder_allowed ? 1 : 0);
    std::printf("feature egt=\"movra\" option=\"Endgame tables -path %s\"\n", e.user.table_folder.c_str());
    std::printf("feature done=1\n");
}

void user_option(Engine &e, const char *arg) { set_option(e, arg); }

void user_memory(Engine &e, const char *arg) { cmd_memory(e, arg); }

// "egtpath movra FOLDER" as xboard sends it, or "egtpath FOLDER"; as typed.
void user_egtpath(Engine &e, const char *arg) {
    std::string rest = arg;
    if (rest.rfind("movra ", 0) == 0) rest = rest.substr(6);
    set_table_folder(e, rest);
}
