// Drives the movra binary over pipes: writes the input, closes it, and collects standard output,
// standard error and the exit code, with a time limit. MOVRA_WRAPPER, when set, is a command
// line put before the binary (e.g. "valgrind -q --error-exitcode=99 --leak-check=full").
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace test {

struct RunResult {
    std::string out;
    std::string err;
    int exit_code = -1; // -1 when killed for the time limit or by a signal
};

inline long monotonic_millis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// The words of MOVRA_WRAPPER, split at blanks; none when it is unset or empty.
inline std::vector<std::string> wrapper_words() {
    std::vector<std::string> words;
    const char *wrapper = std::getenv("MOVRA_WRAPPER");
    std::string word;
    for (const char *c = wrapper ? wrapper : ""; *c; c++) {
        if (*c != ' ') {
            word += *c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The argument vector of the child: the wrapper's words, the binary, the arguments.
inline std::vector<std::string> child_command(const std::string &binary,
                                              const std::vector<std::string> &args) {
    std::vector<std::string> command = wrapper_words();
    command.push_back(binary);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// A running binary and our ends of its three pipes.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

// Starts the binary (behind MOVRA_WRAPPER, if set) with the arguments in the directory dir
// (unchanged when empty); pid is -1 when the pipes could not be made. With merge_errors its
// standard error goes to the standard output pipe and err stays -1.
inline Child spawn_binary(const std::vector<std::string> &args, const std::string &dir = "",
                          const std::string &binary = MOVRA_BINARY, bool merge_errors = false) {
    std::signal(SIGPIPE, SIG_IGN); // the child may end before it has read all the input
    const std::vector<std::string> command = child_command(binary, args);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(merge_errors ? out[1] : err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char *> argv;
        for (const std::string &a : command) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (merge_errors) {
        close(err[0]);
        return {pid, in[1], out[0], -1};
    }
    return {pid, in[1], out[0], err[0]};
}

// Starts the binary with the arguments in the directory dir (unchanged when empty).
inline RunResult run_binary(const std::vector<std::string> &args, const std::string &input,
                            const std::string &dir = "", int timeout_ms = 60000,
                            const std::string &binary = MOVRA_BINARY) {
    const Child child = spawn_binary(args, dir, binary);
    if (child.pid < 0) return {};
    const pid_t pid = child.pid;
    RunResult result;
    size_t written = 0;
    int to_child = child.in;
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    }
    const long deadline = monotonic_millis() + timeout_ms;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        const long left = deadline - monotonic_millis();
        if (left <= 0) break;
        pollfd fds[3] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}, {to_child, POLLOUT, 0}};
        fds[0].fd = out_open ? child.out : -1;
        fds[1].fd = err_open ? child.err : -1;
        if (poll(fds, 3, static_cast<int>(left)) < 0) continue;
        char buf[4096];
        for (int k = 0; k < 2; k++) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n > 0) (k == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            else (k == 0 ? out_open : err_open) = false;
        }
        if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(to_child, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    if (to_child >= 0) close(to_child);
    close(child.out);
    close(child.err);
    int status = 0;
    if (out_open || err_open) kill(pid, SIGKILL); // over the time limit
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A fresh empty directory under the system's temporary directory.
inline std::string make_temp_dir() {
    const char *base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/movra_test_XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

} // namespace test
