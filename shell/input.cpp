// Line input for the command loop and the game-end file, and the shape test of move text.
#include <cctype>
#include <cstdio>

#include "shell/shell.h"

int read_input_line(char *buffer, std::FILE *stream) {
    int length = 0;
    int c = std::getc(stream);
    if (c == EOF) {
        buffer[0] = '\0';
        return 0;
    }
    for (; c != EOF && c != '\n'; c = std::getc(stream)) {
        if (c == '\r') {
            // A carriage return before the newline (or the end) belongs to the line end.
            const int next = std::getc(stream);
            if (next == '\n' || next == EOF) break;
            std::ungetc(next, stream);
        }
        if (length < LINE_SIZE - 1) buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return 1;
}

void lower_in_place(char *text) {
    for (; *text; text++)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

int is_move_text(const char *line) {
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return letter(line[0]) && digit(line[1]) && letter(line[2]) && digit(line[3]);
}
