// The strong profile's parts, shared by its files only: the node search, the quiescence search,
// the root with its ordered move list, the evaluation it uses and its draw rules.
#pragma once

#include "search/search.h"

namespace strong {

constexpr int INF = MATE;
constexpr int CHECK_NODES = 2048; // the clock and the input are read every this many nodes

struct RootMove {
    Move move;
    int score;      // last iteration's score, -INF when not searched to the end
    long nodes;     // nodes spent below it in the last iteration
};
struct RootMoves {
    RootMove moves[MAX_MOVES];
    int count = 0;
};

// Square index 0..63 of a board square, for the statistics tables.
inline int sq64(int sq) { return (rank_of(sq) - 1) * 8 + file_of(sq); }

using ::same_move; // the board's own comparison

int evaluate(SearchState &s); // the network where s.network is set
int draw_score(const SearchState &s);
// 1: the position repeats one on the search line or a game position seen twice; 0 otherwise.
int repetition(const SearchState &s);
// The reversible plies behind the node reach into the game before the root: a table score
// computed on another path may miss a repetition, so the node takes none.
bool history_in_reach(const SearchState &s);

int search(SearchState &s, int alpha, int beta, int depth, bool cut_node);
int qsearch(SearchState &s, int alpha, int beta);
// One iteration over the root moves within the window; they come back sorted, best first.
int root(SearchState &s, RootMoves &rm, int alpha, int beta, int depth);
void check_clock(SearchState &s);

} // namespace strong
