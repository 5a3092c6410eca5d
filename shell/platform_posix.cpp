// What the shell needs of a POSIX system: the poll of standard input, the engine's own path and
// absolute paths (standard input's reader is input_reader.cpp). The build takes these files, or
// platform_windows.cpp on Windows.
#include <poll.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "shell/shell.h"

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
