// Answers about the game that the interface asks for: a draw offer, a hint, the book's moves.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "shell/shell.h"

namespace {

// A draw is level for the engine when its own score of the position lies within a quarter of
// a pawn of zero: the score of its last search of this game. An offer made while the engine
// searches for its own move is answered when that search is over, with its score.
constexpr int DRAW_MARGIN = 25;

} // namespace

bool accepts_draw(const Engine &e) {
    return e.game.score_known && std::abs(e.game.last_score) <= DRAW_MARGIN;
}

namespace {

// The book's most frequent move of the position, or no_move.
Move book_favourite(Engine &e, Position &pos) {
    MoveList list;
    std::array<int, MAX_MOVES> count;
    if (book_counts(e.book, pos, list, count) != 0) return no_move;
    int best = -1;
    for (int i = 0; i < list.count; i++)
        if (count[i] > 0 && (best < 0 || count[i] > count[best])) best = i;
    return best < 0 ? no_move : list.moves[best];
}

} // namespace

// The reply the engine expects to its own move: while it searches for that move, the one its
// line so far expects after it; otherwise the one its last move's line expected; where no line
// expects one (after a book move), the book's favourite.
void print_hint(Engine &e) {
    Position after = e.game.pos;
    Move reply = e.game.expected_reply;
    if (own_search(e.session)) {
        Move best;
        {
            std::lock_guard<std::mutex> guard(e.report.lock);
            reply = e.report.expected_reply;
            best = e.report.expected_best;
        }
        char text[8];
        move_to_coord(text, best);
        Move legal;
        if (best.from == 0 || !parse_coord_move(after, text, &legal)) return;
        play_game_move(after, legal);
    }
    char text[8];
    move_to_coord(text, reply);
    Move legal;
    if (reply.from == 0 || !parse_coord_move(after, text, &legal)) legal = book_favourite(e, after);
    if (legal.from == 0) return;
    protocol_move_text(text, legal);
    std::printf("Hint: %s\n", text);
}

// One line per book move, " <move> <count>", most frequent first; then the empty line that
// ends the list.
void print_book_moves(Engine &e) {
    MoveList list;
    std::array<int, MAX_MOVES> count;
    const int status = book_counts(e.book, e.game.pos, list, count);
    std::array<int, MAX_MOVES> order;
    int n = 0;
    if (status == 0)
        for (int i = 0; i < list.count; i++)
            if (count[i] > 0) order[n++] = i;
    std::stable_sort(order.begin(), order.begin() + n, [&](int a, int b) { return count[a] > count[b]; });
    if (n == 0) std::printf(" no book moves\n");
    char text[8];
    for (int k = 0; k < n; k++) {
        protocol_move_text(text, list.moves[order[k]]);
        std::printf(" %s %d\n", text, count[order[k]]);
    }
    std::printf("\n");
}
