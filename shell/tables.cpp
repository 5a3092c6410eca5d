// The endgame tables in the shell: the folder the user mode finds beside the engine (where it
// finds its book), the folder that xboard's "egtpath" or the Engine Settings option names, and
// the "tables" command, which tells what is loaded and what the last search took from them.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>

#include "shell/shell.h"

namespace {

bool holds_tables(const std::string &folder) {
    DIR *d = opendir(folder.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent *entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".mktb") == 0) found = true;
    }
    closedir(d);
    return found;
}

// What loading said, in one line: the count, then each refused or missing file.
std::string load_report(const Engine &e, const std::string &folder,
                        const std::vector<std::string> &messages) {
    std::string text = "endgame tables: " + std::to_string(e.tables.tables.size()) + " loaded from " + folder;
    for (const std::string &m : messages) text += "; " + m;
    return text;
}

} // namespace

std::vector<std::string> table_places(const std::string &exe_path) {
    const size_t slash = exe_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : exe_path.substr(0, slash);
    return {
        dir + "/tables",                      // beside the engine (a build directory)
        dir + "/../share/games/movra/tables", // installed: games/movra and share/games/movra/
    };
}

void find_user_tables(Engine &e, const std::string &exe_path) {
    for (const std::string &place : table_places(exe_path)) {
        if (!holds_tables(place)) continue;
        const std::string folder = absolute_path(place);
        std::vector<std::string> messages;
        load_tables(e.tables, folder, messages);
        e.user.table_folder = folder;
        if (!messages.empty()) std::fprintf(stderr, "%s\n", load_report(e, folder, messages).c_str());
        return;
    }
}

bool set_table_folder(Engine &e, const std::string &folder) {
    if (folder.empty()) {
        e.tables = {};
        e.user.table_folder.clear();
        return true;
    }
    std::vector<std::string> messages;
    load_tables(e.tables, folder, messages);
    if (e.tables.tables.empty()) {
        e.user.table_folder.clear();
        user_error(e, "no endgame tables could be loaded from " + folder +
                          (messages.empty() ? "" : ": " + messages[0]) +
                          "; the engine plays on without them");
        return false;
    }
    e.user.table_folder = folder;
    if (!messages.empty()) user_error(e, load_report(e, folder, messages));
    return true;
}

void cmd_tables(const Engine &e) {
    if (e.tables.tables.empty()) {
        std::printf("No endgame tables loaded.\n");
        return;
    }
    const long hits = e.last_search.table_hits;
    std::printf("%zu endgame tables of up to %d men from %s; the last search took %ld positions from them.\n",
                e.tables.tables.size(), e.tables.max_men, e.tables.folder.c_str(), hits);
}

void cmd_probe(Engine &e) {
    TableValue v;
    if (!probe_tables(e.tables, e.game.pos, v)) {
        std::printf("Not in the endgame tables.\n");
    } else if (v.wdl == 0) {
        std::printf("Endgame tables: draw\n");
    } else if (v.wdl > 0) {
        std::printf("Endgame tables: win, mate in %d plies (%d moves)\n", v.plies, (v.plies + 1) / 2);
    } else {
        std::printf("Endgame tables: loss, mated in %d plies (%d moves)\n", v.plies, v.plies / 2);
    }
}
