// Line input for the game-end file, the poll of standard input, and the shape test of move text.
// The queue of standard input that the command loop reads is in input_reader.cpp.
#include <poll.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>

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

// A zero-timeout poll of standard input. Standard input is unbuffered, so what poll sees is what
// the command loop will read. An input that has ended or broken counts as waiting too: the
// search then ends and the command loop reads the end of input.
int input_pending() {
    pollfd p{};
    p.fd = 0;
    p.events = POLLIN;
    const int ready = poll(&p, 1, 0);
    if (ready < 0) return errno == EINTR ? 0 : 1;
    if (ready == 0) return 0;
    return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0 ? 1 : 0;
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

// The queue's consumer: the command loop takes its lines here, whoever fills the queue.
bool next_input_line(InputQueue &q, char *buffer) {
    std::unique_lock<std::mutex> guard(q.lock);
    q.changed.wait(guard, [&q] { return !q.lines.empty() || q.ended; });
    if (q.lines.empty()) return false;
    // A NUL byte ends the line's text, as it does in the C string of read_input_line.
    std::snprintf(buffer, LINE_SIZE, "%s", q.lines.front().c_str());
    q.lines.pop_front();
    return true;
}
