// Line input for the command loop and the game-end file, the poll of standard input, and the
// shape test of move text.
#include <poll.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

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

// ---- The queue of standard input, filled by a reader thread of its own. Its lines are cut as
// read_input_line cuts them: at the newline, without a carriage return right before it or
// before the end, at most LINE_SIZE - 1 characters kept; a last line without its newline counts.
namespace {

void push_line(InputQueue &q, std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<size_t>(LINE_SIZE - 1)) line.resize(LINE_SIZE - 1);
    q.lines.push_back(std::move(line));
}

// Reads until the input ends or breaks, or the shell writes to the wake pipe; every complete
// line is queued as soon as it is read.
void read_until_end(InputQueue &q) {
    std::string partial;
    char buf[4096];
    for (;;) {
        pollfd fds[2] = {{q.fd, POLLIN, 0}, {q.wake[0], POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0 && fds[1].revents != 0) return; // the shell is done: the rest stays unread
        ssize_t n = -1;
        if (ready > 0) n = read(q.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        std::lock_guard<std::mutex> guard(q.lock);
        if (n > 0) {
            partial.append(buf, static_cast<size_t>(n));
            size_t start = 0;
            for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1)
                push_line(q, partial.substr(start, nl - start));
            partial.erase(0, start);
        } else {
            if (!partial.empty()) push_line(q, partial);
            q.ended = true;
        }
        q.changed.notify_all();
        if (q.ended) return;
    }
}

} // namespace

bool start_input_reader(InputQueue &q) {
    if (q.reader.joinable()) return true;
    if (pipe(q.wake) != 0) return false;
    try {
        q.reader = std::thread(read_until_end, std::ref(q));
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void stop_input_reader(InputQueue &q) {
    if (!q.reader.joinable()) return;
    const char byte = 0;
    while (write(q.wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    q.reader.join();
    close(q.wake[0]);
    close(q.wake[1]);
    q.wake[0] = q.wake[1] = -1;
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
