// The engine's turn: search, play the move, check the draws it leaves, print it and the result.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shell/shell.h"

namespace {

// Codes that mean the engine itself has no move to play: stalemate, its own mate, a standing draw.
bool engine_cannot_move(int side, int result) {
    const int mated_by = side == WHITE ? RESULT_BLACK_MATES : RESULT_WHITE_MATES;
    return result == RESULT_STALEMATE || result == mated_by || result == RESULT_FIFTY_MOVES ||
           result == RESULT_REPETITION;
}

} // namespace

void print_result_line(int code) {
    switch (code) {
    case RESULT_STALEMATE:
        std::printf("1/2-1/2 {Stalemate}\n");
        break;
    case RESULT_BLACK_MATES:
        std::printf("0-1 {Black Mates}\n");
        break;
    case RESULT_WHITE_MATES:
        std::printf("1-0 {White Mates}\n");
        break;
    case RESULT_FIFTY_MOVES:
        std::printf("1/2-1/2 {Fifty move rule}\n");
        break;
    case RESULT_REPETITION:
        std::printf("1/2-1/2 {3 fold repetition}\n");
        break;
    default:
        std::printf("1/2-1/2 {Draw}\n");
        break;
    }
}

void protocol_move_text(char *out, Move m) {
    move_to_coord(out, m);
    if (m.promoted == WKNIGHT || m.promoted == BKNIGHT) out[4] = 'm';
}

namespace {

// The move the engine plays: the book's, or the search's. The search works on its own copy of
// the game position and gives back its verdict with the move.
Move choose_move(Engine &e) {
    Game &g = e.game;
    SearchState &s = *e.search;
    s.nodes = 0;
    s.qnodes = 0;
    int error = 0;
    const Move book = book_move(e.book, g.pos, &error);
    if (error) {
        std::fprintf(stderr, "Error reading number of book entries from book!\n");
        e.exit_code = 1;
        return no_move;
    }
    if (book.from != 0) {
        std::printf("0 0 0 0 (Book move)\n");
        return book;
    }
    s.pos = g.pos;
    s.verdict = g.game_result;
    SearchLimits limits = turn_limits(e);
    e.report.expected_reply = no_move;
    e.session.searching = true;
    const Move m = run_search(e, limits);
    e.session.searching = false;
    g.time_bank = limits.time_bank;
    g.game_result = s.verdict;
    if (m.from != 0) {
        g.last_score = s.last_root_score;
        g.score_known = true;
    }
    g.expected_reply = e.report.expected_reply;
    return m;
}


void play_turn(Engine &e) {
    Game &g = e.game;
    e.session.draw_offered = false;
    e.search_clock_start = process_millis();
    const Move m = choose_move(e);
    e.search_clock_end = process_millis();
    if (e.exit_code >= 0) return;

    if (engine_cannot_move(g.computer_side, g.game_result)) {
        print_result_line(g.game_result);
        return;
    }
    // No iteration gave a move: nothing can be played, and the board must not take an empty move.
    if (m.from == 0) {
        if (g.game_result != 0) print_result_line(g.game_result);
        return;
    }

    finish_engine_move(e, m);
}

} // namespace

// The limits of the engine's search: the clock and its control, "st" and "sd", and under the
// protocol, where the clock is real, what it can pay.
SearchLimits turn_limits(const Engine &e) {
    const Game &g = e.game;
    SearchLimits limits;
    limits.timed = true;
    limits.protocol = e.session.xboard_mode != 0;
    limits.clock = g.clock;
    limits.time_bank = g.time_bank;
    limits.profile = e.session.search_profile;
    // A depth limit is the user's: the search goes to it, bounded only by a fixed time per move
    // and by what the real clock can pay.
    if (g.depth_limit > 0) {
        limits.depth = g.depth_limit;
        limits.allot = false;
    }
    if (g.move_time > 0) {
        // A little below the limit: the interface counts the time the move takes to reach it.
        const int margin = std::max(15, g.move_time / 10);
        limits.move_time = std::max(1, g.move_time - margin);
    }
    if (limits.protocol && g.clock_known) {
        if (g.move_time > 0) {
            // Under a fixed time per move the interface's clock is this move's: all of it, less
            // the margin for the interface's lag, may be spent.
            TimeControl this_move = g.clock;
            this_move.moves_to_tc = 1;
            limits.clock_cap = clock_limit(this_move, 1);
        } else {
            const long period = g.clock.moves_to_tc;
            int moves_left = 1;
            if (period > 0) moves_left = static_cast<int>(period - moves_made_by_side(g) % period);
            limits.clock_cap = clock_limit(g.clock, moves_left);
        }
    }
    return limits;
}

void answer_pings(Engine &e) {
    for (int n : e.session.pending_pings) std::printf("pong %d\n", n);
    e.session.pending_pings.clear();
}

// The engine's move on the board and to the interface, and the draws it leaves.
void finish_engine_move(Engine &e, const Move &m) {
    Game &g = e.game;
    // The offer made during the search is taken before the move answers it.
    if (e.session.draw_offered) {
        e.session.draw_offered = false;
        if (accepts_draw(e)) std::printf("offer draw\n");
    }
    char text[8];
    move_to_coord(text, m);
    play_move(e, m);
    if (third_occurrence(g.pos))
        g.game_result = RESULT_REPETITION;
    else if (g.pos.fifty > FIFTY_LIMIT)
        g.game_result = RESULT_FIFTY_MOVES;

    if (e.session.xboard_mode) {
        char sent[8];
        protocol_move_text(sent, m);
        std::printf("move %s\n", sent);
    } else {
        std::printf("\n%s\n", text);
    }
    if (g.game_result != 0) print_result_line(g.game_result);
}

void engine_turn(Engine &e) {
    play_turn(e);
    answer_pings(e);
}
