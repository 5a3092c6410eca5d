// The parallel search: helper threads that run the profile's deepening on the same root beside
// the main thread's, filling the shared table with what the main thread will probe.
#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>

#include "search/internal.h"

namespace {

constexpr auto RELAXED = std::memory_order_relaxed;

// A helper runs the profile's own deepening without a clock, reports or a verdict anyone reads;
// it ends at the depth limit or when the main thread raises the stop flag.
void helper_search(SearchState &h, const SearchProfile &profile, SearchLimits limits) {
    h.nodes_reported = 0;
    h.verdict = 0;
    h.pos.ply = 0;
    limits.timed = false;
    limits.until_settled = false;
    profile.deepen(h, limits);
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
    const SearchProfile &profile = search_profile(limits.profile);
    if (count == 1) return profile.deepen(s, limits);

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
        h->tables = s.tables;
        h->report = nullptr;
        h->control = nullptr;
        h->shared = &shared;
        h->helper = static_cast<int>(i) + 1;
        h->last_root_score = s.last_root_score;
        try {
            running.emplace_back(helper_search, std::ref(*h), std::cref(profile), limits);
        } catch (const std::system_error &) {
            break; // no more threads to be had: search with those that started
        }
    }
    s.shared = &shared;
    const Move best = profile.deepen(s, limits);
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
