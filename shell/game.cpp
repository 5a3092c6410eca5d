// The game's moves and positions: moves kept for take-backs, take-backs by replay from the
// game's start, and positions set up from a FEN text or an edit session.
#include <cstdio>

#include "shell/shell.h"

void play_move(Engine &e, const Move &m) {
    Game &g = e.game;
    g.results.push_back(g.game_result);
    g.sides.push_back(g.pos.side);
    g.moves.push_back(m);
    g.result_announced = false;
    play_game_move(g.pos, m);
}

// The position before the last moves is the start with the other moves played again: board,
// key, en passant, castling state, fifty count, key history and piece count all come back as
// they were, by the same code that made them. A side to move that "white" or "black" set
// between moves is set again where it was.
bool take_back_moves(Engine &e, int count) {
    Game &g = e.game;
    if (count <= 0 || static_cast<int>(g.moves.size()) < count) return false;
    const size_t keep = g.moves.size() - static_cast<size_t>(count);
    g.game_result = g.results[keep];
    const int side_then = g.sides[keep];
    g.moves.resize(keep);
    g.results.resize(keep);
    g.sides.resize(keep);
    g.pos = g.start;
    for (size_t i = 0; i < keep; i++) {
        g.pos.side = g.sides[i];
        play_game_move(g.pos, g.moves[i]);
    }
    g.pos.side = side_then;
    g.result_announced = false;
    g.expected_reply = no_move;
    return true;
}

int set_up_game(Engine &e, const Setup &s) {
    Game &g = e.game;
    const int error = setup_position(g.pos, s);
    if (error != SETUP_OK) return error;
    ensure_history_room(g.pos);
    g.start = g.pos;
    g.start_ply = 2 * (s.move_number - 1) + (s.side == BLACK ? 1 : 0);
    g.moves.clear();
    g.results.clear();
    g.sides.clear();
    g.game_result = 0;
    g.result_announced = false;
    g.expected_reply = no_move;
    g.score_known = false;
    return SETUP_OK;
}

void report_setup_error(const Engine &e, int error) {
    // The user mode says why under the protocol too; a plain start keeps its first version's line.
    if (!e.session.xboard_mode) std::printf("Illegal position: %s\n", setup_error_text(error));
    else if (e.user.on) std::printf("tellusererror Illegal position: %s\n", setup_error_text(error));
    else std::printf("tellusererror Illegal position\n");
}

int move_number(const Game &g) { return (g.start_ply + static_cast<int>(g.moves.size())) / 2 + 1; }

int moves_made_by_side(const Game &g) { return (g.start_ply + static_cast<int>(g.moves.size())) / 2; }

namespace {

// The square of a text such as "e4"; -1 when it is none.
int square_index(const char *t) {
    if (t[0] < 'a' || t[0] > 'h' || t[1] < '1' || t[1] > '8' || t[2] != '\0') return -1;
    return (t[1] - '1') * 8 + (t[0] - 'a');
}

} // namespace

// What xboard sends between "edit" and ".": "#" empties the board, "c" changes the colour of
// the pieces placed, a letter and a square put a piece there ("x" empties the square). The
// protocol's rules for the result: castling where the royal piece and the rook stand at home,
// no en passant, a fifty count of zero, no earlier position for repetitions.
void edit_line(Engine &e, const char *line) {
    EditSession &edit = e.session.edit;
    if (line[0] == '#' && line[1] == '\0') {
        edit.setup.squares.fill(EMPTY);
        return;
    }
    if (line[0] == 'c' && line[1] == '\0') {
        edit.colour ^= 1;
        return;
    }
    if (line[0] == '.' && line[1] == '\0') {
        edit.active = false;
        edit.setup.castling = {true, true, true, true};
        edit.setup.ep_square = 0;
        edit.setup.fifty = 0;
        edit.setup.move_number = 1;
        const int error = set_up_game(e, edit.setup);
        if (error != SETUP_OK) report_setup_error(e, error);
        return;
    }
    const int sq = line[0] ? square_index(line + 1) : -1;
    if (sq < 0) return; // not a placement: nothing to do
    const char letter = line[0];
    if (letter == 'x' || letter == 'X') {
        edit.setup.squares[sq] = EMPTY;
        return;
    }
    const int white_code = piece_of_letter(static_cast<char>(letter & ~0x20)); // capitals
    if (white_code == EMPTY) return;
    edit.setup.squares[sq] = edit.colour == WHITE ? white_code : white_code + 1;
}
