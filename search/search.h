// The search: score constants, the transposition table, the time allotment, the search state a
// caller owns, the driver with its clocks, the parallel search, root, alpha-beta and quiescence
// search, move ordering, and the interface through which the search reports and learns of waiting
// input.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/board.h"
#include "eval/nnue.h"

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

// The verdicts the root search gives (0: the game goes on).
enum : int {
    RESULT_STALEMATE = 1,
    RESULT_BLACK_MATES = 2,
    RESULT_WHITE_MATES = 3,
    RESULT_FIFTY_MOVES = 4,
    RESULT_REPETITION = 5
};

// ---- Clocks (clock.cpp). Times are centiseconds.
struct WallTime {
    long seconds;
    long millis;
};
WallTime wall_now();   // a monotonic clock: a change of the system time cannot break a search
long process_millis(); // millisecond process clock for "nps"
int centiseconds_since(WallTime start);

// ---- Transposition table (tt.cpp): a value the caller owns and searches share by reference.
// The threads of a parallel search read and write it without a lock. An entry is three 64-bit
// words, each loaded and stored whole: the data word (score, depth, bound), the move word and a
// check word that holds the key xor both of them. An entry whose words come from two different
// stores gives back a key that matches no position, so it reads as a miss.
enum : int { HASH_MISS = 0, AVOID_NULL = 1, EXACT = 2, UPPER_BOUND = 3, LOWER_BOUND = 4 };
struct HashEntry {
    std::atomic<uint64_t> check; // key ^ data ^ move
    std::atomic<uint64_t> data;  // score (bits 0-31), depth (32-39), bound (40-47)
    std::atomic<uint64_t> move;  // the seven bytes of the Move
};
static_assert(sizeof(HashEntry) == 24, "a table entry is 24 bytes");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the table's words are loaded and stored whole");
// What one entry says, as read from its words: key is the key the check word gives back.
struct HashRecord {
    HashKey key{};
    int depth = 0;
    int score = 0; // as stored: a mate score counts from the storing node
    Move move = no_move;
    int bound = 0;
};
struct TranspositionTable {
    HashEntry *entries = nullptr; // calloc'ed; null until allocated
    uint64_t mask = 0;            // size - 1: the slot of a key is key.low & mask
    uint64_t size = 0;            // number of entries, a power of two
    std::atomic<bool> written{false}; // something was stored since the allocation or the last clear
};
uint64_t hash_table_entries(int32_t size); // entries for a -hash size (half megabytes); 0 = default
bool alloc_hash_table(TranspositionTable &tt, int32_t size); // false when the memory cannot be had
void free_hash_table(TranspositionTable &tt);
void clear_hash_table(TranspositionTable &tt);
void wipe_hash_table(TranspositionTable &tt); // every entry back to zero, as allocated
int probe_hash(const TranspositionTable &tt, const Position &pos, int alpha, int beta, int depth, int *value,
               Move *hash_move);
void store_hash(TranspositionTable &tt, const Position &pos, int bound, int depth, int score, Move move);
// The move the table holds for the position, no_move when its entry belongs to another position
// or is torn. It comes from the table, not the generator: play it only after finding it among
// the position's own moves.
Move hash_table_move(const TranspositionTable &tt, const Position &pos);
HashRecord read_entry(const HashEntry &e);
void write_entry(HashEntry &e, const HashRecord &r);
inline HashEntry &hash_slot(const TranspositionTable &tt, const Position &pos) {
    return tt.entries[pos.key.low & tt.mask];
}
// A mate score is kept as a distance from the node that stores it, so that the same entry
// read at another ply gives the right distance from the root there.
inline int score_to_table(int score, int ply) {
    if (score > MATE_BOUND) return score + ply;
    if (score < -MATE_BOUND) return score - ply;
    return score;
}

inline int score_from_table(int score, int ply) {
    if (score > MATE_BOUND) return score - ply;
    if (score < -MATE_BOUND) return score + ply;
    return score;
}

// Starts loading the position's slot, so the child's probe finds it in the cache.
inline void prefetch_slot(const TranspositionTable &tt, const Position &pos) {
    __builtin_prefetch(&hash_slot(tt, pos));
}

// ---- Time allotment (allot.cpp): a pure function of the clock as the interface reported it.
struct TimeControl {
    long time_left = 0;         // engine's clock
    long opp_time = 0;          // opponent's clock
    long moves_to_tc = 30;      // moves per period; 0 = one period for the whole game
    long minutes_per_game = 10; // base time of the period, whole minutes as the level line gave them
    long base_time = 60000;     // the same base, exact for minutes:seconds levels
    long increment = 0;         // added per move
};
struct TimeAllotment {
    int time_for_move; // the plan for this move; the time check may double it once
    int time_bank;     // the bank after this allotment
};
// time_bank: what earlier moves saved under a conventional control; protocol: the interface's
// clocks are real, so the share weighs both of them.
TimeAllotment allocate_time(const TimeControl &tc, int time_bank, bool protocol);
// Under a conventional control, what a move did not use of its allotment goes to the bank.
int bank_after_move(int time_bank, int time_for_move, long increment, int elapsed);
// The most one move may take of a real clock, its one extension included: the clock less a
// margin for the interface's lag, shared over the moves left in the period under a conventional
// control (moves_left), at most half of it under an incremental or sudden-death control.
int clock_limit(const TimeControl &tc, int moves_left);

// ---- What the search needs from its caller while it runs.
struct SearchState;
struct SearchReport {
    virtual ~SearchReport() = default;
    // A new best line at the root, or a finished iteration, from the third iteration on.
    virtual void thinking(const SearchState &s, int score) = 0;
    // Read with the clock: true stops the search.
    virtual bool input_waiting() = 0;
    // An iteration of every depth was accepted, with its best move; its line is in s.pv[1].
    virtual void iteration_done(const SearchState &, Move) {}
};

// ---- The search profiles: the classic search, and the strong one (strong_*.cpp, see.cpp).
enum : int { PROFILE_CLASSIC = 0, PROFILE_STRONG = 1 };

// ---- The limits of one search.
struct SearchLimits {
    int profile = PROFILE_CLASSIC; // which search think() runs
    int depth = MAX_DEPTH; // deepest iteration
    bool timed = false;    // on the clock below; otherwise it runs to the depth
    bool protocol = false; // under the xboard protocol
    TimeControl clock;     // the clock as the interface reported it
    int time_bank = 0;     // in: the game's bank; out: what this move left in it
    int move_time = 0;     // a fixed time for this move, never more; 0: the allotment decides
    int clock_cap = 0;     // the most the real clock can pay for this move; 0: no limit
    bool until_settled = false; // stop deepening once a deeper search can show nothing new
};

// ---- The strong profile's own tables: ordering statistics kept across searches, and one frame
// per ply of the line being searched.
constexpr int STRONG_HISTORY_MAX = 16384; // bound of every history entry
struct StrongFrame {
    int static_eval;   // the node's static score, side to move's view (-MATE when in check)
    int piece;         // piece code of the move made from this ply, EMPTY for a pass or none
    int target;        // its target square (0..63)
    Move killers[2];   // quiet moves that cut off at this ply
    int null_off;      // set for a verification search: the node passes no move
};
struct StrongTables {
    int16_t history[2][64][64];                          // by side, from, target (0..63)
    int16_t continuation[PIECE_CODES][64][PIECE_CODES][64]; // by the earlier move's piece and target
    Move counter[PIECE_CODES][64];                       // the reply that refuted a piece's move to a square
    StrongFrame frames[MAX_PLY + 8];                     // by ply
    int root_side;                                       // side to move at the root
    int root_count;                                      // history_count at the root
    int contempt;                                        // draw score against the root side, centipawns
};

struct SharedSearch;

// ---- Everything one search reads and writes, owned by its caller. Two of them can search at
// once on one shared table.
struct SearchState {
    Position pos;                 // the position searched; the root is restored between iterations
    TranspositionTable *tt;       // the shared table
    SearchReport *report;         // thinking output and the input test; may be null
    long nodes = 0;               // legal moves made by the search, quiescence included
    long qnodes = 0;              // of those, the quiescence search's
    int iteration_depth = 0;      // iteration in progress, 1..MAX_DEPTH
    WallTime start{};             // when the search began
    int time_for_move = 0;        // allotment; the time check may double it once
    int may_extend_time = 0;      // the one extension of this move is still available
    int time_cap = INT32_MAX;     // the allotment and its extension never pass this
    long clock_left = 0;          // the engine's clock, for the extension's limit
    int stop = 0;                 // set by the time check; every level unwinds
    int root_score = 0;           // best root score of the iteration in progress
    int root_unfinished = 0;      // iteration stopped inside its first legal root move
    int score_dropped = 0;        // a new best root move scored SCORE_DROP below last_root_score
    int last_root_score = 0;      // root score of the last accepted iteration, kept across moves
    int verdict = 0;              // the root's game-end verdict (RESULT_*), 0 while the game goes on
    int root_moves = 0;           // legal moves at the root, as far as the iteration has counted
    int root_move_number = 0;     // the root move being searched, 1 for the first
    Move root_move = no_move;     // that move
    Move pv[MAX_PLY][MAX_PLY];    // row p: best line from the node at ply p, indexes p..
    int pv_length[MAX_PLY];       // pv_length[p] == p: empty line
    int history_scores[BOARD_SIZE][BOARD_SIZE]; // by from, target: depths at which the move raised alpha
    Move killer1[MAX_PLY];        // per ply: the cutoff move with the best score
    Move killer2[MAX_PLY];        // the one before it, or the second best
    Move killer3[MAX_PLY];        // the one pushed out of killer2
    int killer_score1[MAX_PLY];   // score with which killer1 got its place
    int killer_score2[MAX_PLY];   // score with which killer2 got its place
    int follow_pv = 0;            // this node still lies on the previous iteration's line
    // A parallel search (smp.cpp): what the threads share besides the table, and who this is.
    SharedSearch *shared = nullptr; // set for the search's duration, null when alone
    int helper = 0;               // 0: the main thread; n > 0: helper n, which stops only on shared->stop
    long nodes_reported = 0;      // a helper's nodes already added to shared->helper_nodes
    StrongTables strong;          // the strong profile's tables; the classic search leaves them alone
    // The strong profile's network (eval/nnue.h) and this thread's accumulators by ply.
    const NnueNetwork *network = nullptr; // null: the strong profile's hand-written evaluation
    NnueStack nnue;
};

// ---- Driver (driver.cpp).
// Iterative deepening of s.pos within the limits; the best move of the last accepted iteration
// (no_move when there is none), with s.verdict set. s.pos is left as found.
Move think(SearchState &s, SearchLimits &limits); // the profile's search (limits.profile)
void clear_search_tables(SearchState &s); // pv, history and killers, before every search
int elapsed_time(const SearchState &s);   // centiseconds since the search began

// ---- Parallel search (smp.cpp): lazy SMP. Every thread searches the same root with its own
// state, all on the one table; the odd helpers start one depth deeper to spread the work. The
// main thread alone reads the clock and the input and gives the move, score and verdict; when
// it is done, the helpers stop.
constexpr int MAX_THREADS = 64;
struct SharedSearch {
    std::atomic<bool> stop{false};     // the main thread has finished: every helper unwinds
    std::atomic<long> helper_nodes{0}; // nodes the helpers have counted so far
};
struct SearchThreads {
    int count = 1; // threads of a search, the main one included: 1..MAX_THREADS
    std::vector<std::unique_ptr<SearchState>> helpers; // the helpers' states, kept between searches
};
// think() on s with count - 1 helpers beside it; with one thread exactly think(). Afterwards
// s.nodes and s.qnodes hold the totals of all threads.
Move think_parallel(SearchState &s, SearchLimits &limits, SearchThreads &threads);
// The nodes of the search so far: s's own and, while s leads a parallel search, the helpers'.
long searched_nodes(const SearchState &s);
// A helper adds what it has counted since the last report to the shared totals.
void report_nodes(SearchState &helper);

// ---- Root, alpha-beta and quiescence search (root.cpp, alphabeta.cpp, quiesce.cpp).
Move search_root(SearchState &s, int depth);
int search(SearchState &s, int alpha, int beta, int depth, int null_ok);
int qsearch(SearchState &s, int alpha, int beta, int qdepth);
int repetition_draw(const Position &pos);

// The node at ply raised alpha with m: its line becomes m followed by the child's line.
inline void update_pv(SearchState &s, const Move &m) {
    const int ply = s.pos.ply;
    Move *row = s.pv[ply];
    const Move *child = s.pv[ply + 1];
    row[ply] = m;
    const int end = s.pv_length[ply + 1];
    for (int j = ply + 1; j < end; j++) row[j] = child[j];
    s.pv_length[ply] = end;
}

// ---- Move ordering (ordering.cpp).
void order_moves(SearchState &s, const MoveList &list, int *scores, Move hash_move);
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
void record_killer(SearchState &s, int at_ply, Move move, int score);

// ---- The line beyond the search's own (thinking.cpp).
// Follows the table's moves from s.pos while they are legal, writing them into the root's line
// from index iteration_depth - n + 1 on; every position walked through is taken back.
void pv_from_hash(SearchState &s, int n);

// ---- The strong profile.
// Iterative deepening with aspiration windows, its own time management and repetition rules;
// the same contract as think(). think() hands over to it when limits.profile is PROFILE_STRONG.
Move think_strong(SearchState &s, SearchLimits &limits);
void clear_strong_tables(SearchState &s); // history, counter moves, continuation history
// Static exchange evaluation (see.cpp): material the side to move wins by m and the best sequence
// of recaptures on its target square (negative: it loses material); m need not be a capture.
int see(const Position &pos, const Move &m);
// The strong profile's time plan (strong_time.cpp): soft is the time a move should take, hard the
// most it may take. moves_made is the number of moves the engine has made in this game.
struct StrongTimePlan {
    int soft;
    int hard;
};
StrongTimePlan strong_time_plan(const TimeControl &tc, int moves_made, bool protocol);

// ---- Time checks (timecheck.cpp).
void check_time(SearchState &s); // sets s.stop when the time is up or input waits
