// Line input for the command loop and the game-end file, the input queue's lines, and the shape
// test of move text.
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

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

// ---- The queue of standard input, filled by a reader thread of its own (platform_posix.cpp,
// platform_windows.cpp). Its lines are cut as read_input_line cuts them: at the newline, without
// a carriage return right before it or before the end, at most LINE_SIZE - 1 characters kept; a
// last line without its newline counts.
namespace {

void push_line(InputQueue &q, std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<size_t>(LINE_SIZE - 1)) line.resize(LINE_SIZE - 1);
    q.lines.push_back(std::move(line));
}

} // namespace

bool queue_input(InputQueue &q, std::string &partial, const char *bytes, long n) {
    std::lock_guard<std::mutex> guard(q.lock);
    if (n > 0) {
        partial.append(bytes, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1)
            push_line(q, partial.substr(start, nl - start));
        partial.erase(0, start);
    } else {
        if (!partial.empty()) push_line(q, partial);
        q.ended = true;
    }
    q.changed.notify_all();
    return !q.ended;
}

bool next_input_line(InputQueue &q, char *buffer) {
    std::unique_lock<std::mutex> guard(q.lock);
    q.changed.wait(guard, [&q] { return !q.lines.empty() || q.ended; });
    if (q.lines.empty()) return false;
    // A NUL byte ends the line's text, as it does in the C string of read_input_line.
    std::snprintf(buffer, LINE_SIZE, "%s", q.lines.front().c_str());
    q.lines.pop_front();
    return true;
}
