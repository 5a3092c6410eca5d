// The queue of standard input, filled by a reader thread of its own (POSIX: poll and read on
// the descriptor, a pipe to wake the reader for its end). Windows has its own in
// platform_windows.cpp, the WebAssembly build its queue's filler in wasm/input_reader.cpp.
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "shell/shell.h"

namespace {

// Reads until the input ends or breaks, or the shell writes to the wake pipe; every complete
// line is queued as soon as it is read.
void read_until_end(InputQueue &q) {
    PartialLine partial;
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
