// What the search offers its callers: score and verdict constants, the clock, the transposition
// table a caller owns, the time control, the limits of a search and the control and report
// through which a caller follows and steers it from another thread, the search state a caller
// owns, and the parallel search that runs a profile on every thread. The parts the search's own
// files share are in search/internal.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "board/board.h"
#include "search/tunables.h"
#include "eval/nnue.h"
#include "egtb/egtb.h"

// ---- Scores, from the side to move's view.
constexpr int MATE = 1000000;        // window bound and base of mate scores
constexpr int MATE_BOUND = 999900;   // magnitudes above this are mate scores
constexpr int MATE_THREAT = -999700; // a null-move score below this extends the node
constexpr int MAX_DEPTH = 30;        // deepest iteration
constexpr int QSEARCH_DEPTH = 30;    // plies of captures below the horizon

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
// ---- Time allotment (allot.cpp): a pure function of the clock as the interface reported it.
struct TimeControl {
    long time_left = 0;         // engine's clock
    long opp_time = 0;          // opponent's clock
    long moves_to_tc = 30;      // moves per period; 0 = one period for the whole game
    long minutes_per_game = 10; // base time of the period, whole minutes as the level line gave them
    long base_time = 60000;     // the same base, exact for minutes:seconds levels
    long increment = 0;         // added per move
};
// The most one move may take of a real clock, its one extension included: the clock less a
// margin for the interface's lag, shared over the moves left in the period under a conventional
// control (moves_left), at most half of it under an incremental or sudden-death control.
int clock_limit(const TimeControl &tc, int moves_left);

// ---- What the search tells its caller while it runs: output only, from the search's main thread.
struct SearchState;
struct SearchReport {
    virtual ~SearchReport() = default;
    // A new best line at the root, or a finished iteration, from the third iteration on.
    virtual void thinking(const SearchState &s, int score) = 0;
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
    bool allot = true;     // the profile's plan shares the clock; false: only move_time and
                           // clock_cap bound the search (a depth limit was set)
    TimeControl clock;     // the clock as the interface reported it
    int time_bank = 0;     // in: the game's bank; out: what this move left in it
    int move_time = 0;     // a fixed time for this move, never more; 0: the allotment decides
    int clock_cap = 0;     // the most the real clock can pay for this move; 0: no limit
    bool until_settled = false; // stop deepening once a deeper search can show nothing new
    StrongTunables tunables;    // the strong profile's numbers (defaults unless a tuner sets them)
};

// ---- What the caller tells a running search from its own thread. The search's main thread
// reads it at its clock checks and between iterations.
struct SearchControl {
    std::atomic<bool> stop{false};       // end the search now: a line came that it cannot answer
    std::atomic<bool> ponder_hit{false}; // the pondered reply was played: go on as the engine's own
                                         // search under hit_limits, counted from hit_time
    SearchLimits hit_limits;             // written before ponder_hit is set, read after it is seen
    WallTime hit_time{};
};

// ---- The principal-variation table: row p holds the best line from the node at ply p in
// indexes p..; rows and moves per row as many as the profile's deepest ply needs (the classic
// search MAX_PLY, the strong one STRONG_MAX_PLY), so s.pv[p][i] reads as a square table.
constexpr int STRONG_MAX_PLY = 256; // the strong search's plies: it evaluates from here on
struct FreeMoves {
    void operator()(Move *p) const { std::free(p); }
};
struct PvTable {
    std::unique_ptr<Move[], FreeMoves> moves; // rows * rows, row by row, from calloc: pages that
                                              // no search reaches are never touched
    int rows = 0;
    Move *operator[](int p) { return moves.get() + static_cast<size_t>(p) * rows; }
    const Move *operator[](int p) const { return moves.get() + static_cast<size_t>(p) * rows; }
};
// Gives the table this many rows; a new size is allocated and cleared, the same size is kept.
void size_pv_table(PvTable &pv, int rows);
PvTable sized_pv_table(int rows);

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
    StrongFrame frames[STRONG_MAX_PLY + 8];              // by ply
    int root_side;                                       // side to move at the root
    int root_count;                                      // history_count at the root
    int contempt;                                        // draw score against the root side, centipawns
};

// Late-move reductions by depth and move number, for the tunables they were built from.
struct StrongReductions {
    int table[64][64];
    int base = -1, divisor = -1; // not built yet
};

struct SharedSearch;

// ---- What a running search shows of itself to another thread (the "." of an analysis): its
// main thread publishes it at every root move and clock check.
struct SearchProgress {
    std::atomic<long> start_ms{0};    // when the search (or its ponder hit) began, wall milliseconds
    std::atomic<int> depth{0};        // iteration in progress
    std::atomic<int> moves{0};        // legal root moves as far as counted
    std::atomic<int> move_number{0};  // the root move being searched, 1 for the first
    std::atomic<uint64_t> move{0};    // that move's seven bytes
    std::atomic<long> nodes{0};       // the nodes of all threads, as far as reported
};
// ---- Everything one search reads and writes, owned by its caller. Two of them can search at
// once on one shared table.
struct SearchState {
    Position pos;                 // the position searched; the root is restored between iterations
    TranspositionTable *tt;       // the shared table
    SearchReport *report;         // thinking output; may be null
    SearchControl *control = nullptr; // stop and ponder hit from the caller; may be null
    SearchLimits *limits = nullptr; // the limits of the search in progress (a ponder hit replaces them)
    int soft_time = 0;            // strong profile: the time a move should take; the driver weighs it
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
    PvTable pv = sized_pv_table(MAX_PLY); // the lines; a strong search shrinks it to its plies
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
    StrongTunables tune;          // the strong profile's numbers for this search, from the limits
    StrongReductions reductions;  // its late-move reductions, built for those numbers
    SearchProgress progress;      // the figures above, for other threads
    // The strong profile's network (eval/nnue.h) and this thread's accumulators by ply.
    const NnueNetwork *network = nullptr; // null: the strong profile's hand-written evaluation
    NnueStack nnue;
    // The endgame tables the strong profile probes (egtb/egtb.h); null or empty: none.
    const EndgameTables *tables = nullptr;
    long table_hits = 0; // positions this thread's last strong search took from them
};
// A search's progress as another thread reads it; start is zero before any search.
struct ProgressView {
    int elapsed; // centiseconds
    long nodes;  // all threads', as far as reported
    int depth, moves, move_number;
    Move move;
};
ProgressView read_progress(const SearchState &s);
void publish_progress(SearchState &s); // by the search's main thread, or by the caller before it starts

// ---- Parallel search (smp.cpp): lazy SMP. Every thread runs the profile's own deepening of the
// same root with its own state, all on the one table; the odd helpers start one depth deeper to
// spread the work. The main thread alone reads the clock and the control and gives the move,
// score and verdict; when it is done, the helpers stop.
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

// ---- Around a search.
// The profile's deepening on one thread (think_parallel with one thread is exactly this).
Move think(SearchState &s, SearchLimits &limits);
void clear_search_tables(SearchState &s);  // pv, history and killers, before every search
void clear_strong_tables(SearchState &s);  // history, counter moves, continuation history
int elapsed_time(const SearchState &s);    // centiseconds since the search began
