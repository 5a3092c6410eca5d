// The search's own parts, shared by its files (and by the tests and tools that look inside): the
// table's entries, the workers of each profile with their time owners, the classic root,
// alpha-beta and quiescence search with their ordering, and the strong profile's entry points.
#pragma once

#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "search/search.h"

// ---- Plies and checks.
// The last ply at which a search node may still hand its horizon to the quiescence search
// without running past the ply-indexed tables; a node there returns its static score.
constexpr int LAST_SEARCH_PLY = MAX_PLY - QSEARCH_DEPTH - 1;
constexpr int CHECK_EXTENSION_PLIES = 31; // checks extend only below this ply
constexpr int CLOCK_CHECK_NODES = 4096;   // the clock and the caller's control are read every this many nodes
constexpr int SCORE_DROP = 40;            // a root score this far below the last one earns more time
// What one entry says, as read from its words: key is the key the check word gives back.
struct HashRecord {
    HashKey key{};
    int depth = 0;
    int score = 0; // as stored: a mate score counts from the storing node
    Move move = no_move;
    int bound = 0;
};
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

// The clocks come from the interface as they are; a share of a huge clock (or a bank grown
// from a huge increment) still has to fit the int it is kept in.
inline int clamp_centiseconds(double t) {
    if (std::isnan(t)) return 0;
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

// Starts loading the position's slot, so the child's probe finds it in the cache.
inline void prefetch_slot(const TranspositionTable &tt, const Position &pos) {
    __builtin_prefetch(&hash_slot(tt, pos));
}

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

// ---- What the threads of a parallel search share besides the table (pool.cpp).
struct SharedSearch {
    std::atomic<bool> stop{false};     // the main thread has finished: every helper unwinds
    std::atomic<long> helper_nodes{0}; // nodes the helpers have counted so far
};

// ---- A worker: what one thread of a search reads and writes, whatever its profile. Each
// profile's worker adds its own tables and its own time owner. Workers are made value-initialised
// (std::make_unique<ClassicWorker>()), so their tables start at zero.
struct SearchWorker {
    Position pos;                       // the position searched; the root is restored between iterations
    TranspositionTable *tt = nullptr;   // the shared table
    SearchReport *report = nullptr;     // thinking output; null for helpers and tests
    SearchControl *control = nullptr;   // stop and ponder hit from the caller; may be null
    SearchLimits *limits = nullptr;     // the limits of the search in progress (a ponder hit replaces them)
    SearchProgress *progress = nullptr; // where the main thread publishes its figures; may be null
    long nodes = 0;                     // legal moves made by the search, quiescence included
    long qnodes = 0;                    // of those, the quiescence search's
    int iteration_depth = 0;            // iteration in progress, 1..MAX_DEPTH
    WallTime start{};                   // when the search (or its ponder hit) began
    bool stop = false;                  // set by the clock check; every level unwinds
    int root_score = 0;                 // best root score of the iteration in progress
    bool root_unfinished = false;       // the iteration stopped inside its first legal root move
    bool score_dropped = false;         // a new best root move scored well below last_root_score
    int last_root_score = 0;            // root score of the last accepted iteration, kept across moves
    int root_moves = 0;                 // legal moves at the root, as far as the iteration has counted
    int root_move_number = 0;           // the root move being searched, 1 for the first
    Move root_move = no_move;           // that move
    Move expected_reply = no_move;      // the reply the last accepted iteration's line expects
    PvTable pv;                         // the lines, sized by the profile at the start of a search
    int pv_length[MAX_PLY];             // pv_length[p] == p: empty line
    SharedSearch *shared = nullptr;     // set for a parallel search's duration, null when alone
    int helper = 0;          // 0: the main thread; n > 0: helper n, which stops only on shared->stop
    long nodes_reported = 0; // a helper's nodes already added to shared->helper_nodes
};

// ---- The classic profile's time owner (classic_time.cpp): the allotment of a move from the
// clock, the one extension a falling score earns, the caps a fixed time and a real clock set,
// the test before each iteration, the clock check and the bank of a conventional control.
struct ClassicClock {
    bool planned = false;    // the allotment is a plan: an iteration that would not end in it is not begun
    int time_for_move = 0;   // the allotment; the clock check may double it once
    bool may_extend = false; // the one extension of this move is still available
    int cap = INT32_MAX;     // the allotment and its extension never pass this
    long clock_left = 0;     // the engine's clock, for the extension's limit
};
struct ClassicWorker : SearchWorker {
    ClassicClock clock;
    int verdict = 0; // the root's game-end finding (the game's result when the search
                     // began, or what the root saw): stops deepening and lengthening
    int history_scores[BOARD_SIZE][BOARD_SIZE]; // by from, target: depths at which the move raised alpha
    Move killer1[MAX_PLY];                      // per ply: the cutoff move with the best score
    Move killer2[MAX_PLY];                      // the one before it, or the second best
    Move killer3[MAX_PLY];                      // the one pushed out of killer2
    int killer_score1[MAX_PLY];                 // score with which killer1 got its place
    int killer_score2[MAX_PLY];                 // score with which killer2 got its place
    bool follow_pv = false;                     // this node still lies on the previous iteration's line
};

// The verdicts the classic root finds (0: the game goes on): the board's status codes.
enum : int {
    RESULT_STALEMATE = static_cast<int>(GameStatus::Stalemate),
    RESULT_BLACK_MATES = static_cast<int>(GameStatus::BlackMates),
    RESULT_WHITE_MATES = static_cast<int>(GameStatus::WhiteMates),
    RESULT_FIFTY_MOVES = static_cast<int>(GameStatus::FiftyMoves),
    RESULT_REPETITION = static_cast<int>(GameStatus::Repetition)
};

// ---- The strong profile's tables: ordering statistics kept across searches, and one frame
// per ply of the line being searched.
constexpr int STRONG_HISTORY_MAX = 16384; // bound of every history entry
struct StrongFrame {
    int static_eval; // the node's static score, side to move's view (-MATE when in check)
    int piece;       // piece code of the move made from this ply, EMPTY for a pass or none
    int target;      // its target square (0..63)
    Move killers[2]; // quiet moves that cut off at this ply
    int null_off;    // set for a verification search: the node passes no move
    Move excluded;   // the move a singular test leaves out of the node, else no move
};
// The static score's corrections, by a hash of the pawns and one of the material, per side.
constexpr int CORRECTION_SIZE = 16384;
struct StrongTables {
    int16_t history[2][64][64];                             // by side, from, target (0..63)
    int16_t continuation[PIECE_CODES][64][PIECE_CODES][64]; // by the earlier move's piece and target
    Move counter[PIECE_CODES][64];                   // the reply that refuted a piece's move to a square
    int16_t capture[PIECE_CODES][64][PIECE_CODES];   // captures by piece, target and captured piece
    int16_t pawn_correction[2][CORRECTION_SIZE];     // by side and pawn hash
    int16_t material_correction[2][CORRECTION_SIZE]; // by side and material hash
    StrongFrame frames[STRONG_MAX_PLY + 8];          // by ply
    int root_side;                                   // side to move at the root
    int root_count;                                  // history_count at the root
    int contempt;                                    // draw score against the root side, centipawns
};
// Late-move reductions by depth and move number, for the tunables they were built from.
struct StrongReductions {
    int table[64][64];
    int base = -1, divisor = -1; // not built yet
};
// The strong profile's time owner (strong_time.cpp): a soft limit the driver weighs after each
// iteration and a hard one the clock check never lets the search pass.
struct StrongClock {
    int soft = 0; // the time a move should take
    int hard = 0; // the most it may take
};
struct StrongWorker : SearchWorker {
    StrongClock clock;
    StrongTables tables;                    // kept across searches; the history fades at each start
    StrongTunables tune;                    // the numbers of this search, from the limits
    StrongReductions reductions;            // the late-move reductions built for those numbers
    const NnueNetwork *network = nullptr;   // null: the hand-written evaluation
    NnueStack nnue;                         // this thread's accumulators by ply
    const EndgameTables *endgame = nullptr; // the endgame tables it probes; null or empty: none
    long table_hits = 0;                    // positions this thread's search took from them
};

// ---- The service's threads and workers (pool.cpp).
struct PoolThread; // a thread that waits for jobs between searches
struct SearchPool {
    int count = 1;                                       // threads of a search, the main one included
    std::unique_ptr<PoolThread> main;                    // runs the search; null until the first
    std::vector<std::unique_ptr<PoolThread>> helpers;    // as many as count wants and could be had
    std::vector<std::unique_ptr<ClassicWorker>> classic; // the workers of the profile in use, [0] the
    std::vector<std::unique_ptr<StrongWorker>> strong;   // main thread's, kept between searches
    SearchRequest request;                               // the running search's position and limits
    SearchResult result;                                 // the last search's
    std::mutex lock;                                     // guards ended and result
    std::condition_variable changed;
    bool ended = true; // the last search started has ended
    ~SearchPool();
};

// ---- A search profile: what every thread of a search runs, and how the caller's
// control reaches the main thread's clock.
// Iterative deepening of s.pos within the limits; the best move of the last accepted iteration
// (no_move when there is none). s.pos is left as found.
Move think_classic(ClassicWorker &s, SearchLimits &limits);
Move think_strong(StrongWorker &s, SearchLimits &limits);
// Sets the clock of the search from the limits, counted from s.start: at the start, and again
// from the moment of a ponder hit.
void start_classic_clock(ClassicWorker &s, SearchLimits &limits);
void start_strong_clock(StrongWorker &s, SearchLimits &limits);
// A ponder hit the caller has posted: the limits become the hit's and the clock counts from the
// hit; the caller then sets the profile's clock anew. False when there is none (or s is a helper).
bool take_ponder_hit(SearchWorker &s);
template <class Worker, class StartClock> bool take_ponder_hit(Worker &s, StartClock start_clock) {
    if (!take_ponder_hit(static_cast<SearchWorker &>(s))) return false;
    start_clock(s, *s.limits);
    return true;
}
// What every clock check does first: a helper reports its nodes and watches the shared flag
// (true: its check is over); the main thread publishes its progress (false: the profile's own
// clock test follows, after its ponder hit is taken).
bool helper_clock_check(SearchWorker &s);
// The caller asks the search to stop.
bool stop_requested(const SearchWorker &s);
void publish_progress(SearchWorker &s); // by the search's main thread, or by the caller before it starts
// The nodes of the search so far: s's own and, while s leads a parallel search, the helpers'.
long searched_nodes(const SearchWorker &s);
// A helper adds what it has counted since the last report to the shared totals.
void report_nodes(SearchWorker &helper);
int elapsed_time(const SearchWorker &s); // centiseconds since the search began
// The records the reports carry, from the worker's root line.
ThinkingLine thinking_line(const SearchWorker &s, int score);
void report_iteration(SearchWorker &s, Move best);
void clear_search_tables(ClassicWorker &s); // pv, history and killers, before every search
void clear_strong_tables(StrongWorker &s);  // history, counter moves, continuation history

// ---- The margins for the interface's lag, which both time owners keep (margins.cpp).
// "st": a little below the time given, since the interface counts the move's way to it.
int fixed_time_budget(int fixed_time);
// The most one move may take of a real clock, its one extension included: the clock less a
// margin for the interface's lag, shared over the moves left in the period under a conventional
// control, at most half of it under an incremental or sudden-death control; 0 when the clock is
// not real (no limit).
int real_clock_cap(const TimeRequest &t);
int clock_limit(const TimeControl &tc, int moves_left);

// ---- The classic time owner (classic_time.cpp).
struct TimeAllotment {
    int time_for_move; // the plan for this move; the time check may double it once
    int time_bank;     // the bank after this allotment
};
// time_bank: what earlier moves saved under a conventional control; weigh_clocks: the
// interface's clocks are reported, so the share weighs both of them.
TimeAllotment allocate_time(const TimeControl &tc, int time_bank, bool weigh_clocks);
// Under a conventional control, what a move did not use of its allotment goes to the bank.
int bank_after_move(int time_bank, int time_for_move, long increment, int elapsed);
// An iteration of this depth may begin: under a plan, the first three always, a later one only
// while a third of the allotment is left.
bool classic_iteration_may_start(const ClassicWorker &s, int depth);
void check_time(ClassicWorker &s); // sets s.stop when the time is up or the caller asks
void settle_time_bank(const ClassicWorker &s, SearchLimits &limits); // after the search

// ---- Root, alpha-beta and quiescence search (root.cpp, alphabeta.cpp, quiesce.cpp).
Move search_root(ClassicWorker &s, int depth);
int search(ClassicWorker &s, int alpha, int beta, int depth, int null_ok);
int qsearch(ClassicWorker &s, int alpha, int beta, int qdepth);
int repetition_draw(const Position &pos);

// The node at ply raised alpha with m: its line becomes m followed by the child's line.
inline void update_pv(SearchWorker &s, const Move &m) {
    const int ply = s.pos.ply;
    Move *row = s.pv[ply];
    const Move *child = s.pv[ply + 1];
    row[ply] = m;
    const int end = s.pv_length[ply + 1];
    for (int j = ply + 1; j < end; j++) row[j] = child[j];
    s.pv_length[ply] = end;
}

// ---- Move ordering (ordering.cpp).
void order_moves(ClassicWorker &s, const MoveList &list, int *scores, Move hash_move);
int pick_move(int *scores, int count); // -1 when none is left

// A node's moves in picking order. The first few come from pick_move's scan, which suits the
// nodes that cut off at once; a node that goes on gets the rest from one stable sort, which
// hands them out in exactly the order further scans would.
struct MovePicker {
    int *scores;
    int count;
    int picked;               // moves handed out by scans
    int sorted;               // entries of order in use
    int next;                 // next entry of order to hand out
    uint8_t order[MAX_MOVES]; // the remaining moves, best first, earlier first among equals
};
inline void start_picking(MovePicker &picker, int *scores, int count) {
    picker.scores = scores; // order is written before it is read: no need to clear it
    picker.count = count;
    picker.picked = 0;
    picker.sorted = -1;
    picker.next = 0;
}
int next_move(MovePicker &picker); // -1 when none is left
void record_killer(ClassicWorker &s, int at_ply, Move move, int score);

// ---- The line beyond the search's own (pv_from_hash.cpp).
// Follows the table's moves from s.pos while they are legal, writing them into the root's line
// from index iteration_depth - n + 1 on; every position walked through is taken back.
void pv_from_hash(ClassicWorker &s, int n);

// ---- The strong profile's parts that the tests and tools reach (the rest is in strong.h).
// Static exchange evaluation (see.cpp): material the side to move wins by m and the best sequence
// of recaptures on its target square (negative: it loses material); m need not be a capture.
int see(const Position &pos, const Move &m);
// The strong profile's time plan (strong_time.cpp): soft is the time a move should take, hard the
// most it may take. moves_made is the number of moves the engine has made in this game.
struct StrongTimePlan {
    int soft;
    int hard;
};
StrongTimePlan strong_time_plan(const TimeControl &tc, int moves_made, bool reported,
                                const StrongTunables &t = StrongTunables{});
