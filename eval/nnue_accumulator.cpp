// The network's accumulators in a search: each ply's entry is brought to the position from the
// entry a ply above (or from its own last board, whichever differs on fewer squares) by the
// inputs of the squares that changed; a full refresh when both differ on many squares. A move
// changes two squares (castling and en passant three or four), a pass none. A perspective whose
// view changed (its royal piece moved to another bucket or across the mirror) is refreshed alone,
// from the thread's cache of that view's last refresh when there is one (NnueStack::cache).
#include <algorithm>
#include <cstring>

#include "eval/nnue.h"

namespace {

constexpr int REFRESH_SQUARES = 8; // beyond this many changed squares a refresh is as cheap

void read_board(const Position &pos, uint8_t *out) {
    for (int rank = 0; rank < 8; rank++) {
        const int *row = &pos.board[make_square(0, rank)];
        for (int file = 0; file < 8; file++) out[rank * 8 + file] = static_cast<uint8_t>(row[file]);
    }
}

int differences(const uint8_t *a, const uint8_t *b) {
    int n = 0;
    for (int i = 0; i < 64; i++) n += a[i] != b[i];
    return n;
}

// The perspective's view of the position, by its royal piece's square.
int view_of(const NnueNetwork &net, int perspective, const Position &pos) {
    if (net.buckets == 1 && !net.mirror) return perspective == WHITE ? 0 : 56;
    const Square royal = pos.royal_square[perspective];
    return nnue_view(net, perspective, (rank_of(royal) - 1) * 8 + file_of(royal));
}

// One perspective's sums of a board from the bias.
void refresh_perspective(const NnueNetwork &net, NnueAccumulator &acc, int p, int view,
                         const uint8_t *board) {
    int adds[64];
    int count = 0;
    for (int i = 0; i < 64; i++)
        if (board[i] != EMPTY) adds[count++] = nnue_feature(view, p, board[i], i);
    nnue_accumulate(net, net.ft_bias.data(), acc.values[p], adds, count, nullptr, 0);
    int32_t linear = 0;
    for (int a = 0; a < count; a++) linear += net.psqt[adds[a]];
    acc.psqt[p] = linear;
    acc.view[p] = view;
}

// The same from the cache entry of the perspective's view: the entry is brought to the board by
// the squares that differ (filled in full the first time), then copied.
void refresh_cached(const NnueNetwork &net, NnueStack &stack, NnueAccumulator &acc, int p, int view,
                    const uint8_t *board) {
    NnueCacheEntry &e = stack.cache[size_t((p * NNUE_MAX_BUCKETS + (view >> 6)) * 2 + ((view & 7) != 0))];
    if (e.net != &net) {
        std::memset(e.board, EMPTY, sizeof e.board);
        std::memcpy(e.values, net.ft_bias.data(), sizeof(int16_t) * net.hidden);
        e.psqt = 0;
        e.net = &net;
    }
    int adds[64], subs[64];
    int add_count = 0, sub_count = 0;
    for (int i = 0; i < 64; i++) {
        if (e.board[i] == board[i]) continue;
        if (e.board[i] != EMPTY) subs[sub_count++] = nnue_feature(view, p, e.board[i], i);
        if (board[i] != EMPTY) adds[add_count++] = nnue_feature(view, p, board[i], i);
    }
    nnue_accumulate(net, e.values, e.values, adds, add_count, subs, sub_count);
    for (int a = 0; a < add_count; a++) e.psqt += net.psqt[adds[a]];
    for (int r = 0; r < sub_count; r++) e.psqt -= net.psqt[subs[r]];
    std::memcpy(e.board, board, sizeof e.board);
    std::memcpy(acc.values[p], e.values, sizeof(int16_t) * net.hidden);
    acc.psqt[p] = e.psqt;
    acc.view[p] = view;
}

// Brings dst (whose board is `now`) from src's board by the changed squares' inputs; a
// perspective whose view differs from src's is refreshed.
void update(const NnueNetwork &net, NnueStack &stack, const NnueAccumulator &src, NnueAccumulator &dst,
            const uint8_t *now, const int *views) {
    for (int p = 0; p < 2; p++) {
        const int view = views[p];
        if (view != src.view[p]) {
            refresh_cached(net, stack, dst, p, view, now);
            continue;
        }
        int adds[2 * REFRESH_SQUARES], subs[2 * REFRESH_SQUARES];
        int add_count = 0, sub_count = 0;
        for (int i = 0; i < 64; i++) {
            if (src.board[i] == now[i]) continue;
            if (src.board[i] != EMPTY) subs[sub_count++] = nnue_feature(view, p, src.board[i], i);
            if (now[i] != EMPTY) adds[add_count++] = nnue_feature(view, p, now[i], i);
        }
        nnue_accumulate(net, src.values[p], dst.values[p], adds, add_count, subs, sub_count);
        int32_t linear = src.psqt[p];
        for (int a = 0; a < add_count; a++) linear += net.psqt[adds[a]];
        for (int r = 0; r < sub_count; r++) linear -= net.psqt[subs[r]];
        dst.psqt[p] = linear;
        dst.view[p] = view;
    }
}

} // namespace

void nnue_refresh(const NnueNetwork &net, NnueAccumulator &acc, const Position &pos) {
    read_board(pos, acc.board);
    for (int p = 0; p < 2; p++) refresh_perspective(net, acc, p, view_of(net, p, pos), acc.board);
    acc.net = &net;
}

int nnue_evaluate(const NnueNetwork &net, NnueStack &stack, const Position &pos) {
    if (stack.plies.empty()) {
        stack.plies.resize(MAX_PLY + 8);
        stack.cache.resize(2 * NNUE_MAX_BUCKETS * 2);
    }
    const int ply = std::clamp(pos.ply, 0, static_cast<int>(stack.plies.size()) - 1);
    NnueAccumulator &acc = stack.plies[ply];
    uint8_t now[64];
    read_board(pos, now);
    const int views[2] = {view_of(net, 0, pos), view_of(net, 1, pos)};
    // 1. The nearer of the two boards: the ply above's, or this entry's own.
    const NnueAccumulator *from = nullptr;
    int best = REFRESH_SQUARES + 1;
    if (acc.net == &net) {
        best = differences(acc.board, now);
        from = &acc;
    }
    if (ply > 0 && best > 0 && stack.plies[ply - 1].net == &net) {
        const int d = differences(stack.plies[ply - 1].board, now);
        if (d < best) {
            best = d;
            from = &stack.plies[ply - 1];
        }
    }
    // 2. The update, or a refresh when both are far.
    if (from && best <= REFRESH_SQUARES) {
        if (best > 0) update(net, stack, *from, acc, now, views);
        else if (from != &acc) {
            for (int p = 0; p < 2; p++)
                std::memcpy(acc.values[p], from->values[p], sizeof(int16_t) * net.hidden);
            std::memcpy(acc.psqt, from->psqt, sizeof acc.psqt);
            std::memcpy(acc.view, from->view, sizeof acc.view);
        }
        std::memcpy(acc.board, now, sizeof now);
        acc.net = &net;
    } else {
        std::memcpy(acc.board, now, sizeof now);
        for (int p = 0; p < 2; p++) refresh_cached(net, stack, acc, p, views[p], now);
        acc.net = &net;
    }
    return nnue_output(net, acc, pos.side);
}
