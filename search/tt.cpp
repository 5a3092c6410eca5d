// The transposition table: one entry per slot, indexed by the low key half, depth-preferred
// replacement, mate scores kept relative to the node that stored them, and entries that the
// threads of a parallel search read and write without a lock (the check word of search.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "search/internal.h"

namespace {

constexpr int64_t BYTES_PER_UNIT = 524288; // -hash counts half megabytes
constexpr int32_t DEFAULT_HASH_SIZE = 8;
// No 64-bit machine gives a process more than 2^48 bytes of address space; a larger table is
// refused as unobtainable before the allocator is asked.
constexpr uint64_t MAX_TABLE_BYTES = uint64_t{1} << 48;

constexpr auto RELAXED = std::memory_order_relaxed;

inline uint64_t key_word(HashKey k) { return uint64_t{k.low} | uint64_t{k.high} << 32; }

inline uint64_t data_word(int score, int depth, int bound) {
    return uint64_t{static_cast<uint32_t>(score)} | uint64_t{static_cast<uint8_t>(depth)} << 32 |
           uint64_t{static_cast<uint8_t>(bound)} << 40;
}

// The move without its captured_index, which only making it writes: a move stored before it
// was made (or a copy of one) would otherwise carry an undefined byte into the check word.
inline uint64_t move_word(Move m) {
    m.captured_index = 0;
    uint64_t w = 0;
    std::memcpy(&w, &m, sizeof m);
    return w;
}

inline int depth_of(uint64_t data) { return static_cast<int>((data >> 32) & 0xff); }

// The words of one entry, each read whole, and whether they hold the position's key.
struct Words {
    uint64_t check, data, move;
    bool hold(HashKey k) const { return (check ^ data ^ move) == key_word(k); }
    Move the_move() const {
        Move m;
        std::memcpy(&m, &move, sizeof m);
        return m;
    }
};

inline Words load(const HashEntry &e) {
    return {e.check.load(RELAXED), e.data.load(RELAXED), e.move.load(RELAXED)};
}

inline void put(HashEntry &e, uint64_t key, uint64_t data, uint64_t move) {
    e.check.store(key ^ data ^ move, RELAXED);
    e.data.store(data, RELAXED);
    e.move.store(move, RELAXED);
}

} // namespace

HashRecord read_entry(const HashEntry &e) {
    const Words w = load(e);
    const uint64_t key = w.check ^ w.data ^ w.move;
    HashRecord r;
    r.key = HashKey{static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32)};
    r.depth = depth_of(w.data);
    r.score = static_cast<int32_t>(static_cast<uint32_t>(w.data));
    r.bound = static_cast<int>((w.data >> 40) & 0xff);
    r.move = w.the_move();
    return r;
}

void write_entry(HashEntry &e, const HashRecord &r) {
    put(e, key_word(r.key), data_word(r.score, r.depth, r.bound), move_word(r.move));
}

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
    tt.entries = nullptr;
    tt.mask = 0;
    tt.size = 0;
    tt.written = false;
}

// A depth of 0 frees every slot for the next store; the keys and moves stay, so a position met
// again still finds its old move. A clear of an unused table has nothing to do, and so leaves
// the pages of a large table untouched until the search needs them; "new" at the start of
// every game would otherwise touch all of them at once.
// No search runs meanwhile.
void clear_hash_table(TranspositionTable &tt) {
    if (!tt.written.load(RELAXED)) return;
    for (uint64_t i = 0; i < tt.size; i++) {
        HashEntry &e = tt.entries[i];
        const Words w = load(e);
        const uint64_t data = w.data & ~(uint64_t{0xff} << 32);
        put(e, w.check ^ w.data ^ w.move, data, w.move);
    }
    tt.written.store(false, RELAXED);
}

void wipe_hash_table(TranspositionTable &tt) {
    std::memset(static_cast<void *>(tt.entries), 0, tt.size * sizeof(HashEntry));
}

Move hash_table_move(const TranspositionTable &tt, const Position &pos) {
    const Words w = load(hash_slot(tt, pos));
    return w.hold(pos.key) ? w.the_move() : no_move;
}

int probe_hash(const TranspositionTable &tt, const Position &pos, int alpha, int beta, int depth, int *value,
               Move *hash_move) {
    const Words w = load(hash_slot(tt, pos));
    if (!w.hold(pos.key)) return HASH_MISS;
    *hash_move = w.the_move();
    const int s = score_from_table(static_cast<int32_t>(static_cast<uint32_t>(w.data)), pos.ply);
    const int entry_depth = depth_of(w.data);
    const int bound = static_cast<int>((w.data >> 40) & 0xff);
    // An upper bound below beta from a search nearly as deep says a null move would fail here.
    int outcome = HASH_MISS;
    if (entry_depth >= depth - 2 && s < beta && bound == UPPER_BOUND) outcome = AVOID_NULL;
    if (entry_depth < depth) return outcome;
    if (bound == UPPER_BOUND && s <= alpha) {
        *value = alpha;
        return UPPER_BOUND;
    }
    if (bound == LOWER_BOUND && s >= beta) {
        *value = beta;
        return LOWER_BOUND;
    }
    if (bound == EXACT) {
        *value = s;
        return EXACT;
    }
    return outcome;
}

void store_hash(TranspositionTable &tt, const Position &pos, int bound, int depth, int score, Move move) {
    HashEntry &e = hash_slot(tt, pos);
    // A deeper entry stays, whichever position it belongs to; a torn one is judged by its depth too.
    if (depth_of(e.data.load(RELAXED)) > depth) return;
    if (!tt.written.load(RELAXED)) tt.written.store(true, RELAXED);
    put(e, key_word(pos.key), data_word(score_to_table(score, pos.ply), depth, bound), move_word(move));
}
