// The game-end announcements: each usable line of gameend.txt goes to the server as "tellics".
#include <cstdio>
#include <sys/stat.h>

#include "shell/shell.h"

namespace {

constexpr const char *GAME_END_FILE = "gameend.txt";

// Only a regular file holds lines. A directory holds none, and a pipe that nobody writes to or a
// device such as /dev/zero would block the open or never end; any of them counts as missing.
std::FILE *open_game_end_file() {
    struct stat info;
    if (stat(GAME_END_FILE, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    return std::fopen(GAME_END_FILE, "r");
}

} // namespace

void announce_game_end() {
    std::FILE *file = open_game_end_file();
    if (!file) {
        std::fprintf(stderr, "Could not open file %s!\n", GAME_END_FILE);
        return;
    }
    // Empty lines and lines that begin with a blank are skipped; a last line without its
    // newline is announced like the others.
    char line[LINE_SIZE];
    while (read_input_line(line, file))
        if (line[0] != '\0' && line[0] != ' ') std::printf("tellics %s\n", line);
    std::fclose(file);
}
