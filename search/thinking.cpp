// Thinking output: the current best line, in the protocol's figures or in pawns at the prompt,
// and the lengthening of a line cut short by table cutoffs.
#include <cstdio>

#include "search/search.h"
#include "shell/shell.h"

void print_thinking(int score) {
    if (xboard_mode) {
        std::printf("%d %ld %ld %ld ", iteration_depth, static_cast<long>(score), static_cast<long>(elapsed_time()),
                    nodes);
    } else if (score < 0) {
        std::printf("%d %1.2f  ", iteration_depth, score / 100.0);
    } else {
        // The extra blank lines the figures up with those that carry a minus sign.
        std::printf("%d  %1.2f  ", iteration_depth, score / 100.0);
    }
    char text[8];
    for (int i = 1; i < pv_length[1]; i++) {
        move_to_coord(text, pv[1][i]);
        std::printf("%s ", text);
    }
    std::printf("\n");
}

// Follows the table's moves from the current position while they are legal, writing them into
// the root's line from index iteration_depth - n + 1 on; every position walked through is taken
// back.
void pv_from_hash(int n) {
    if (n == 0) return;
    const HashEntry &e = hash_slot();
    if (e.key_low != pos.key.low || e.key_high != pos.key.high) return;
    // The generator's own move, found through its text, is the one that may be made here.
    char text[8];
    move_to_coord(text, e.move);
    MoveList one;
    one.count = 1;
    if (!parse_coord_move(text, &one.moves[0])) return;
    pv[1][iteration_depth - n + 1] = one.moves[0];
    pv_length[1] = iteration_depth - n + 2;
    const HashKey saved_key = pos.key;
    const int saved_ep = pos.ep_square;
    make_move(one, 0);
    ply++;
    if (check_legal(one, 0)) pv_from_hash(n - 1);
    ply--;
    unmake_move(one, 0);
    pos.ep_square = saved_ep;
    pos.key = saved_key;
}
