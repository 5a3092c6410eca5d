// The search driver: the book, the time allotment, iterative deepening and the clocks.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "book/book.h"
#include "search/search.h"
#include "shell/shell.h"

long nodes = 0;            // legal moves made by the search, quiescence included
long qnodes = 0;           // of those, the quiescence search's
int iteration_depth = 0;   // iteration in progress, 1..MAX_DEPTH
int time_for_move = 0;     // centiseconds allotted to this move; the time check may double it
int time_bank = 0;         // centiseconds saved under a conventional control; may go negative
int may_extend_time = 0;   // the one extension of this move is still to be had
int last_root_score = 0;   // root score of the last accepted iteration, kept across moves
WallTime search_start{};   // when the engine's turn began

WallTime wall_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return {static_cast<long>(ts.tv_sec), static_cast<long>(ts.tv_nsec / 1000000)};
}

long process_millis() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + static_cast<long>(ts.tv_nsec / 1000000);
}

int elapsed_time() {
    const WallTime now = wall_now();
    return static_cast<int>((now.seconds - search_start.seconds) * 100 + (now.millis - search_start.millis) / 10);
}

namespace {

// The clocks come from the interface as they are; a share of a huge clock (or a bank grown
// from a huge increment) still has to fit the int it is kept in.
int clamp_centiseconds(double t) {
    if (std::isnan(t)) return 0;
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

} // namespace

void allocate_time() {
    if (moves_to_tc != 0) {
        // Conventional control: the period's time shared evenly, plus two thirds of the bank.
        // A second is kept back for safety; at controls of under two seconds a move that second
        // would leave nothing or less, so a move keeps at least half its share there.
        const double share = static_cast<double>(base_time) / static_cast<double>(moves_to_tc);
        const double base = std::max(share - 100.0, share / 2.0);
        if (time_bank == 0) {
            time_for_move = clamp_centiseconds(base);
        } else {
            const double k = time_bank;
            time_for_move = clamp_centiseconds(base + 2.0 * k / 3.0);
            time_bank = static_cast<int>(k - 2.0 * k / 3.0);
        }
        return;
    }
    // Incremental or sudden death: a share g of the clock, more when behind, less when ahead.
    const double tl = static_cast<double>(time_left);
    const double ot = static_cast<double>(opp_time);
    const double inc = static_cast<double>(increment);
    const double m = static_cast<double>(base_time);
    double g = 30.0;
    if (xboard_mode) {
        // 1. The opponent ahead on the clock.
        if (tl < 4.0 * m / 5.0 || (minutes_per_game < 6 && increment == 0)) {
            if (ot - tl > ot / 5.0) g = 50.0;
            else if (ot - tl > ot / 10.0) g = 40.0;
            else if (ot - tl > ot / 20.0) g = 35.0;
        }
        // 2. Our own lead.
        if (tl - ot > tl / 5.0) g -= 15.0;
        else if (tl - ot > tl / 10.0) g -= 10.0;
        else if (tl - ot > tl / 20.0) g -= 5.0;
    }
    // 3. Under a minute and almost no increment: play faster.
    if (tl <= 6000.0 && inc < 300.0) g += 30.0;
    // 4., 5. The share, and as much of the increment as the clock can spare.
    double t = tl / g;
    if (inc != 0.0) {
        if (tl - inc - t > 500.0) t += inc;
        else if (tl - t - 2.0 * inc / 3.0 > 100.0) t += 2.0 * inc / 3.0;
    }
    time_for_move = clamp_centiseconds(t);
}

void clear_search_tables() {
    std::memset(pv, 0, sizeof pv);
    std::memset(history_scores, 0, sizeof history_scores);
    for (int p = 0; p < MAX_PLY; p++) {
        killer1[p] = killer2[p] = killer3[p] = no_move;
        killer_score1[p] = killer_score2[p] = -MATE;
    }
}

Move think() {
    // 1. The book answers without a search.
    const Move book = book_move();
    if (book.from != 0) {
        std::printf("0 0 0 0 (Book move)\n");
        return book;
    }

    // 2.-4.
    may_extend_time = 1;
    nodes = 0;
    qnodes = 0;
    allocate_time();
    clear_search_tables();

    // 5. Iterative deepening; the first three depths are searched whatever the clock says.
    Move best = no_move;
    for (iteration_depth = 1; iteration_depth <= MAX_DEPTH; iteration_depth++) {
        if (iteration_depth > 3 && 3LL * elapsed_time() > 2LL * time_for_move) break;
        const int ep = pos.ep_square;
        const Move m = search_root(iteration_depth);
        pos.ep_square = ep;
        // An iteration stopped inside its first move says nothing: the last one stands.
        if (!root_unfinished) {
            best = m;
            last_root_score = root_score;
            if (pv_length[1] <= 2 && iteration_depth > 1 && std::abs(root_score) < MATE_BOUND &&
                game_result != RESULT_STALEMATE && game_result != RESULT_FIFTY_MOVES && game_result != RESULT_REPETITION)
                pv_from_hash(iteration_depth);
            if (post_output && iteration_depth >= 3) print_thinking(root_score);
        }
        // The next iteration's killers must earn their places anew.
        for (int p = 0; p < MAX_PLY; p++) killer_score1[p] = killer_score2[p] = -MATE;
    }

    // 6. Under a conventional control, what this move did not use goes to the bank.
    if (moves_to_tc != 0)
        time_bank = clamp_centiseconds(static_cast<double>(time_bank) + time_for_move + static_cast<double>(increment) -
                                       elapsed_time());

    // 7.
    return best;
}
