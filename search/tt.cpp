// The transposition table: one entry per slot, indexed by the low key half, depth-preferred
// replacement, mate scores kept relative to the node that stored them.
#include <cstdint>
#include <cstdlib>

#include "search/search.h"

namespace {

constexpr int64_t BYTES_PER_UNIT = 524288; // -hash counts half megabytes
constexpr int32_t DEFAULT_HASH_SIZE = 8;
// No 64-bit machine gives a process more than 2^48 bytes of address space; a larger table is
// refused as unobtainable before the allocator is asked.
constexpr uint64_t MAX_TABLE_BYTES = uint64_t{1} << 48;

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

} // namespace

// 64-bit arithmetic throughout: even the largest size (2^31 - 1 half megabytes, about 2^50
// bytes) is computed exactly; whether it can be had is the allocation's question.
uint64_t hash_table_entries(int32_t size) {
    if (size == 0) size = DEFAULT_HASH_SIZE;
    const int64_t budget = static_cast<int64_t>(size) * BYTES_PER_UNIT;
    if (budget < static_cast<int64_t>(sizeof(HashEntry))) return 1;
    // The smallest power of two, at least 2, whose table is larger than the budget.
    uint64_t entries = 2;
    while (entries * sizeof(HashEntry) <= static_cast<uint64_t>(budget)) entries *= 2;
    return entries;
}

bool alloc_hash_table(TranspositionTable &tt, int32_t size) {
    const uint64_t entries = hash_table_entries(size);
    const uint64_t bytes = entries * sizeof(HashEntry);
    if (bytes > MAX_TABLE_BYTES) return false;
    // calloc hands out zeroed pages without touching them, so a large table costs memory only
    // as the search fills it.
    tt.entries = static_cast<HashEntry *>(std::calloc(static_cast<size_t>(entries), sizeof(HashEntry)));
    if (tt.entries == nullptr) return false;
    tt.size = entries;
    tt.mask = entries - 1;
    tt.written = false;
    return true;
}

void free_hash_table(TranspositionTable &tt) {
    std::free(tt.entries);
    tt = TranspositionTable{};
}

// A depth of 0 frees every slot for the next store; the keys and moves stay, so a position met
// again still finds its old move. A clear of an unused table has nothing to do, and so leaves
// the pages of a large table untouched until the search needs them; "new" at the start of
// every game would otherwise touch all of them at once.
void clear_hash_table(TranspositionTable &tt) {
    if (!tt.written) return;
    for (uint64_t i = 0; i < tt.size; i++) tt.entries[i].depth = 0;
    tt.written = false;
}

int probe_hash(const TranspositionTable &tt, const Position &pos, int alpha, int beta, int depth, int *value,
               Move *hash_move) {
    const HashEntry &e = hash_slot(tt, pos);
    if (e.key_low != pos.key.low || e.key_high != pos.key.high) return HASH_MISS;
    *hash_move = e.move;
    const int s = score_from_table(e.score, pos.ply);
    // An upper bound below beta from a search nearly as deep says a null move would fail here.
    int outcome = HASH_MISS;
    if (e.depth >= depth - 2 && s < beta && e.bound == UPPER_BOUND) outcome = AVOID_NULL;
    if (e.depth < depth) return outcome;
    if (e.bound == UPPER_BOUND && s <= alpha) {
        *value = alpha;
        return UPPER_BOUND;
    }
    if (e.bound == LOWER_BOUND && s >= beta) {
        *value = beta;
        return LOWER_BOUND;
    }
    if (e.bound == EXACT) {
        *value = s;
        return EXACT;
    }
    return outcome;
}

void store_hash(TranspositionTable &tt, const Position &pos, int bound, int depth, int score, Move move) {
    HashEntry &e = hash_slot(tt, pos);
    if (e.depth > depth) return; // a deeper entry stays, whichever position it belongs to
    tt.written = true;
    e.key_low = pos.key.low;
    e.key_high = pos.key.high;
    e.depth = static_cast<uint8_t>(depth);
    e.score = score_to_table(score, pos.ply);
    e.move = move;
    e.bound = static_cast<uint8_t>(bound);
}
