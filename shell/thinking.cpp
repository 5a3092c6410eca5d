// Thinking output: the current best line, in the protocol's figures or in pawns at the prompt.
#include <cstdio>

#include "shell/shell.h"

void print_thinking(const SearchState &s, int xboard_mode, int score) {
    if (xboard_mode) {
        std::printf("%d %ld %ld %ld ", s.iteration_depth, static_cast<long>(score), static_cast<long>(elapsed_time(s)),
                    searched_nodes(s));
    } else if (score < 0) {
        std::printf("%d %1.2f  ", s.iteration_depth, score / 100.0);
    } else {
        // The extra blank lines the figures up with those that carry a minus sign.
        std::printf("%d  %1.2f  ", s.iteration_depth, score / 100.0);
    }
    char text[8];
    for (int i = 1; i < s.pv_length[1]; i++) {
        move_to_coord(text, s.pv[1][i]);
        std::printf("%s ", text);
    }
    std::printf("\n");
}
