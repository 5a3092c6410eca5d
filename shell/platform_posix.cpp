// What the shell needs of a POSIX system: standard input read by a thread that a pipe wakes,
// the poll of standard input, the engine's own path and absolute paths. The build takes this
// file, or platform_windows.cpp on Windows.
#include <poll.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "shell/shell.h"

namespace {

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
        if (!queue_input(q, partial, buf, static_cast<long>(n))) return;
    }
}

} // namespace

void prepare_streams() {}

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

std::string executable_path() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    buffer[n] = '\0';
    return buffer;
}

std::string absolute_path(const std::string &path) {
    char *full = realpath(path.c_str(), nullptr);
    const std::string out = full ? full : path;
    std::free(full);
    return out;
}
