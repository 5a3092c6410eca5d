// The board's own rules for scripts/session-fuzz, one question a line on standard input, one
// answer a line on standard output:
//   moves FEN                      the legal moves in coordinates, blank-separated ("-" for none)
//   legal MOVE<TAB>FEN<TAB>FEN...  "yes<TAB>FEN..." when the move is legal in one of the positions
//                                  (newest first: the first that allows it counts), in
//                                  one with the other side to move, or one move after either of
//                                  them (a move the engine's opponent typed), with
//                                  every position after it; else "no"
// FENs are read as the engine writes them (M for the one-step piece); a FEN that is no playable
// position counts as none. The fifty-move count is read as at most 100, since the board refuses
// a position past the rule and the engine's own "fen" shows a game played on past it.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"

namespace {

// As the engine holds it: a position whose side not to move stands in check is one that
// "white" or "black" made, so it is set up for the other side and the side then changed, as
// those commands change it.
bool set_up(const std::string &fen, Position &pos) {
    Setup s;
    if (parse_fen(fen.c_str(), s) != SETUP_OK) return false;
    if (s.fifty > FEN_FIFTY_MAX) s.fifty = FEN_FIFTY_MAX;
    init_game(pos);
    const int error = setup_position(pos, s);
    if (error != SETUP_CHECK) return error == SETUP_OK;
    s.side ^= 1;
    s.ep_square = 0;
    if (setup_position(pos, s) != SETUP_OK) return false;
    pos.side ^= 1;
    return true;
}

// The legal moves, each with the position after it.
std::vector<std::pair<std::string, Position>> legal_moves(const Position &start) {
    std::vector<std::pair<std::string, Position>> out;
    Position pos = start;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    for (int i = 0; i < list.count; i++) {
        Undo undo;
        const bool legal = try_move(pos, list, i, undo);
        take_back(pos, list, i, undo);
        if (!legal) continue;
        char text[8];
        move_to_coord(text, list.moves[i]);
        Position after = start;
        play_game_move(after, list.moves[i]);
        out.emplace_back(text, after);
    }
    return out;
}

// The same position with the other side to move, as "white" and "black" leave it.
Position flipped(const Position &pos) {
    Position out = pos;
    out.side ^= 1;
    return out;
}

// The position after the move, when it is legal here.
bool after_move(const Position &pos, const std::string &move, Position &after) {
    for (const auto &[text, next] : legal_moves(pos))
        if (text == move) {
            after = next;
            return true;
        }
    return false;
}

// The position, the position with the other side to move, and the positions one move after
// either: where an engine's move may come from after the lines an interface sends between two
// "fen" lines. Every position after the move where it is legal in one of them (a later move of
// the same step may start from any of them).
void legal_near(const Position &pos, const std::string &move, std::vector<Position> &afters) {
    const Position sides[] = {pos, flipped(pos)};
    Position after;
    for (const Position &p : sides)
        if (after_move(p, move, after)) afters.push_back(after);
    for (const Position &p : sides)
        for (const auto &[text, next] : legal_moves(p)) {
            if (after_move(next, move, after)) afters.push_back(after);
            if (after_move(flipped(next), move, after)) afters.push_back(after);
        }
}

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    for (std::string line; std::getline(std::cin, line);) {
        if (line.rfind("moves ", 0) == 0) {
            Position pos;
            std::string answer;
            if (set_up(line.substr(6), pos))
                for (const auto &[text, after] : legal_moves(pos))
                    answer += (answer.empty() ? "" : " ") + text;
            std::cout << (answer.empty() ? "-" : answer) << std::endl;
        } else if (line.rfind("legal ", 0) == 0) {
            std::vector<std::string> fields;
            std::istringstream in(line.substr(6));
            for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
            std::string move = fields.empty() ? "" : fields[0];
            if (move.size() == 5 && move[4] == 'm') move[4] = 'n';
            std::vector<Position> afters;
            Position pos;
            // The positions are given newest first: the first in which the move is legal gives
            // every position it may leave.
            for (size_t i = 1; i < fields.size() && afters.empty(); i++)
                if (set_up(fields[i], pos)) legal_near(pos, move, afters);
            std::string answer;
            for (const Position &a : afters) {
                char fen[128];
                write_fen(a, fen, 1);
                answer += std::string("\t") + fen;
            }
            std::cout << (afters.empty() ? std::string("no") : "yes" + answer) << std::endl;
        } else {
            std::cout << "?" << std::endl;
        }
    }
    return 0;
}
