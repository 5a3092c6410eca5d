// The engine's turn: search, play the move, check the draws it leaves, print it and the result.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "search/search.h"
#include "shell/shell.h"

long search_clock_start = 0; // process clock in milliseconds just before the last search
long search_clock_end = 0;   // and just after it; "nps" divides by the difference

namespace {

constexpr int MIN_FIFTY_FOR_REPETITION = 6; // reversible plies before the repetition count is made

// Codes that mean the engine itself has no move to play: stalemate, its own mate, a standing draw.
bool engine_cannot_move(int side, int result) {
    const int mated_by = side == WHITE ? RESULT_BLACK_MATES : RESULT_WHITE_MATES;
    return result == RESULT_STALEMATE || result == mated_by || result == RESULT_FIFTY_MOVES ||
           result == RESULT_REPETITION;
}

// The position now on the board occurred at least twice before with the same side to move,
// within the plies since the last capture or pawn move.
bool third_repetition() {
    if (pos.fifty < MIN_FIFTY_FOR_REPETITION) return false;
    int seen = 0;
    for (int i = pos.history_count - 2; i >= pos.history_count - pos.fifty && i >= 0; i -= 2)
        if (pos.key_history[i] == pos.key) seen++;
    return seen >= 2;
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

void engine_turn() {
    nodes = 0;
    qnodes = 0;
    ply = 0;
    search_start = wall_now();
    search_clock_start = process_millis();
    const Move m = think();
    search_clock_end = process_millis();

    if (engine_cannot_move(computer_side, game_result)) {
        print_result_line(game_result);
        return;
    }
    // No iteration gave a move: nothing can be played, and the board must not take an empty move.
    if (m.from == 0) {
        if (game_result != 0) print_result_line(game_result);
        return;
    }

    char text[8];
    move_to_coord(text, m);
    play_game_move(m);
    if (third_repetition())
        game_result = RESULT_REPETITION;
    else if (pos.fifty > FIFTY_LIMIT)
        game_result = RESULT_FIFTY_MOVES;

    if (xboard_mode) {
        char sent[8];
        protocol_move_text(sent, m);
        std::printf("move %s\n", sent);
    } else {
        std::printf("\n%s\n", text);
    }
    if (game_result != 0) print_result_line(game_result);
}
