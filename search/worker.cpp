// What every worker does whatever its profile: its clock reading, the caller's control (stop,
// ponder hit), the progress its main thread publishes, the node counts of a parallel search and
// the value records of its reports.
#include <cstring>

#include "search/internal.h"

namespace {

constexpr auto RELAXED = std::memory_order_relaxed;

} // namespace

int elapsed_time(const SearchWorker &s) { return centiseconds_since(s.start); }

void size_pv_table(PvTable &pv, int rows) {
    if (pv.rows == rows) return;
    pv = sized_pv_table(rows);
}

PvTable sized_pv_table(int rows) {
    PvTable pv;
    pv.rows = rows;
    Move *moves = static_cast<Move *>(std::calloc(static_cast<size_t>(rows) * rows, sizeof(Move)));
    if (moves == nullptr) std::abort(); // as a table inside the worker would have failed to allocate
    pv.moves.reset(moves);
    return pv;
}

bool take_ponder_hit(SearchWorker &s) {
    SearchControl *c = s.control;
    if (c == nullptr || s.helper || s.limits == nullptr) return false;
    if (!c->ponder_hit.load(std::memory_order_acquire)) return false;
    c->ponder_hit.store(false, RELAXED);
    *s.limits = c->hit_limits;
    s.start = c->hit_time;
    return true;
}

bool helper_clock_check(SearchWorker &s) {
    // A helper of a parallel search has no clock of its own: it stops when the main thread has.
    if (!s.helper) return false;
    report_nodes(s);
    if (s.shared->stop.load(RELAXED)) s.stop = true;
    return true;
}

bool stop_requested(const SearchWorker &s) { return s.control != nullptr && s.control->stop.load(RELAXED); }

void report_nodes(SearchWorker &h) {
    h.shared->helper_nodes.fetch_add(h.nodes - h.nodes_reported, RELAXED);
    h.nodes_reported = h.nodes;
    // The quiescence share is only read once the helpers are done: the final report suffices.
}

long searched_nodes(const SearchWorker &s) {
    return s.nodes + (s.shared ? s.shared->helper_nodes.load(RELAXED) : 0);
}

void publish_progress(SearchWorker &s) {
    if (s.progress == nullptr) return;
    SearchProgress &p = *s.progress;
    p.start_ms.store(s.start.seconds * 1000 + s.start.millis, RELAXED);
    p.depth.store(s.iteration_depth, RELAXED);
    p.moves.store(s.root_moves, RELAXED);
    p.move_number.store(s.root_move_number, RELAXED);
    uint64_t word = 0;
    std::memcpy(&word, &s.root_move, sizeof(Move));
    p.move.store(word, RELAXED);
    p.nodes.store(searched_nodes(s), RELAXED);
}

ThinkingLine thinking_line(const SearchWorker &s, int score) {
    ThinkingLine t;
    t.depth = s.iteration_depth;
    t.score = score;
    t.centiseconds = elapsed_time(s);
    t.nodes = searched_nodes(s);
    if (s.pv_length[1] > 1) t.line.assign(s.pv[1] + 1, s.pv[1] + s.pv_length[1]);
    t.stopped = s.stop;
    return t;
}

void report_iteration(SearchWorker &s, Move best) {
    s.expected_reply = s.pv_length[1] > 2 && same_move(s.pv[1][1], best) ? s.pv[1][2] : no_move;
    if (s.report == nullptr) return;
    IterationReport r;
    r.thinking = thinking_line(s, s.root_score);
    r.best = best;
    r.ponder = s.expected_reply;
    r.qnodes = s.qnodes;
    s.report->iteration_done(r);
}
