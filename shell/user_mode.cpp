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

#include <unistd.h>

#include "shell/shell.h"

namespace {

// The engine's own file, or "" where the system does not say.
std::string executable_path() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    buffer[n] = '\0';
    return buffer;
}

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
        user_error(e, "not enough memory for a table of " + std::to_string(megabytes) + " MB; the table stays as it was");
        return;
    }
    e.hash_size = size;
    if (!e.session.xboard_mode) print_memory_report(e.table);
}

// The word alone, or followed by a blank and an argument: the argument, else nullptr.
const char *argument_of(const char *line, const char *word) {
    const size_t n = std::strlen(word);
    if (std::strncmp(line, word, n) != 0) return nullptr;
    if (line[n] == '\0') return line + n;
    return line[n] == ' ' ? line + n + 1 : nullptr;
}

} // namespace

std::vector<std::string> book_places(const std::string &exe_path) {
    const size_t slash = exe_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : exe_path.substr(0, slash);
    return {
        "movra.obk",                              // the working directory, as a plain start reads it
        dir + "/movra.obk",                       // beside the engine
        dir + "/../share/games/movra/movra.obk",  // installed: games/movra and share/games/movra/
        dir + "/../books/movra.obk",              // a build directory in the source tree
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
        char *full = realpath(place.c_str(), nullptr);
        e.user.book_path = full ? full : place;
        std::free(full);
        break;
    }
    e.book.path = e.user.book_path.c_str();
    e.book.enabled = e.user.book_path.empty() ? 0 : 1;
    find_user_tables(e, executable_path());
}

void print_user_features(const Engine &e) {
    std::printf("feature colors=1 myname=\"MovraKM %s by Zorbeck\" time=1 variants=\"knightmate\"", ENGINE_VERSION);
    std::printf(" name=1 reuse=0 ping=1 draw=1 analyze=1 setboard=1 sigint=0 sigterm=0 ics=1 smp=1 memory=1\n");
    const bool strong = e.session.search_profile == PROFILE_STRONG;
    std::printf("feature option=\"Search -combo %sstrong /// %sclassic\"\n", strong ? "*" : "", strong ? "" : "*");
    std::printf("feature option=\"Book file -file %s\"\n", e.user.book_path.c_str());
    std::printf("feature option=\"Ponder -check %d\"\n", e.session.ponder_allowed ? 1 : 0);
    std::printf("feature egt=\"movra\" option=\"Endgame tables -path %s\"\n", e.user.table_folder.c_str());
    std::printf("feature done=1\n");
}

int run_user_command(Engine &e, const char *line, const char *typed) {
    if (!e.user.on) return 0;
    if (const char *arg = argument_of(line, "option")) {
        set_option(e, typed ? typed + (arg - line) : arg); // names and paths as typed
        return 1;
    }
    if (const char *arg = argument_of(line, "memory")) {
        cmd_memory(e, arg);
        return 1;
    }
    if (const char *arg = argument_of(line, "egtpath")) {
        // "egtpath movra FOLDER" as xboard sends it, or "egtpath FOLDER"; as typed.
        std::string rest = typed ? typed + (arg - line) : arg;
        if (rest.rfind("movra ", 0) == 0) rest = rest.substr(6);
        set_table_folder(e, rest);
        return 1;
    }
    if (std::strcmp(line, "tables") == 0) {
        cmd_tables(e);
        return 1;
    }
    if (std::strcmp(line, "probe") == 0) {
        cmd_probe(e);
        return 1;
    }
    return 0;
}
