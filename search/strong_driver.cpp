// The strong profile's driver: the root's verdicts, iterative deepening with aspiration windows,
// and the time plan applied by the stability of the best move.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "search/strong.h"

namespace {

constexpr std::array<int, PIECE_CODES> order_value = {0, 100, 100, 310, 310, 0, 0, 500, 500, 900, 900, 325, 325, 0};
constexpr int ASPIRATION = 25;     // half width of the first window from depth 4 on
constexpr int CONTEMPT_LEAD = 100; // a root score this far ahead makes draws count against the root side
constexpr int CONTEMPT = 20;

// The legal root moves, the table's move first, then captures by value.
void collect_root_moves(SearchState &s, strong::RootMoves &rm) {
    Position &pos = s.pos;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    const Move tt_move = hash_table_move(*s.tt, pos);
    int keys[MAX_MOVES];
    rm.count = 0;
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        const bool ok = try_move(pos, list, i, undo);
        take_back(pos, list, i, undo);
        if (!ok) continue;
        const Move &m = list.moves[i];
        int key = strong::same_move(m, tt_move) ? 1 << 20 : 0;
        if (m.captured != EMPTY) key += 1000 + 16 * order_value[m.captured] - order_value[pos.board[m.from]];
        if (m.promoted) key += order_value[m.promoted];
        // Stable insertion: equal keys keep the generator's order.
        int j = rm.count++;
        for (; j > 0 && keys[j - 1] < key; j--) {
            keys[j] = keys[j - 1];
            rm.moves[j] = rm.moves[j - 1];
        }
        keys[j] = key;
        rm.moves[j] = {m, -strong::INF, 0};
    }
}

} // namespace

void clear_strong_tables(SearchState &s) {
    StrongTables &t = s.strong;
    std::memset(t.history, 0, sizeof t.history);
    std::memset(t.continuation, 0, sizeof t.continuation);
    std::memset(t.counter, 0, sizeof t.counter);
}

// The strong clock: the plan's soft limit is what the driver weighs after each iteration, the hard
// one what the search checks. A fixed time per move is the user's, used to its end; under a
// depth limit only what the real clock can pay bounds the search.
void start_strong_clock(SearchState &s, SearchLimits &limits) {
    constexpr int NONE = INT_MAX / 4;
    StrongTimePlan plan{NONE, NONE};
    if (limits.timed) {
        const int cap = limits.clock_cap > 0 ? limits.clock_cap : NONE;
        if (limits.move_time > 0) plan = {NONE, std::min(limits.move_time, cap)};
        else if (limits.allot) plan = strong_time_plan(limits.clock, s.pos.history_count / 2, limits.protocol);
        else plan = {NONE, cap};
    }
    s.soft_time = plan.soft;
    s.time_for_move = plan.hard;
    s.clock_left = limits.clock.time_left;
}

Move think_strong(SearchState &s, SearchLimits &limits) {
    Position &pos = s.pos;
    const int ply_found = pos.ply;
    s.start = wall_now();
    s.limits = &limits;
    s.nodes = 0;
    s.qnodes = 0;
    s.verdict = 0;
    s.stop = 0;
    s.root_unfinished = 0;
    s.score_dropped = 0;
    s.iteration_depth = 1;
    pos.ply = 1;

    // 1. The clock.
    const SearchProfile &profile = search_profile(PROFILE_STRONG);
    start_strong_clock(s, limits);

    // 2. Per-search state: the line, the killers, the frames; history is kept, but fades.
    std::memset(s.pv, 0, sizeof(Move) * MAX_PLY * 4);
    StrongTables &t = s.strong;
    for (auto &f : t.frames) f = StrongFrame{0, EMPTY, 0, {no_move, no_move}, 0};
    for (auto &side : t.history)
        for (auto &from : side)
            for (auto &h : from) h = static_cast<int16_t>(h / 2);
    t.root_side = pos.side;
    t.root_count = pos.history_count;
    t.contempt = s.last_root_score >= CONTEMPT_LEAD ? CONTEMPT : 0;
    s.pv_length[1] = 1;

    // 3. Verdicts at the root: a third occurrence in the game (as the rules count it: the verdict
    // is a claim), no legal move, the fifty-move rule.
    if (third_occurrence(pos)) {
        s.verdict = RESULT_REPETITION;
        s.root_score = 0;
        s.pv_length[1] = 0;
        pos.ply = ply_found;
        s.limits = nullptr;
        return no_move;
    }
    strong::RootMoves rm;
    collect_root_moves(s, rm);
    if (rm.count == 0) {
        const bool checked = in_check(pos);
        s.root_score = checked ? pos.ply - MATE : 0;
        s.verdict = !checked ? RESULT_STALEMATE : pos.side == WHITE ? RESULT_BLACK_MATES : RESULT_WHITE_MATES;
        pos.ply = ply_found;
        s.limits = nullptr;
        return no_move;
    }
    if (pos.fifty > FIFTY_LIMIT) {
        s.verdict = RESULT_FIFTY_MOVES;
        s.root_score = 0;
        s.pv_length[1] = 0;
        pos.ply = ply_found;
        s.limits = nullptr;
        return no_move;
    }

    // 4. Iterative deepening.
    Move best = rm.moves[0].move;
    int score = 0;
    double instability = 0;
    const int max_depth = std::min(limits.depth, MAX_DEPTH * 2);
    // The odd helpers of a parallel search start one depth deeper, to spread the work.
    int depth = 1 + (s.helper ? s.helper % 2 : 0);
    for (; depth <= max_depth; depth++) {
        take_ponder_hit(s, profile);
        if (s.helper && s.shared->stop.load(std::memory_order_relaxed)) break;
        s.iteration_depth = depth;
        if (!s.helper) publish_progress(s);
        int delta = ASPIRATION;
        int alpha = -strong::INF, beta = strong::INF;
        if (depth >= 4 && std::abs(score) < MATE_BOUND) {
            alpha = std::max(score - delta, -strong::INF);
            beta = std::min(score + delta, strong::INF);
        }
        int v = 0;
        bool raised = false;
        for (;;) {
            s.pv_length[1] = 1;
            v = strong::root(s, rm, alpha, beta, depth);
            if (s.stop) {
                // A move that beat the window's floor before the stop was searched to the end.
                if (v > alpha && s.pv_length[1] > 1) raised = true;
                break;
            }
            if (v <= alpha) {
                beta = (alpha + beta) / 2;
                alpha = std::max(v - delta, -strong::INF);
            } else if (v >= beta) {
                beta = std::min(v + delta, strong::INF);
                raised = true;
            } else {
                raised = true;
                break;
            }
            delta += delta / 2 + 5;
            if (delta > 1000) {
                alpha = -strong::INF;
                beta = strong::INF;
            }
        }
        if (s.stop) {
            if (raised) best = rm.moves[0].move;
            break;
        }
        const Move previous = best;
        best = rm.moves[0].move;
        if (depth >= 4 && v + 40 < score) s.score_dropped = 1;
        score = v;
        s.root_score = v;
        s.last_root_score = v;
        if (s.report && depth >= 3) s.report->thinking(s, v);
        if (s.report) s.report->iteration_done(s, best);

        // 5. Time: stop early when the best move is stable, go on when it changes.
        instability = instability / 2 + (strong::same_move(previous, best) ? 0.0 : 1.0);
        if (limits.timed && !s.helper) {
            if (rm.count == 1 && depth >= 2) break;
            double factor = 0.6 + 0.7 * instability;
            if (s.score_dropped) factor *= 1.4;
            const double budget = s.soft_time * std::min(factor, 2.5);
            const int elapsed = elapsed_time(s);
            if (elapsed >= 0.55 * budget) break; // the next depth would not end in time
        }
        if (std::abs(v) > MATE_BOUND && depth > MATE - std::abs(v) + 6) break;
    }
    s.iteration_depth = std::min(depth, max_depth);
    if (s.root_score == MATE - 2) s.verdict = pos.side == WHITE ? RESULT_WHITE_MATES : RESULT_BLACK_MATES;
    pos.ply = ply_found;
    s.limits = nullptr;
    return best;
}
