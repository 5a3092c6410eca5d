// The search's own parts, shared by its files (and by the tests and benchmarks that look inside):
// the table's entries, the classic time allotment, the profiles as values, the classic root,
// alpha-beta and quiescence search with their ordering, and the strong profile's entry points.
#pragma once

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

// Starts loading the position's slot, so the child's probe finds it in the cache.
inline void prefetch_slot(const TranspositionTable &tt, const Position &pos) {
    __builtin_prefetch(&hash_slot(tt, pos));
}

struct TimeAllotment {
    int time_for_move; // the plan for this move; the time check may double it once
    int time_bank;     // the bank after this allotment
};
// time_bank: what earlier moves saved under a conventional control; protocol: the interface's
// clocks are real, so the share weighs both of them.
TimeAllotment allocate_time(const TimeControl &tc, int time_bank, bool protocol);
// Under a conventional control, what a move did not use of its allotment goes to the bank.
int bank_after_move(int time_bank, int time_for_move, long increment, int elapsed);

// ---- A search profile (profile.cpp): its own iterative deepening, which every thread of a
// search runs, and its time manager, which only the main thread consults; helpers stop on the
// shared flag alone.
struct SearchProfile {
    // Iterative deepening of s.pos within the limits; the best move of the last accepted
    // iteration (no_move when there is none), with s.verdict set. s.pos is left as found.
    Move (*deepen)(SearchState &s, SearchLimits &limits);
    // Sets the clock of the search from the limits, counted from s.start: at the start, and
    // again from the moment of a ponder hit.
    void (*start_clock)(SearchState &s, SearchLimits &limits);
};
const SearchProfile &search_profile(int profile); // PROFILE_CLASSIC or PROFILE_STRONG
// A ponder hit the caller has posted: the limits become the hit's, the clock counts from the
// hit and the profile's clock is set anew. False when there is none (or s is a helper).
bool take_ponder_hit(SearchState &s, const SearchProfile &profile);
// What every clock check does first: a helper reports its nodes and watches the shared flag
// (true: its check is over); the main thread takes a ponder hit and publishes its progress
// (false: the profile's own clock test follows).
bool common_clock_check(SearchState &s, const SearchProfile &profile);
// The caller asks the search to stop (under the protocol a line came that needs the command loop).
bool stop_requested(const SearchState &s);

// ---- The classic profile's driver (driver.cpp).
Move think_classic(SearchState &s, SearchLimits &limits);
void start_classic_clock(SearchState &s, SearchLimits &limits);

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
// the same contract as think_classic().
Move think_strong(SearchState &s, SearchLimits &limits);
void start_strong_clock(SearchState &s, SearchLimits &limits);
// Static exchange evaluation (see.cpp): material the side to move wins by m and the best sequence
// of recaptures on its target square (negative: it loses material); m need not be a capture.
int see(const Position &pos, const Move &m);
// The strong profile's time plan (strong_time.cpp): soft is the time a move should take, hard the
// most it may take. moves_made is the number of moves the engine has made in this game.
struct StrongTimePlan {
    int soft;
    int hard;
};
StrongTimePlan strong_time_plan(const TimeControl &tc, int moves_made, bool protocol,
                                const StrongTunables &t = StrongTunables{});

// ---- Time checks (timecheck.cpp).
void check_time(SearchState &s); // sets s.stop when the time is up or the caller asks it to stop
