// Line input for the game-end file, the shape test of move text, and the queue of input's lines:
// how bytes are cut into them, whichever reader fills the queue (input_reader.cpp or
// platform_windows.cpp for standard input, wasm/input_reader.cpp in a page), and how the
// command loop takes them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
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
    for (; *text; text++) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

int is_move_text(const char *line) {
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return letter(line[0]) && digit(line[1]) && letter(line[2]) && digit(line[3]);
}

// Lines are cut as read_input_line cuts them: at the newline, without a carriage return right
// before it or before the end; a last line without its newline counts. A line longer than
// LINE_SIZE - 1 characters is not cut but refused whole: it is queued as its first LINE_SIZE
// characters, a length no line read has, and next_input_line hands it on marked, for the
// command loop to refuse.
namespace {

// Enough to tell a line of LINE_SIZE - 1 characters and its carriage return from a longer one.
constexpr size_t KEPT = LINE_SIZE + 1;

void push_line(InputQueue &q, PartialLine &partial) {
    std::string &line = partial.text;
    if (!partial.dropped && !line.empty() && line.back() == '\r') line.pop_back();
    if (partial.dropped || line.size() > static_cast<size_t>(LINE_SIZE - 1)) line.resize(LINE_SIZE);
    q.lines.push_back(std::move(line));
    partial = PartialLine{};
}

} // namespace

// Each byte is looked at once, so a line of any length costs time in proportion to it, and only
// its first KEPT characters are held.
void take_input_bytes(InputQueue &q, PartialLine &partial, const char *bytes, size_t n) {
    while (n > 0) {
        const char *nl = static_cast<const char *>(std::memchr(bytes, '\n', n));
        const size_t piece = nl ? static_cast<size_t>(nl - bytes) : n;
        const size_t room = KEPT - std::min(KEPT, partial.text.size());
        partial.text.append(bytes, std::min(piece, room));
        if (piece > room) partial.dropped = true;
        if (!nl) return;
        push_line(q, partial);
        bytes += piece + 1;
        n -= piece + 1;
    }
}

void end_input(InputQueue &q, PartialLine &partial) {
    if (!partial.text.empty() || partial.dropped) push_line(q, partial);
    q.ended = true;
}

bool queue_input(InputQueue &q, PartialLine &partial, const char *bytes, long n) {
    std::lock_guard<std::mutex> guard(q.lock);
    if (n > 0) take_input_bytes(q, partial, bytes, static_cast<size_t>(n));
    else end_input(q, partial);
    q.changed.notify_all();
    return !q.ended;
}

bool is_overlong_line(const std::string &line) { return line.size() >= static_cast<size_t>(LINE_SIZE); }

// The queue's consumer: the command loop takes its lines here, whoever fills the queue.
bool next_input_line(InputQueue &q, char *buffer, bool *overlong) {
    std::unique_lock<std::mutex> guard(q.lock);
    q.changed.wait(guard, [&q] { return !q.lines.empty() || q.ended; });
    if (q.lines.empty()) return false;
    *overlong = is_overlong_line(q.lines.front());
    // A NUL byte ends the line's text, as it does in the C string of read_input_line.
    std::snprintf(buffer, LINE_SIZE, "%s", q.lines.front().c_str());
    q.lines.pop_front();
    return true;
}
