// The game's status on the board: whether the game in the position is over by the rules, and how.
#include "board/board.h"

bool has_legal_move(Position &pos) {
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        const bool legal = try_move(pos, list, i, undo);
        take_back(pos, list, i, undo);
        if (legal) return true;
    }
    return false;
}

// A repeated position has been reached before without the game ending, so its test comes
// first; a move that mates ends the game however many plies went before it.
GameStatus game_status(Position &pos) {
    if (third_occurrence(pos)) return GameStatus::Repetition;
    if (!has_legal_move(pos)) {
        if (!in_check(pos)) return GameStatus::Stalemate;
        return pos.side == WHITE ? GameStatus::BlackMates : GameStatus::WhiteMates;
    }
    if (pos.fifty > FIFTY_LIMIT) return GameStatus::FiftyMoves;
    return GameStatus::Ongoing;
}

GameStatus announced_status(const Position &root, const Move &m) {
    Position pos = root;
    const GameStatus here = game_status(pos);
    if (here != GameStatus::Ongoing || m.from == 0) return here;
    play_game_move(pos, m);
    const GameStatus after = game_status(pos);
    return after == GameStatus::Stalemate ? GameStatus::Ongoing : after;
}
