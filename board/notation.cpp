// Coordinate move notation: origin, target and a lower-case promotion letter (e2e4, e7e8q).
#include <cstdio>
#include <cstring>

#include "board/board.h"

// Turns moves into coordinate text and finds the move a text names. Text is never decoded:
// parse_coord_move generates the position's moves, prints each with move_to_coord and compares, so
// only the exact spelling matches, and try_move then decides legality.
void move_to_coord(char *out, Move m) {
    // Square 26 is a1 and a rank spans 12: e2 is 42, 42 - 26 = 16, so rank 16 / 12 + 1 = 2 and
    // file 16 % 12 = 4, 'e'.
    int d_from = m.from - 26, d_to = m.target - 26;
    int from_rank = d_from / 12 + 1, from_file = d_from % 12;
    int to_rank = d_to / 12 + 1, to_file = d_to % 12;
    if (from_rank < 1 || from_rank > 8 || from_file < 0 || from_file > 7 || to_rank < 1 || to_rank > 8 ||
        to_file < 0 || to_file > 7) {
        std::memcpy(out, "xxxx", 5);
        return;
    }
    char suffix = 0;
    switch (m.promoted) {
    case 0:
        break;
    case WKNIGHT:
    case BKNIGHT:
        suffix = 'n';
        break;
    case WROOK:
    case BROOK:
        suffix = 'r';
        break;
    case WBISHOP:
    case BBISHOP:
        suffix = 'b';
        break;
    default:
        suffix = 'q';
        break;
    }
    out[0] = static_cast<char>('a' + from_file);
    out[1] = static_cast<char>('0' + from_rank);
    out[2] = static_cast<char>('a' + to_file);
    out[3] = static_cast<char>('0' + to_rank);
    out[4] = suffix;
    out[5] = 0;
}

int parse_coord_move(Position &pos, const char *text, Move *out) {
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int found = 0;
    char buf[8];
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        move_to_coord(buf, list.moves[i]);
        if (std::strcmp(buf, text) != 0) continue;
        if (try_move(pos, list, i, undo)) {
            *out = list.moves[i];
            found = 1;
        }
        // Needed after a refused try_move too; without a legal match *out stays untouched.
        take_back(pos, list, i, undo);
    }
    return found;
}
