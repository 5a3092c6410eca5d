// The search: score constants, the driver and its clocks, root, alpha-beta and quiescence
// search, move ordering, the transposition table, thinking output and the time checks.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"

// ---- Scores, from the side to move's view.
constexpr int MATE = 1000000;        // window bound and base of mate scores
constexpr int MATE_BOUND = 999900;   // magnitudes above this are mate scores
constexpr int MATE_THREAT = -999700; // a null-move score below this extends the node
constexpr int MAX_DEPTH = 30;        // deepest iteration
constexpr int QSEARCH_DEPTH = 30;    // plies of captures below the horizon

// The last ply at which a search node may still hand its horizon to the quiescence search
// without running past the ply-indexed tables; a node there returns its static score.
constexpr int LAST_SEARCH_PLY = MAX_PLY - QSEARCH_DEPTH - 1;
constexpr int CHECK_EXTENSION_PLIES = 31; // checks extend only below this ply
constexpr int CLOCK_CHECK_NODES = 4096;   // the clock and the input are read every this many nodes
constexpr int SCORE_DROP = 40;            // a root score this far below the last one earns more time
constexpr int FIFTY_LIMIT = 100;          // plies without capture or pawn move beyond which it is a draw

// The game_result codes the root search sets (0: the game goes on).
enum : int {
    RESULT_STALEMATE = 1,
    RESULT_BLACK_MATES = 2,
    RESULT_WHITE_MATES = 3,
    RESULT_FIFTY_MOVES = 4,
    RESULT_REPETITION = 5
};

// ---- Clocks (driver.cpp). Times are centiseconds.
struct WallTime {
    long seconds;
    long millis;
};
WallTime wall_now();   // a monotonic clock: a change of the system time cannot break a search
long process_millis(); // millisecond process clock for "nps"
extern WallTime search_start;
int elapsed_time(); // centiseconds since search_start

// ---- Driver state (driver.cpp).
extern long nodes;            // legal moves made by the search, quiescence included
extern long qnodes;           // of those, the quiescence search's
extern int iteration_depth;   // iteration in progress, 1..30
extern int time_for_move;     // allotment; the time check may double it once
extern int time_bank;         // time saved under a conventional control
extern int may_extend_time;   // the one extension of this move is still available
extern int last_root_score;   // root score of the last accepted iteration

Move think();
void allocate_time();        // time_for_move (and time_bank) from the clock values
void clear_search_tables();  // pv, history and killers, before every search

// ---- Root state (root.cpp).
extern int root_score;        // best root score of the iteration in progress
extern int root_unfinished;   // iteration stopped inside its first legal root move
extern int score_dropped;     // a new best root move scored 40 below last_root_score
extern int root_piece_count;  // piece_count at the root
Move search_root(int depth);

// ---- Alpha-beta and quiescence search (alphabeta.cpp, quiesce.cpp).
int search(int alpha, int beta, int depth, int null_ok);
int qsearch(int alpha, int beta, int qdepth);
int repetition_draw();

// ---- Principal variation (alphabeta.cpp).
extern Move pv[MAX_PLY][MAX_PLY]; // row p: best line from the node at ply p, indexes p..
extern int pv_length[MAX_PLY];    // pv_length[p] == p: empty line

// The node at ply raised alpha with m: its line becomes m followed by the child's line.
inline void update_pv(const Move &m) {
    Move *row = pv[ply];
    const Move *child = pv[ply + 1];
    row[ply] = m;
    const int end = pv_length[ply + 1];
    for (int j = ply + 1; j < end; j++) row[j] = child[j];
    pv_length[ply] = end;
}

// ---- Move ordering (ordering.cpp).
extern int history_scores[BOARD_SIZE][BOARD_SIZE];
extern Move killer1[MAX_PLY], killer2[MAX_PLY], killer3[MAX_PLY];
extern int killer_score1[MAX_PLY], killer_score2[MAX_PLY];
extern int follow_pv;
void order_moves(const MoveList &list, int *scores, Move hash_move);
int pick_move(int *scores, int count); // -1 when none is left

// A node's moves in picking order. The first few come from pick_move's scan, which suits the
// nodes that cut off at once; a node that goes on gets the rest from one stable sort, which
// hands them out in exactly the order further scans would.
struct MovePicker {
    int *scores;
    int count;
    int picked;                   // moves handed out by scans
    int sorted;                   // entries of order in use
    int next;                     // next entry of order to hand out
    uint8_t order[MAX_MOVES];     // the remaining moves, best first, earlier first among equals
};
inline void start_picking(MovePicker &picker, int *scores, int count) {
    picker.scores = scores; // order is written before it is read: no need to clear it
    picker.count = count;
    picker.picked = 0;
    picker.sorted = -1;
    picker.next = 0;
}
int next_move(MovePicker &picker); // -1 when none is left
void record_killer(int at_ply, Move move, int score);

// ---- Transposition table (tt.cpp).
enum : int { HASH_MISS = 0, AVOID_NULL = 1, EXACT = 2, UPPER_BOUND = 3, LOWER_BOUND = 4 };
struct HashEntry {
    uint32_t key_low;
    uint32_t key_high;
    uint8_t depth;
    int32_t score;
    Move move;
    uint8_t bound;
};
static_assert(sizeof(HashEntry) == 24, "a table entry is 24 bytes");
extern HashEntry *hash_table;
extern uint64_t hash_mask;
extern uint64_t hash_entries;
void alloc_hash_table();
uint64_t hash_table_entries(int32_t size); // entries for a -hash size (half megabytes)
void free_hash_table();
void clear_hash_table();
int probe_hash(int alpha, int beta, int depth, int *value, Move *hash_move);
void store_hash(int bound, int depth, int score, Move move);
inline HashEntry &hash_slot() { return hash_table[pos.key.low & hash_mask]; }
// Starts loading the current position's slot, so the child's probe finds it in the cache.
inline void prefetch_slot() { __builtin_prefetch(&hash_slot()); }

// ---- Thinking output (thinking.cpp).
void print_thinking(int score);
void pv_from_hash(int n);

// ---- Time checks (timecheck.cpp).
extern int stop_search; // set by the time check; every level unwinds
void check_time();
int input_pending();
