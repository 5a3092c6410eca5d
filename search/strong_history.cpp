// The strong search's statistics: the history of quiet moves by side, origin and target, the
// continuation history by the move one and two plies before, the killers and the counter moves.
#include <cstring>

#include "search/strong.h"
#include "search/strong_rules.h"

namespace strong {

namespace {

// Moves an entry towards the bound by the bonus, less as it nears it.
inline void bump(int16_t &entry, int bonus) {
    // The last term shrinks a gain as the entry nears its limit: at STRONG_HISTORY_MAX a bonus b
    // adds nothing, while at -STRONG_HISTORY_MAX it adds 2b, so a stale verdict turns round
    // quickly.
    const int v = entry + bonus - entry * std::abs(bonus) / STRONG_HISTORY_MAX;
    entry = static_cast<int16_t>(std::clamp(v, -STRONG_HISTORY_MAX, STRONG_HISTORY_MAX));
}

// Updates the same three entries that quiet_score sums. It needs the node's own position, with the
// tried move taken back, because side and ply select the entries.
void update_quiet_stats(StrongWorker &s, const Move &m, int piece, int bonus) {
    StrongTables &t = s.tables;
    const int ply = s.pos.ply;
    const int to = sq64(m.target);
    bump(t.history[s.pos.side][sq64(m.from)][to], bonus);
    const StrongFrame &f1 = t.frames[ply - 1];
    if (f1.piece != EMPTY) bump(t.continuation[f1.piece][f1.target][piece][to], bonus);
    if (ply >= 2) {
        const StrongFrame &f2 = t.frames[ply - 2];
        if (f2.piece != EMPTY) bump(t.continuation[f2.piece][f2.target][piece][to], bonus);
    }
}

} // namespace

void record_quiet_cutoff(StrongWorker &s, int depth, const Move &best, const Move *quiets, const int *pieces,
                         int tried) {
    StrongTables &t = s.tables;
    const int ply = s.pos.ply;
    const int bonus = rules::history_bonus(s.tune, depth);
    // The best move gains only if it is itself among quiets[0..tried).
    for (int i = 0; i < tried; i++) {
        const bool is_best = same_move(quiets[i], best);
        update_quiet_stats(s, quiets[i], pieces[i], is_best ? bonus : -bonus);
    }
    StrongFrame &f = t.frames[ply];
    // Without this test a repeated cutoff would fill both slots with one move. If the second
    // killer cuts off, the two swap: A, B becomes B, A.
    if (!same_move(f.killers[0], best)) {
        f.killers[1] = f.killers[0];
        f.killers[0] = best;
    }
    const StrongFrame &prev = t.frames[ply - 1];
    if (prev.piece != EMPTY) t.counter[prev.piece][prev.target] = best;
}

void record_capture_cutoff(StrongWorker &s, int depth, const Move &best, const Move *captures,
                           const int *pieces, int tried) {
    const int bonus = rules::history_bonus(s.tune, depth);
    for (int i = 0; i < tried; i++) {
        const Move &m = captures[i];
        // When best is a quiet move nothing here matches it, so each capture tried loses.
        bump(s.tables.capture[pieces[i]][sq64(m.target)][m.captured], same_move(m, best) ? bonus : -bonus);
    }
}

void fade_history(StrongWorker &s) {
    StrongTables &t = s.tables;
    // EMPTY pieces make the lookups one and two plies back skip frames that no move has filled
    // yet. Of the statistics only history is halved; the continuation, capture and counter tables
    // carry over as they are.
    for (auto &f : t.frames) f = StrongFrame{0, EMPTY, 0, {no_move, no_move}, 0, no_move};
    for (auto &side : t.history)
        for (auto &from : side)
            for (auto &h : from) h = static_cast<int16_t>(h / 2);
}

} // namespace strong

// Forgets what earlier searches learned, corrections included. The frames are left alone, since
// fade_history resets them when a search starts.
void clear_strong_tables(StrongWorker &s) {
    StrongTables &t = s.tables;
    std::memset(t.history, 0, sizeof t.history);
    std::memset(t.continuation, 0, sizeof t.continuation);
    std::memset(t.counter, 0, sizeof t.counter);
    std::memset(t.capture, 0, sizeof t.capture);
    std::memset(t.pawn_correction, 0, sizeof t.pawn_correction);
    std::memset(t.material_correction, 0, sizeof t.material_correction);
}
