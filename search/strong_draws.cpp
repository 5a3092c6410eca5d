// The strong search's draws: contempt, repetitions as the search line and the game's rules count
// them, and the table store that keeps deep entries.
#include "search/strong.h"

namespace strong {

int draw_score(const StrongWorker &s) {
    return s.pos.side == s.tables.root_side ? -s.tables.contempt : s.tables.contempt;
}

int repetition(const StrongWorker &s) {
    const Position &pos = s.pos;
    const int fifty = pos.fifty;
    if (fifty < 4) return 0;
    const int count = pos.history_count;
    const int root = s.tables.root_count;
    const HashKey key = pos.key;
    const HashKey *history = pos.key_history.data();
    int seen = 0;
    for (int i = count - 4; i >= 0 && i >= count - fifty; i -= 2) {
        if (history[i] != key) continue;
        if (i >= root) return 1; // on the search line, the root included
        // A game position counts as the rules count it, so that the search never steers for a
        // draw that would not be given.
        if (!same_game_position(pos, i)) continue;
        if (++seen == 2) return 1;
    }
    return 0;
}

bool history_in_reach(const StrongWorker &s) {
    const Position &pos = s.pos;
    return pos.fifty >= 4 && pos.history_count - pos.fifty < s.tables.root_count - 1;
}

void store(TranspositionTable &tt, const Position &pos, int bound, int depth, int score, Move move) {
    HashEntry &e = hash_slot(tt, pos);
    const HashRecord old = read_entry(e);
    const bool same = old.key == pos.key;
    if (same && old.depth > depth + 2 && bound != EXACT) return;
    if (same && move.from == 0) move = old.move;
    tt.written = true;
    HashRecord r;
    r.key = pos.key;
    r.depth = std::clamp(depth, 0, 255);
    r.score = score_to_table(score, pos.ply);
    r.move = move;
    r.bound = bound;
    write_entry(e, r);
}

} // namespace strong
