// "legal" of the user mode: the position as a page or a program needs it to offer only legal
// moves. Two lines: "fen FEN", then "legal check=0|1 status=CODE" and the legal moves in the
// protocol's coordinates (one-step promotion as m, castling as the royal piece's own move). The
// status is the code of the result lines (0: the game goes on).
#include <cstdio>
#include <string>

#include "shell/shell.h"

void print_legal_moves(Engine &e) {
    Position &pos = e.game.pos;
    char fen[128];
    write_fen(pos, fen, move_number(e.game));
    std::string moves;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        const bool legal = try_move(pos, list, i, undo);
        take_back(pos, list, i, undo);
        if (!legal) continue;
        char text[8];
        protocol_move_text(text, list.moves[i]);
        moves += ' ';
        moves += text;
    }
    const int status = static_cast<int>(game_status(pos));
    std::printf("fen %s\nlegal check=%d status=%d%s\n", fen, in_check(pos) ? 1 : 0, status, moves.c_str());
}
