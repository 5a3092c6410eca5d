// The search profiles as values: each names its own iterative deepening and its clock, and the
// caller's control (stop, ponder hit) reaches either through the same two functions.
#include <cstring>

#include "search/internal.h"

namespace {

constexpr SearchProfile profiles[2] = {
    {think_classic, start_classic_clock},
    {think_strong, start_strong_clock},
};

} // namespace

const SearchProfile &search_profile(int profile) {
    return profiles[profile == PROFILE_STRONG ? PROFILE_STRONG : PROFILE_CLASSIC];
}

Move think(SearchState &s, SearchLimits &limits) { return search_profile(limits.profile).deepen(s, limits); }

bool take_ponder_hit(SearchState &s, const SearchProfile &profile) {
    SearchControl *c = s.control;
    if (c == nullptr || s.helper || s.limits == nullptr) return false;
    if (!c->ponder_hit.load(std::memory_order_acquire)) return false;
    c->ponder_hit.store(false, std::memory_order_relaxed);
    *s.limits = c->hit_limits;
    s.start = c->hit_time;
    profile.start_clock(s, *s.limits);
    return true;
}

bool common_clock_check(SearchState &s, const SearchProfile &profile) {
    // A helper of a parallel search has no clock of its own: it stops when the main thread has.
    if (s.helper) {
        report_nodes(s);
        if (s.shared->stop.load(std::memory_order_relaxed)) s.stop = 1;
        return true;
    }
    // A ponder hit sets the clock anew, from the moment the reply came.
    take_ponder_hit(s, profile);
    publish_progress(s);
    return false;
}

bool stop_requested(const SearchState &s) {
    return s.control != nullptr && s.control->stop.load(std::memory_order_relaxed);
}

void publish_progress(SearchState &s) {
    constexpr auto RELAXED = std::memory_order_relaxed;
    SearchProgress &p = s.progress;
    p.start_ms.store(s.start.seconds * 1000 + s.start.millis, RELAXED);
    p.depth.store(s.iteration_depth, RELAXED);
    p.moves.store(s.root_moves, RELAXED);
    p.move_number.store(s.root_move_number, RELAXED);
    uint64_t word = 0;
    std::memcpy(&word, &s.root_move, sizeof(Move));
    p.move.store(word, RELAXED);
    p.nodes.store(searched_nodes(s), RELAXED);
}

ProgressView read_progress(const SearchState &s) {
    constexpr auto RELAXED = std::memory_order_relaxed;
    const SearchProgress &p = s.progress;
    ProgressView v{};
    const long start = p.start_ms.load(RELAXED);
    const WallTime now = wall_now();
    const long elapsed = start == 0 ? 0 : (now.seconds * 1000 + now.millis - start) / 10;
    v.elapsed = elapsed < 0 ? 0 : static_cast<int>(elapsed);
    v.nodes = p.nodes.load(RELAXED);
    v.depth = p.depth.load(RELAXED);
    v.moves = p.moves.load(RELAXED);
    v.move_number = p.move_number.load(RELAXED);
    const uint64_t word = p.move.load(RELAXED);
    std::memcpy(&v.move, &word, sizeof(Move));
    return v;
}
