// Thinking output: the current best line, in the protocol's figures or in pawns at the prompt, and
// the strong profile's test for a line it has just printed.
#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/shell.h"

bool PrintedLine::repeats(const ThinkingLine &t) {
    if (any && depth == t.depth && score == t.score && moves.size() == t.line.size() &&
        std::equal(moves.begin(), moves.end(), t.line.begin(),
                   [](const Move &a, const Move &b) { return same_move(a, b); }))
        return true;
    any = true;
    depth = t.depth;
    score = t.score;
    moves = t.line;
    return false;
}

void print_thinking(const ThinkingLine &t, bool xboard_mode) {
    const int score = t.score;
    // The line is written whole, in one call: the shell's thread may print while the search's does.
    char out[LINE_SIZE * 8];
    int n = 0;
    if (xboard_mode) {
        n = std::snprintf(out, sizeof out, "%d %ld %ld %ld ", t.depth, static_cast<long>(score),
                          static_cast<long>(t.centiseconds), t.nodes);
    } else if (score < 0) {
        n = std::snprintf(out, sizeof out, "%d %1.2f  ", t.depth, score / 100.0);
    } else {
        // The extra blank lines the figures up with those that carry a minus sign.
        n = std::snprintf(out, sizeof out, "%d  %1.2f  ", t.depth, score / 100.0);
    }
    std::string line(out, static_cast<size_t>(n));
    char text[8];
    for (const Move &m : t.line) {
        move_to_coord(text, m);
        line += text;
        line += ' ';
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
}
