// The strong profile's parts, shared by its files only: the root list, the move picker's scores,
// the statistics tables' updates, the draw rules, the node and quiescence searches, the root and
// the clock. The numbers of the pruning and reduction rules are in strong_rules.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>

#include "search/internal.h"

namespace strong {

constexpr int INF = MATE;
constexpr int CHECK_NODES = 2048; // the clock and the control are read every this many nodes
// The last ply at which a node still searches; below it the captures of the quiescence search
// (at most one a piece, with the evasions between them) stay inside STRONG_MAX_PLY.
constexpr int STRONG_LAST_PLY = STRONG_MAX_PLY - 72;

struct RootMove {
    Move move;
    int score;  // last iteration's score, -INF when not searched to the end
    long nodes; // nodes spent below it in the last iteration
};
struct RootMoves {
    RootMove moves[MAX_MOVES];
    int count = 0;
};

// Square index 0..63 of a board square, for the statistics tables.
inline int sq64(int sq) { return (rank_of(sq) - 1) * 8 + file_of(sq); }

using ::same_move; // the board's own comparison

// ---- The move picker (strong_picker.cpp): scores from first to last.
constexpr std::array<int, PIECE_CODES> value = {0, 100, 100, 310, 310, 0, 0, 500, 500, 900, 900, 325, 325, 0};
constexpr int TT_SCORE = 1 << 30;
constexpr int GOOD_CAPTURE = 1 << 28;
constexpr int KILLER_SCORE = 1 << 27;
constexpr int COUNTER_SCORE = (1 << 27) - 1;
constexpr int BAD_CAPTURE = -(1 << 28);
// The node's moves: the table's move, captures that win or hold material, the killers, the
// counter move, the quiet moves by their history, captures that lose material.
void score_moves(const StrongWorker &s, const MoveList &list, int *scores, Move tt_move);
// Captures and promotions by victim and attacker, for the quiescence search.
void score_captures(const Position &pos, const MoveList &list, int *scores);
// Moves the best-scored of the moves from n on to place n, with its score.
inline void bring_best_forward(MoveList &list, int *scores, int n) {
    int bi = n;
    for (int j = n + 1; j < list.count; j++)
        if (scores[j] > scores[bi]) bi = j;
    std::swap(scores[n], scores[bi]);
    std::swap(list.moves[n], list.moves[bi]);
}

// ---- The statistics tables (strong_history.cpp).
// A quiet move's history: its own and the continuation of the two moves before it.
inline int quiet_score(const StrongWorker &s, int piece, const Move &m) {
    const StrongTables &t = s.tables;
    const int ply = s.pos.ply;
    const int to = sq64(m.target);
    int v = t.history[s.pos.side][sq64(m.from)][to];
    const StrongFrame &f1 = t.frames[ply - 1];
    if (f1.piece != EMPTY) v += t.continuation[f1.piece][f1.target][piece][to];
    if (ply >= 2) {
        const StrongFrame &f2 = t.frames[ply - 2];
        if (f2.piece != EMPTY) v += t.continuation[f2.piece][f2.target][piece][to];
    }
    return v;
}
// A quiet move cut off at the node after the quiet moves tried before it: they lose, it gains,
// and it becomes the node's killer and the counter of the move before.
void record_quiet_cutoff(StrongWorker &s, int depth, const Move &best, const Move *quiets, const int *pieces,
                         int tried);
// A capture's own history, by the piece that moves, its target and the piece it takes.
inline int capture_score(const StrongWorker &s, int piece, const Move &m) {
    return s.tables.capture[piece][sq64(m.target)][m.captured];
}
// A cutoff's captures: the best one, if it is a capture, gains; the others tried lose.
void record_capture_cutoff(StrongWorker &s, int depth, const Move &best, const Move *captures,
                           const int *pieces, int tried);
// At the start of a search: the history fades, the frames are cleared.
void fade_history(StrongWorker &s);

// ---- The score (strong_eval.cpp): the network where s.network is set.
int evaluate(StrongWorker &s);
// ---- Its correction (strong_correction.cpp), by the pawns and the material of the position.
struct CorrectionKeys {
    int pawn, material; // indexes into the correction tables
};
CorrectionKeys correction_keys(const Position &pos);
int corrected(const StrongWorker &s, const CorrectionKeys &k, int raw); // raw plus the correction
// After a node's search: its best score against its raw static score, weighted by its depth.
void update_correction(StrongWorker &s, const CorrectionKeys &k, int depth, int raw, int best);

// ---- Draws (strong_draws.cpp).
int draw_score(const StrongWorker &s);
// 1: the position repeats one on the search line or a game position seen twice; 0 otherwise.
int repetition(const StrongWorker &s);
// The reversible plies behind the node reach into the game before the root: a table score
// computed on another path may miss a repetition, so the node takes none.
bool history_in_reach(const StrongWorker &s);
// Always replaces another position's entry; keeps a deeper one of the same position unless the
// new one is exact.
void store(TranspositionTable &tt, const Position &pos, int bound, int depth, int score, Move move);

// ---- The searches.
int search(StrongWorker &s, int alpha, int beta, int depth, bool cut_node); // strong_search.cpp
int qsearch(StrongWorker &s, int alpha, int beta);                          // strong_qsearch.cpp
// The legal root moves, the table's move first, then captures by value (strong_root.cpp).
void collect_root_moves(StrongWorker &s, RootMoves &rm);
// One iteration over the root moves within the window; they come back sorted, best first.
int root(StrongWorker &s, RootMoves &rm, int alpha, int beta, int depth);

// ---- The endgame tables (strong_tables.cpp).
// A node within the tables: its exact score, where the fifty-move rule cannot spoil it.
bool probe_node(StrongWorker &s, int &score);
// A root within the tables keeps only the moves that keep its value: win, draw or loss.
void keep_table_moves(StrongWorker &s, RootMoves &rm);

// ---- The clock (strong_time.cpp).
void check_clock(StrongWorker &s);
// After an iteration: whether the next one would not end within the soft limit, stretched by
// the instability of the best move and a fall of the score, and (time_nodes) by the share of the
// iteration's nodes spent below the best move.
bool iteration_ends_search(const StrongWorker &s, double instability, double best_share, int root_moves,
                           int depth);

} // namespace strong
