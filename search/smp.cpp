// The parallel search: helper threads that deepen on the same root beside the main thread's
// think(), filling the shared table with what the main thread will probe.
#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>

#include "search/search.h"

namespace {

constexpr auto RELAXED = std::memory_order_relaxed;

// A helper's own iterative deepening: no clock, no reports, no verdict anyone reads; it ends at
// the depth limit or when the main thread raises the stop flag.
void helper_search(SearchState &h, int max_depth) {
    h.start = wall_now();
    h.nodes = h.qnodes = h.nodes_reported = 0;
    h.time_for_move = INT32_MAX / 4;
    h.may_extend_time = 0;
    h.clock_left = INT32_MAX;
    h.verdict = 0;
    h.pos.ply = 0;
    clear_search_tables(h);
    for (int depth = 1 + h.helper % 2; depth <= max_depth; depth++) {
        if (h.shared->stop.load(RELAXED)) break;
        h.iteration_depth = depth;
        const int ep = h.pos.ep_square;
        search_root(h, depth);
        h.pos.ep_square = ep;
        for (int p = 0; p < MAX_PLY; p++) h.killer_score1[p] = h.killer_score2[p] = -MATE;
    }
    report_nodes(h);
}

} // namespace

void report_nodes(SearchState &h) {
    h.shared->helper_nodes.fetch_add(h.nodes - h.nodes_reported, RELAXED);
    h.nodes_reported = h.nodes;
    // The quiescence share is only read once the helpers are joined: the final report suffices.
}

long searched_nodes(const SearchState &s) {
    return s.nodes + (s.shared ? s.shared->helper_nodes.load(RELAXED) : 0);
}

Move think_parallel(SearchState &s, SearchLimits &limits, SearchThreads &threads) {
    const int count = std::clamp(threads.count, 1, MAX_THREADS);
    if (count == 1) return think(s, limits);

    SharedSearch shared;
    threads.helpers.resize(static_cast<size_t>(count - 1));
    std::vector<std::thread> running;
    running.reserve(threads.helpers.size());
    for (size_t i = 0; i < threads.helpers.size(); i++) {
        std::unique_ptr<SearchState> &h = threads.helpers[i];
        if (!h) h = std::make_unique<SearchState>();
        h->pos = s.pos;
        h->tt = s.tt;
        h->network = s.network;
        h->report = nullptr;
        h->shared = &shared;
        h->helper = static_cast<int>(i) + 1;
        h->last_root_score = s.last_root_score;
        try {
            running.emplace_back(helper_search, std::ref(*h), limits.depth);
        } catch (const std::system_error &) {
            break; // no more threads to be had: search with those that started
        }
    }
    s.shared = &shared;
    const Move best = think(s, limits);
    shared.stop.store(true, RELAXED);
    for (std::thread &t : running) t.join();
    s.shared = nullptr;
    for (size_t i = 0; i < threads.helpers.size() && threads.helpers[i]; i++) {
        SearchState &h = *threads.helpers[i];
        if (i < running.size()) {
            s.nodes += h.nodes;
            s.qnodes += h.qnodes;
        }
        h.shared = nullptr; // the flag dies with this call
    }
    return best;
}
