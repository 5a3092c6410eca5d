// The game-end announcements: each usable line of gameend.txt goes to the server as "tellics".
#include <cstdio>
#include <sys/stat.h>

#include "shell/shell.h"

namespace {

constexpr const char *GAME_END_FILE = "gameend.txt";

// A directory opens for reading on some systems but holds no lines; treat it as missing.
std::FILE *open_game_end_file() {
    std::FILE *file = std::fopen(GAME_END_FILE, "r");
    if (!file) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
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
