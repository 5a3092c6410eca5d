// The search service: threads kept between searches, each with the worker of the profile it
// searches; one search at a time on the main search thread, with the helpers of a lazy SMP
// search beside it, and the caller's thread free to stop it, post a ponder hit and wait for it.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "search/internal.h"

namespace {

constexpr auto RELAXED = std::memory_order_relaxed;

} // namespace

// A thread that waits for jobs between searches.
struct PoolThread {
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> job; // the job to run next; empty when there is none
    bool busy = false;         // a job was given and has not ended
    bool quit = false;         // end the thread once idle
};

namespace {

void thread_loop(PoolThread &t) {
    std::unique_lock<std::mutex> guard(t.lock);
    for (;;) {
        t.changed.wait(guard, [&] { return t.quit || t.job; });
        if (!t.job) return; // quit, and nothing left to do
        std::function<void()> job = std::move(t.job);
        t.job = nullptr;
        guard.unlock();
        job();
        guard.lock();
        t.busy = false;
        t.changed.notify_all();
    }
}

// A started thread, or null when none could be had.
std::unique_ptr<PoolThread> start_thread() {
    auto t = std::make_unique<PoolThread>();
    try {
        t->thread = std::thread(thread_loop, std::ref(*t));
    } catch (const std::system_error &) {
        return nullptr;
    }
    return t;
}

void give_job(PoolThread &t, std::function<void()> job) {
    std::lock_guard<std::mutex> guard(t.lock);
    t.job = std::move(job);
    t.busy = true;
    t.changed.notify_all();
}

void wait_idle(PoolThread &t) {
    std::unique_lock<std::mutex> guard(t.lock);
    t.changed.wait(guard, [&] { return !t.busy; });
}

void end_thread(PoolThread &t) {
    {
        std::lock_guard<std::mutex> guard(t.lock);
        t.quit = true;
        t.changed.notify_all();
    }
    t.thread.join();
}

} // namespace

SearchPool::~SearchPool() {
    if (main) end_thread(*main);
    for (auto &h : helpers) end_thread(*h);
}

SearchService::SearchService() : pool(std::make_unique<SearchPool>()) {}
SearchService::~SearchService() = default;

namespace {

template <class Worker> void keep_workers(std::vector<std::unique_ptr<Worker>> &workers, int count) {
    if (static_cast<int>(workers.size()) > count) workers.resize(static_cast<size_t>(count));
    while (static_cast<int>(workers.size()) < count) workers.push_back(std::make_unique<Worker>());
}

Move deepen(ClassicWorker &s, SearchLimits &limits) { return think_classic(s, limits); }
Move deepen(StrongWorker &s, SearchLimits &limits) { return think_strong(s, limits); }
// What only the strong profile's workers read: the network, the endgame tables, their hits.
void set_knowledge(ClassicWorker &, const SearchService &) {}
void set_knowledge(StrongWorker &s, const SearchService &service) {
    s.network = service.network;
    s.endgame = service.endgame;
}
long table_hits(const ClassicWorker &) { return 0; }
long table_hits(const StrongWorker &s) { return s.table_hits; }
void reset_verdict(ClassicWorker &s) { s.verdict = 0; }
void reset_verdict(StrongWorker &) {}

// The profile's deepening on the main worker, with the helpers' beside it on the same root; the
// helpers run without a clock, reports or a control, and end when the main thread has.
template <class Worker>
SearchResult run_workers(SearchService &service, std::vector<std::unique_ptr<Worker>> &workers,
                         WallTime start) {
    SearchPool &pool = *service.pool;
    SearchLimits &limits = pool.request.limits;
    Worker &s = *workers[0];
    s.pos = pool.request.pos;
    s.tt = service.tt;
    s.report = service.report;
    s.control = &service.control;
    s.progress = &service.progress;
    s.start = start;
    s.expected_reply = no_move;
    set_knowledge(s, service);

    SharedSearch shared;
    const size_t helpers = std::min(workers.size() - 1, pool.helpers.size());
    std::vector<SearchLimits> helper_limits(helpers, limits);
    for (size_t i = 0; i < helpers; i++) {
        Worker &h = *workers[i + 1];
        h.pos = s.pos;
        h.tt = s.tt;
        h.report = nullptr;
        h.control = nullptr;
        h.progress = nullptr;
        h.shared = &shared;
        h.helper = static_cast<int>(i) + 1;
        h.last_root_score = s.last_root_score;
        h.nodes_reported = 0;
        h.start = start;
        reset_verdict(h);
        h.pos.ply = 0;
        set_knowledge(h, service);
        SearchLimits &hl = helper_limits[i];
        hl.timed = false;
        hl.until_settled = false;
        give_job(*pool.helpers[i], [&h, &hl] {
            deepen(h, hl);
            report_nodes(h);
        });
    }
    if (helpers > 0) s.shared = &shared;
    const Move best = deepen(s, limits);
    shared.stop.store(true, RELAXED);
    SearchResult r;
    r.nodes = s.nodes;
    r.qnodes = s.qnodes;
    r.table_hits = table_hits(s);
    for (size_t i = 0; i < helpers; i++) {
        wait_idle(*pool.helpers[i]);
        Worker &h = *workers[i + 1];
        r.nodes += h.nodes;
        r.qnodes += h.qnodes;
        r.table_hits += table_hits(h);
        h.shared = nullptr; // the flag dies with this call
    }
    s.shared = nullptr;
    s.nodes = r.nodes; // the totals of all threads, as the figures of the search
    s.qnodes = r.qnodes;
    r.best = best;
    r.score = s.last_root_score;
    r.ponder = best.from != 0 ? s.expected_reply : no_move;
    r.depth = s.iteration_depth;
    r.stopped = service.control.stop.load(RELAXED);
    r.time_bank = limits.time.time_bank;
    return r;
}

// The search of the pool's request on this thread, to its end.
SearchResult run_request(SearchService &service, WallTime start) {
    SearchPool &pool = *service.pool;
    if (pool.request.limits.profile == PROFILE_STRONG) {
        pool.classic.clear();
        keep_workers(pool.strong, pool.count);
        return run_workers(service, pool.strong, start);
    }
    pool.strong.clear();
    keep_workers(pool.classic, pool.count);
    return run_workers(service, pool.classic, start);
}

// The helper threads a search of count threads wants, as many as can be had.
void keep_helpers(SearchPool &pool) {
    const size_t wanted = static_cast<size_t>(pool.count - 1);
    while (pool.helpers.size() > wanted) {
        end_thread(*pool.helpers.back());
        pool.helpers.pop_back();
    }
    while (pool.helpers.size() < wanted) {
        std::unique_ptr<PoolThread> t = start_thread();
        if (!t) break; // no more threads to be had: search with those there are
        pool.helpers.push_back(std::move(t));
    }
}

// What "." shows until the search has begun: nothing yet, from now.
void publish_start(SearchService &service, WallTime start) {
    SearchProgress &p = service.progress;
    p.start_ms.store(start.seconds * 1000 + start.millis, RELAXED);
    p.depth.store(0, RELAXED);
    p.moves.store(0, RELAXED);
    p.move_number.store(0, RELAXED);
    p.move.store(0, RELAXED);
    p.nodes.store(0, RELAXED);
}

void begin(SearchService &service, const SearchRequest &request, WallTime start) {
    SearchPool &pool = *service.pool;
    service.control.stop.store(false, RELAXED);
    service.control.ponder_hit.store(false, RELAXED);
    publish_start(service, start);
    pool.request = request;
    keep_helpers(pool);
}

} // namespace

int set_search_threads(SearchService &service, int count) {
    SearchPool &pool = *service.pool;
    pool.count = std::clamp(count, 1, MAX_THREADS);
    keep_helpers(pool);
    // Memory follows the count down as well as up.
    if (static_cast<int>(pool.classic.size()) > pool.count)
        pool.classic.resize(static_cast<size_t>(pool.count));
    if (static_cast<int>(pool.strong.size()) > pool.count)
        pool.strong.resize(static_cast<size_t>(pool.count));
    return pool.count;
}

int search_threads(const SearchService &service) { return service.pool->count; }

bool start_search(SearchService &service, const SearchRequest &request) {
    // The clock runs from the request: whatever starting the threads costs counts as used.
    const WallTime start = wall_now();
    SearchPool &pool = *service.pool;
    begin(service, request, start);
    if (!pool.main) pool.main = start_thread();
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        pool.ended = false;
    }
    if (!pool.main) {
        // No thread to be had: the search runs here, stopped by its clock alone.
        pool.result = run_request(service, start);
        std::lock_guard<std::mutex> guard(pool.lock);
        pool.ended = true;
        return false;
    }
    give_job(*pool.main, [&service, start] {
        SearchPool &p = *service.pool;
        SearchResult r = run_request(service, start);
        {
            std::lock_guard<std::mutex> guard(p.lock);
            p.result = r;
            p.ended = true;
            p.changed.notify_all();
        }
        if (service.report) service.report->finished();
    });
    return true;
}

void stop_search(SearchService &service) { service.control.stop.store(true, RELAXED); }

void post_ponder_hit(SearchService &service, const SearchLimits &limits, WallTime when) {
    service.control.hit_limits = limits;
    service.control.hit_time = when;
    service.control.ponder_hit.store(true, std::memory_order_release);
}

SearchResult wait_search(SearchService &service) {
    SearchPool &pool = *service.pool;
    {
        std::unique_lock<std::mutex> guard(pool.lock);
        pool.changed.wait(guard, [&] { return pool.ended; });
    }
    if (pool.main) wait_idle(*pool.main);
    return pool.result;
}

ProgressView search_progress(const SearchService &service) {
    const SearchProgress &p = service.progress;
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

void clear_search_memory(SearchService &service) {
    for (auto &w : service.pool->classic) w->last_root_score = 0;
    for (auto &w : service.pool->strong) {
        clear_strong_tables(*w);
        w->last_root_score = 0;
    }
}

SearchResult run_search_now(SearchService &service, const SearchRequest &request) {
    const WallTime start = wall_now();
    begin(service, request, start);
    SearchResult r = run_request(service, start);
    service.pool->result = r;
    return r;
}
