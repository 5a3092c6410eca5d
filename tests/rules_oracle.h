// fairy-stockfish as an independent judge of the rules in end-to-end tests: a UCI process in the
// knightmate variant that gives the legal moves, leaf counts and the FEN of a position written
// as a FEN and the coordinate moves played from it. It uses fairy-stockfish's letters (m the
// one-step piece, k royal). It runs without MOVRA_WRAPPER: only the engine under test is wrapped.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pipe_util.h"

namespace test {

class RulesOracle {
public:
    // The program: $FAIRY_STOCKFISH, else /usr/games/fairy-stockfish; empty when neither exists.
    static std::string program() {
        const char *env = std::getenv("FAIRY_STOCKFISH");
        if (env && *env) return access(env, X_OK) == 0 ? env : "";
        return access("/usr/games/fairy-stockfish", X_OK) == 0 ? "/usr/games/fairy-stockfish" : "";
    }

    RulesOracle() = default;
    RulesOracle(const RulesOracle &) = delete;
    RulesOracle &operator=(const RulesOracle &) = delete;
    ~RulesOracle() { stop(); }

    // Starts the process and sets the variant; false (with error() saying why) when it fails.
    bool start() {
        const std::string path = program();
        if (path.empty()) return fail("fairy-stockfish is not installed");
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return fail("no pipes");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        std::string line;
        if (!send("uci") || !read_until_prefix("uciok", nullptr, line)) return fail("no uciok");
        if (!send("setoption name UCI_Variant value knightmate") || !ready()) return fail("no readyok");
        return true;
    }

    const std::string &error() const { return error_; }

    // The legal moves in coordinates (promotions end in q, r, b or m), sorted; empty on failure.
    std::vector<std::string> legal_moves(const std::string &fen, const std::vector<std::string> &moves) {
        std::vector<std::string> lines;
        if (!perft_lines(fen, moves, 1, lines)) return {};
        std::vector<std::string> out;
        for (const std::string &l : lines) {
            const size_t colon = l.find(':');
            if (colon == std::string::npos || colon < 4 || colon > 5 || l.rfind("total:", 0) == 0) continue;
            const std::string move = l.substr(0, colon);
            const bool coordinates = move[0] >= 'a' && move[0] <= 'h' && move[1] >= '1' && move[1] <= '8' &&
                                     move[2] >= 'a' && move[2] <= 'h' && move[3] >= '1' && move[3] <= '8';
            if (coordinates) out.push_back(move);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Leaf count of the legal move tree to the depth; -1 on failure.
    int64_t perft(const std::string &fen, const std::vector<std::string> &moves, int depth) {
        std::vector<std::string> lines;
        if (!perft_lines(fen, moves, depth, lines) || lines.empty()) return -1;
        return std::stoll(lines.back().substr(lines.back().find(':') + 1));
    }

    // The FEN of the position in fairy-stockfish's style (an en passant square only when the
    // capture is legal); empty on failure.
    std::string fen(const std::string &fen, const std::vector<std::string> &moves) {
        // The board display ends with lines after the FEN; "isready" marks its end.
        if (!set_position(fen, moves) || !send("d") || !send("isready")) return "";
        std::vector<std::string> lines;
        std::string line;
        if (!read_until_prefix("readyok", &lines, line)) return "";
        for (const std::string &l : lines)
            if (l.rfind("Fen: ", 0) == 0) return l.substr(5);
        return "";
    }

private:
    bool fail(const std::string &why) {
        if (error_.empty()) error_ = why;
        return false;
    }

    bool send(const std::string &line) {
        const std::string text = line + "\n";
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = write(to_, text.data() + written, text.size() - written);
            if (n <= 0) return fail("fairy-stockfish stopped reading");
            written += static_cast<size_t>(n);
        }
        return true;
    }

    bool read_line(std::string &line) {
        const long deadline = monotonic_millis() + 30000;
        for (;;) {
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            const long left = deadline - monotonic_millis();
            if (left <= 0) return fail("fairy-stockfish did not answer");
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) return fail("fairy-stockfish ended");
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

    // Reads lines until one starts with the prefix; the lines before it go to `before`.
    bool read_until_prefix(const std::string &prefix, std::vector<std::string> *before, std::string &line) {
        while (read_line(line)) {
            if (line.rfind(prefix, 0) == 0) return true;
            if (before) before->push_back(line);
        }
        return false;
    }

    bool ready() {
        std::string line;
        return send("isready") && read_until_prefix("readyok", nullptr, line);
    }

    bool set_position(const std::string &fen, const std::vector<std::string> &moves) {
        std::string text = "position fen " + fen;
        if (!moves.empty()) text += " moves";
        for (const std::string &m : moves) text += " " + m;
        return send(text);
    }

    // The per-move lines of "go perft", then the total as a last line "total:<n>".
    bool perft_lines(const std::string &fen, const std::vector<std::string> &moves, int depth,
                     std::vector<std::string> &lines) {
        if (!set_position(fen, moves) || !send("go perft " + std::to_string(depth))) return false;
        std::string total;
        if (!read_until_prefix("Nodes searched:", &lines, total)) return false;
        lines.push_back("total:" + total.substr(total.find(':') + 1));
        return true;
    }

    void stop() {
        if (pid_ <= 0) return;
        if (to_ >= 0) {
            send("quit");
            close(to_);
        }
        if (from_ >= 0) close(from_);
        int status = 0;
        const long deadline = monotonic_millis() + 2000;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (monotonic_millis() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(1000);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buffer_;
    std::string error_;
};

} // namespace test
