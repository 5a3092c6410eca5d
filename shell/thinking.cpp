// Thinking output: the current best line, in the protocol's figures or in pawns at the prompt, and
// the strong profile's test for a line it has just printed.
#include <cstdio>
#include <string>

#include "shell/shell.h"

bool PrintedLine::repeats(const SearchState &s, int line_score) {
    const int length = s.pv_length[1] > 1 ? s.pv_length[1] - 1 : 0;
    bool same = start.seconds == s.start.seconds && start.millis == s.start.millis && depth == s.iteration_depth &&
                score == line_score && static_cast<int>(moves.size()) == length;
    for (int i = 0; same && i < length; i++) same = same_move(moves[i], s.pv[1][i + 1]);
    if (same) return true;
    start = s.start;
    depth = s.iteration_depth;
    score = line_score;
    moves.assign(s.pv[1] + 1, s.pv[1] + 1 + length);
    return false;
}

void print_thinking(const SearchState &s, int xboard_mode, int score) {
    // The line is written whole, in one call: the shell's thread may print while the search's does.
    char out[LINE_SIZE * 8];
    int n = 0;
    if (xboard_mode) {
        n = std::snprintf(out, sizeof out, "%d %ld %ld %ld ", s.iteration_depth, static_cast<long>(score),
                          static_cast<long>(elapsed_time(s)), searched_nodes(s));
    } else if (score < 0) {
        n = std::snprintf(out, sizeof out, "%d %1.2f  ", s.iteration_depth, score / 100.0);
    } else {
        // The extra blank lines the figures up with those that carry a minus sign.
        n = std::snprintf(out, sizeof out, "%d  %1.2f  ", s.iteration_depth, score / 100.0);
    }
    std::string line(out, static_cast<size_t>(n));
    char text[8];
    for (int i = 1; i < s.pv_length[1]; i++) {
        move_to_coord(text, s.pv[1][i]);
        line += text;
        line += ' ';
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
}
