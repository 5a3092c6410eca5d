// A movra process held open over pipes, for sessions that must be steered while they run: write
// some lines, wait for an answer, close standard input at a chosen moment, time the exit. It
// honours MOVRA_WRAPPER as run_binary does.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pipe_util.h"

namespace test {

struct LiveEngine {
    pid_t pid = -1;
    int to_engine = -1;   // its standard input; -1 once closed
    int from_engine = -1; // its standard output (standard error goes to the same pipe)
    std::string out;      // everything read so far
};

// Limits of the tests stretch by this: under a wrapper such as valgrind everything takes longer,
// the sanitizer and debug builds (an invariant check after every move) search about ten times
// slower than the release build, and so does the ThreadSanitizer build.
inline int time_scale() {
    int scale = wrapper_words().empty() ? 1 : 20;
#ifdef MOVRA_CHECKS
    scale *= 5;
#endif
#ifdef MOVRA_TSAN
    scale *= 10; // ThreadSanitizer slows the search about as much
#endif
    return scale;
}

inline LiveEngine start_engine(const std::vector<std::string> &args, const std::string &dir) {
    const Child child = spawn_binary(args, dir, MOVRA_BINARY, true);
    LiveEngine e;
    e.pid = child.pid;
    e.to_engine = child.in;
    e.from_engine = child.out;
    return e;
}

inline bool send(LiveEngine &e, const std::string &text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(e.to_engine, text.data() + written, text.size() - written);
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Reads what the engine has printed by the deadline; false once its output has ended (or the
// deadline has passed).
inline bool read_more(LiveEngine &e, long deadline) {
    const long left = deadline - monotonic_millis();
    if (left <= 0 || e.from_engine < 0) return false;
    pollfd p{e.from_engine, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(e.from_engine, buf, sizeof buf);
    if (n <= 0) {
        close(e.from_engine);
        e.from_engine = -1;
        return false;
    }
    e.out.append(buf, static_cast<size_t>(n));
    return true;
}

// Reads until the output holds the text, the output ends or the time is up; true when found.
inline bool read_until(LiveEngine &e, const std::string &text, int timeout_ms) {
    const long deadline = monotonic_millis() + timeout_ms;
    while (e.out.find(text) == std::string::npos)
        if (!read_more(e, deadline)) return e.out.find(text) != std::string::npos;
    return true;
}

inline void close_input(LiveEngine &e) {
    if (e.to_engine >= 0) close(e.to_engine);
    e.to_engine = -1;
}

// Reads the rest of the output and waits for the exit; the exit code, or -1 when the process
// had to be killed at the time limit or ended by a signal.
inline int wait_exit(LiveEngine &e, int timeout_ms) {
    const long read_deadline = monotonic_millis() + timeout_ms;
    while (read_more(e, read_deadline)) {
    }
    close_input(e);
    if (e.from_engine >= 0) close(e.from_engine);
    e.from_engine = -1;
    int status = 0;
    const long deadline = monotonic_millis() + timeout_ms;
    while (waitpid(e.pid, &status, WNOHANG) == 0) {
        if (monotonic_millis() > deadline) {
            kill(e.pid, SIGKILL);
            waitpid(e.pid, &status, 0);
            return -1;
        }
        usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace test
