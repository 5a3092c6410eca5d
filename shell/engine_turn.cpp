// The engine's turn: search, play the move, check the draws it leaves, print it and the result.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shell/shell.h"

namespace {

// Codes that mean the engine itself has no move to play: stalemate, its own mate, a standing draw.
bool engine_cannot_move(int side, int result) {
    const GameStatus mated_by = side == WHITE ? GameStatus::BlackMates : GameStatus::WhiteMates;
    const GameStatus r = static_cast<GameStatus>(result);
    return r == GameStatus::Stalemate || r == mated_by || r == GameStatus::FiftyMoves ||
           r == GameStatus::Repetition;
}

} // namespace

void print_result_line(int code) {
    switch (static_cast<GameStatus>(code)) {
    case GameStatus::Stalemate:
        std::printf("1/2-1/2 {Stalemate}\n");
        break;
    case GameStatus::BlackMates:
        std::printf("0-1 {Black Mates}\n");
        break;
    case GameStatus::WhiteMates:
        std::printf("1-0 {White Mates}\n");
        break;
    case GameStatus::FiftyMoves:
        std::printf("1/2-1/2 {Fifty move rule}\n");
        break;
    case GameStatus::Repetition:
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
// the game position.
Move choose_move(Engine &e) {
    Game &g = e.game;
    e.last_search = SearchResult{};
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
    SearchRequest request;
    request.pos = g.pos;
    request.limits = turn_limits(e);
    const SearchResult r = run_search(e, ShellMode::Thinking, request);
    e.session.mode = ShellMode::Waiting;
    g.time_bank = r.time_bank;
    if (r.best.from != 0) {
        g.last_score = r.score;
        g.score_known = true;
    }
    g.expected_reply = e.report.expected_reply;
    return r.best;
}

void play_turn(Engine &e) {
    e.session.draw_offered = false;
    e.search_clock_start = process_millis();
    const Move m = choose_move(e);
    e.search_clock_end = process_millis();
    if (e.exit_code >= 0) return;
    play_or_announce(e, m);
}

} // namespace

// The engine's move, or the result that stands in its place. A game already over stays over.
void play_or_announce(Engine &e, const Move &m) {
    Game &g = e.game;
    const GameStatus before = game_status(g.pos);
    if (before != GameStatus::Ongoing) g.game_result = static_cast<int>(before);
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

// The limits of the engine's search: the clock as the interface gave it, "st" and "sd", the
// profile and its numbers. The profile's time owner decides what they allow.
SearchLimits turn_limits(const Engine &e) {
    const Game &g = e.game;
    SearchLimits limits;
    limits.timed = true;
    limits.profile = e.session.search_profile;
    limits.tunables = e.session.tunables;
    limits.game_result = g.game_result;
    TimeRequest &t = limits.time;
    t.clock = g.clock;
    t.kind = !e.session.xboard_mode ? ClockKind::Nominal
             : g.clock_known        ? ClockKind::Real
                                    : ClockKind::Reported;
    t.time_bank = g.time_bank;
    t.fixed_time = g.move_time;
    t.moves_made = moves_made_by_side(g);
    // A depth limit is the user's: the search goes to it, bounded only by a fixed time per move
    // and by what the real clock can pay.
    if (g.depth_limit > 0) {
        limits.depth = g.depth_limit;
        t.depth_set = true;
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
    // The position the move leaves: a mate ends the game, and so does a draw the rules give
    // (a stalemate the interface sees for itself).
    const GameStatus after = game_status(g.pos);
    if (after != GameStatus::Ongoing && after != GameStatus::Stalemate)
        g.game_result = static_cast<int>(after);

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
