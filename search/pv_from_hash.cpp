// The lengthening of a principal variation cut short by table cutoffs.
#include "search/internal.h"

void pv_from_hash(ClassicWorker &s, int n) {
    if (n == 0) return;
    Position &pos = s.pos;
    const Move table_move = hash_table_move(*s.tt, pos);
    if (table_move.from == 0) return;
    // The generator's own move, found through its text, is the one that may be made here.
    char text[8];
    move_to_coord(text, table_move);
    MoveList one;
    one.count = 1;
    if (!parse_coord_move(pos, text, &one.moves[0])) return;
    s.pv[1][s.iteration_depth - n + 1] = one.moves[0];
    s.pv_length[1] = s.iteration_depth - n + 2;
    Undo undo;
    if (try_move(pos, one, 0, undo)) pv_from_hash(s, n - 1);
    take_back(pos, one, 0, undo);
}
