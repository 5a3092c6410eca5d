// Under the protocol a line that arrives while the engine thinks ends the search: the engine moves
// at once instead of using its twenty-second allotment, and then reads the line.
#include <gtest/gtest.h>

#include <string>

#include "pipe_util.h"

namespace {

// Reads the child's output until a line starting with `prefix` is complete, or the deadline.
bool read_until_line(int fd, const std::string &prefix, std::string &seen, long deadline) {
    for (;;) {
        size_t start = 0;
        for (size_t nl; (nl = seen.find('\n', start)) != std::string::npos; start = nl + 1)
            if (seen.compare(start, prefix.size(), prefix) == 0) return true;
        const long left = deadline - test::monotonic_millis();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<size_t>(n));
    }
}

void send(int fd, const std::string &text) { ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size())); }

} // namespace

TEST(Interrupt, LineDuringTheSearchMakesTheEngineMove) {
    const std::string dir = test::make_temp_dir(); // no book here
    test::Child child = test::spawn_binary({}, dir);
    ASSERT_GE(child.pid, 0);
    // Ten minutes on each clock, sudden death: the allotment is 60000 / 30 = 2000 centiseconds.
    send(child.in, "xboard\nprotover 2\nnew\nlevel 0 10 0\npost\ntime 60000\notim 60000\ne2e4\n");
    std::string seen;
    // Thinking lines from depth 3 on show that the search runs; give it time to pass depth 4,
    // from where it looks at its input.
    ASSERT_TRUE(read_until_line(child.out, "4 ", seen, test::monotonic_millis() + 20000)) << seen;
    send(child.in, "ping 1\n");
    const long sent = test::monotonic_millis();
    ASSERT_TRUE(read_until_line(child.out, "move ", seen, sent + 15000)) << seen;
    const long waited = test::monotonic_millis() - sent;
    EXPECT_LT(waited, 1000) << "the engine went on thinking after the line arrived";
    // Then the waiting line is read and answered.
    ASSERT_TRUE(read_until_line(child.out, "pong 1", seen, test::monotonic_millis() + 5000)) << seen;
    close(child.in);
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.out);
    close(child.err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
