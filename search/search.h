// What the search offers its callers, who know nothing of its insides: the score constants, the
// clock, the transposition table a caller owns, the clock as the interface gave it, a request in
// (position, limits, profile) and a result out (move, score, the reply to ponder on), the value
// records it reports while it runs, and the search service: threads kept between searches, a
// search started without waiting, stopped, told of a ponder hit, waited for. The parts the
// search's own files share (the workers of each profile, their time owners) are in
// search/internal.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/board.h"
#include "eval/nnue.h"
#include "egtb/egtb.h"
#include "search/tunables.h"

// ---- Scores, from the side to move's view.
constexpr int MATE = 1000000;        // window bound and base of mate scores
constexpr int MATE_BOUND = 999900;   // magnitudes above this are mate scores
constexpr int MATE_THREAT = -999700; // a null-move score below this extends the node
constexpr int MAX_DEPTH = 30;        // deepest iteration
constexpr int QSEARCH_DEPTH = 30;    // plies of captures below the horizon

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
    HashEntry *entries = nullptr;     // calloc'ed; null until allocated
    uint64_t mask = 0;                // size - 1: the slot of a key is key.low & mask
    uint64_t size = 0;                // number of entries, a power of two
    std::atomic<bool> written{false}; // something was stored since the allocation or the last clear
};
uint64_t hash_table_entries(int32_t size); // entries for a -hash size (half megabytes); 0 = default
bool alloc_hash_table(TranspositionTable &tt, int32_t size); // false when the memory cannot be had
void free_hash_table(TranspositionTable &tt);
void clear_hash_table(TranspositionTable &tt);
void wipe_hash_table(TranspositionTable &tt); // every entry back to zero, as allocated

// ---- The clock as the interface gave it. Each profile's time owner (internal.h) turns it into
// the time of one move, its margins for the interface's lag included; the caller decides nothing.
struct TimeControl {
    long time_left = 0;         // engine's clock
    long opp_time = 0;          // opponent's clock
    long moves_to_tc = 30;      // moves per period; 0 = one period for the whole game
    long minutes_per_game = 10; // base time of the period, whole minutes as the level line gave them
    long base_time = 60000;     // the same base, exact for minutes:seconds levels
    long increment = 0;         // added per move
};
// Who keeps the clock.
enum class ClockKind {
    Nominal,  // nobody reports it (the prompt): the control's base stands for the clock
    Reported, // an interface reports the clocks, but has not given them in this game yet
    Real      // the interface has given the clocks: what they show is all the move may take
};
struct TimeRequest {
    TimeControl clock; // as the interface reported it
    ClockKind kind = ClockKind::Nominal;
    int time_bank = 0;      // in: the game's bank; out: what this move left in it
    int fixed_time = 0;     // "st": the time of every move, as the user gave it; 0: none
    bool depth_set = false; // "sd" was given: the plan does not share the clock; only
                            // fixed_time and what a real clock can pay bound the search
    int moves_made = 0;     // moves the engine's side has made in the game
};

// ---- The search profiles: the classic search, and the strong one.
enum : int { PROFILE_CLASSIC = 0, PROFILE_STRONG = 1 };

// ---- The limits of one search.
struct SearchLimits {
    int profile = PROFILE_CLASSIC; // which search runs
    int depth = MAX_DEPTH;         // deepest iteration
    bool timed = false;            // on the clock of `time`; otherwise it runs to the depth or a stop
    TimeRequest time;              // the clock, for a timed search (and for a ponder hit's limits)
    bool until_settled = false;    // stop deepening once a deeper search can show nothing new
    int game_result = 0;           // the classic profile's root reads the game's result code (a
                                   // game already decided lengthens no line from the table)
    StrongTunables tunables;       // the strong profile's numbers (defaults unless a tuner sets them)
};

// ---- What a search reports, as value records, from its main thread while it runs.
struct ThinkingLine {
    int depth = 0;          // the iteration
    int score = 0;          // side to move's view
    int centiseconds = 0;   // since the search (or its ponder hit) began
    long nodes = 0;         // of every thread so far
    std::vector<Move> line; // the best line from the root
    bool stopped = false;   // the search had been told to stop when the line was written
};
struct IterationReport {
    ThinkingLine thinking; // the iteration's line and figures
    Move best = no_move;   // the iteration's best move
    Move ponder = no_move; // the reply its line expects, no_move when none
    long qnodes = 0;       // the main thread's quiescence nodes so far
};
struct SearchResult {
    Move best = no_move;   // no_move: nothing to play (no legal move, a standing draw, stopped at once)
    int score = 0;         // of the last accepted iteration, side to move's view
    Move ponder = no_move; // the reply the line expects
    int depth = 0;         // the last iteration begun
    long nodes = 0;        // of every thread
    long qnodes = 0;       // of those, the quiescence searches'
    bool stopped = false;  // the caller stopped it
    int time_bank = 0;     // what this move left in the game's bank
    long table_hits = 0;   // positions every thread took from the endgame tables
};
struct SearchReport {
    virtual ~SearchReport() = default;
    // A new best line at the root, or a finished iteration, from the third iteration on.
    virtual void thinking(const ThinkingLine &line) = 0;
    // An iteration of any depth was accepted.
    virtual void iteration_done(const IterationReport &) {}
    // The search has ended and its result can be waited for (from the search's own thread).
    virtual void finished() {}
};

// ---- What the caller tells a running search from its own thread. The search's main thread
// reads it at its clock checks and between iterations.
struct SearchControl {
    std::atomic<bool> stop{false};       // end the search now
    std::atomic<bool> ponder_hit{false}; // the pondered reply was played: go on as the engine's own
                                         // search under hit_limits, counted from hit_time
    SearchLimits hit_limits;             // written before ponder_hit is set, read after it is seen
    WallTime hit_time{};
};

// ---- What a running search shows of itself to another thread (the "." of an analysis): its
// main thread publishes it at every root move and clock check.
struct SearchProgress {
    std::atomic<long> start_ms{0};   // when the search (or its ponder hit) began, wall milliseconds
    std::atomic<int> depth{0};       // iteration in progress
    std::atomic<int> moves{0};       // legal root moves as far as counted
    std::atomic<int> move_number{0}; // the root move being searched, 1 for the first
    std::atomic<uint64_t> move{0};   // that move's seven bytes
    std::atomic<long> nodes{0};      // the nodes of all threads, as far as reported
};
struct ProgressView {
    int elapsed; // centiseconds
    long nodes;  // all threads', as far as reported
    int depth, moves, move_number;
    Move move;
};

// ---- The search service: one per engine. It keeps its threads and each thread's worker
// between searches (a worker holds only its own profile's tables), runs one search at a time
// on a thread of its own, and lets the caller's thread stop it, post a ponder hit, read its
// progress and wait for its result. Lazy SMP: every thread deepens the same root on the one
// table; the main thread alone reads the clock and gives the result.
constexpr int MAX_THREADS = 64;
struct SearchPool; // the threads and workers (pool.cpp)
struct SearchService {
    TranspositionTable *tt = nullptr;     // the shared table, owned by the caller
    const NnueNetwork *network = nullptr; // the strong profile's network; null: its hand-written evaluation
    const EndgameTables *endgame =
        nullptr;                    // the endgame tables the strong profile probes; null or empty: none
    SearchReport *report = nullptr; // the caller's report; may be null
    SearchControl control;          // stop and ponder hit
    SearchProgress progress;        // the running (or last) search's figures
    std::unique_ptr<SearchPool> pool;
    SearchService();
    ~SearchService();
};
struct SearchRequest {
    Position pos; // the position searched, with the game's history
    SearchLimits limits;
};
// Threads of a search from now on, the main one included; the request clamped to 1..MAX_THREADS
// is the count given back. Threads and workers beyond it are ended and freed.
int set_search_threads(SearchService &service, int count);
int search_threads(const SearchService &service);
// Starts the search and returns at once (true); false when no thread could be had: then it has
// already run here, stopped by its clock alone. Either way wait_search gives the result.
bool start_search(SearchService &service, const SearchRequest &request);
void stop_search(SearchService &service);
// The pondered reply was played: the running search goes on as the engine's own under limits,
// its clock counted from when.
void post_ponder_hit(SearchService &service, const SearchLimits &limits, WallTime when);
SearchResult wait_search(SearchService &service); // blocks until the search has ended
ProgressView search_progress(const SearchService &service);
// The workers forget what they learnt (the strong profile's statistics, the last root score),
// so that the next search is as from a fresh service (the bench, before each position).
void clear_search_memory(SearchService &service);
// A search run to its end on the caller's thread, with the service's threads (bench, tools).
SearchResult run_search_now(SearchService &service, const SearchRequest &request);
