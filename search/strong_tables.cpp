// The strong profile's use of the endgame tables. In the tree, a position they hold gets its
// exact mate distance as its score (or the draw score), unless the mate lies beyond what the
// fifty-move rule leaves: then the search goes on as without tables. At the root, only the moves
// that keep the table's value (win, draw or loss) stay in the list; their scores, exact from the
// tables one ply down, make the search choose the fastest mate or the slowest loss among them.
#include "search/strong.h"

namespace strong {

namespace {

int score_of(const TableValue &v, int ply) {
    if (v.wdl > 0) return MATE - ply - v.plies;
    if (v.wdl < 0) return ply + v.plies - MATE;
    return 0;
}

} // namespace

bool probe_node(StrongWorker &s, int &score) {
    if (!s.endgame || s.endgame->max_men == 0) return false;
    TableValue v;
    if (!probe_tables(*s.endgame, s.pos, v)) return false;
    if (v.wdl != 0 && s.pos.fifty + v.plies > FIFTY_LIMIT) return false;
    s.table_hits++;
    score = v.wdl == 0 ? draw_score(s) : score_of(v, s.pos.ply);
    return true;
}

void keep_table_moves(StrongWorker &s, RootMoves &rm) {
    if (!s.endgame || s.endgame->max_men == 0 || rm.count < 2) return;
    Position &pos = s.pos;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int wdl[MAX_MOVES];
    int best = -1;
    for (int n = 0; n < rm.count; n++) {
        int i = 0;
        while (i < list.count && !same_move(list.moves[i], rm.moves[n].move)) i++;
        TableValue v;
        if (i == list.count || !probe_move(*s.endgame, pos, list, i, v)) return;
        if (v.wdl != 0 && pos.fifty + v.plies > FIFTY_LIMIT) return;
        wdl[n] = v.wdl;
        best = std::max(best, v.wdl);
    }
    s.table_hits += rm.count;
    int kept = 0;
    for (int n = 0; n < rm.count; n++)
        if (wdl[n] == best) rm.moves[kept++] = rm.moves[n];
    rm.count = kept;
}

} // namespace strong
