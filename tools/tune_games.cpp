// The tuner's data: quiet positions of games with their results.
#include <fstream>
#include <sstream>
#include <string>

#include "tools/tune.h"
#include "book/book.h"
#include "search/internal.h"

namespace {

// read_games counts a ply after playing it, so the first position that may be sampled is the one
// after the 16th ply.
constexpr int SKIP_PLIES = 16;       // the opening's positions say little about the result
constexpr int VALIDATION_EVERY = 10; // every tenth game is held out
constexpr int SAMPLE_EVERY = 1;      // of a game's quiet positions, every second: neighbours say the same

// Square i is rank * 8 + file, so bit 10 of moved is file 2 on rank 1. unpack must read the same
// order. The king squares and the piece list are not stored, because unpack derives them from the
// board.
Sample pack(const Position &pos, float result) {
    Sample s{};
    s.moved = 0;
    for (int i = 0; i < 64; i++) {
        const Square sq = make_square(i % 8, i / 8);
        s.board[i] = static_cast<uint8_t>(pos.board[sq]);
        if (pos.moved[sq]) s.moved |= uint64_t{1} << i;
    }
    s.side = static_cast<uint8_t>(pos.side);
    s.castled_white = static_cast<uint8_t>(pos.castled[WHITE]);
    s.castled_black = static_cast<uint8_t>(pos.castled[BLACK]);
    s.piece_count = static_cast<int8_t>(pos.piece_count);
    s.result = result;
    return s;
}

// No capture or promotion wins material, and no check: the static score is what the
// quiescence search would find.
bool quiet(Position &pos) {
    // Tested first, so no captures are generated for a position in check.
    if (in_check(pos)) return false;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list, CAPTURES_ONLY);
    for (int i = 0; i < list.count; i++)
        if (see(pos, list.moves[i]) > 0) return false;
    return true;
}

} // namespace

// Inverse of pack. A king's square is written only when its code is met on the board, so a board
// without that king leaves the old value in pos.
void unpack(const Sample &s, Position &pos) {
    for (int i = 0; i < 64; i++) {
        const Square sq = make_square(i % 8, i / 8);
        pos.board[sq] = s.board[i];
        pos.moved[sq] = (s.moved >> i) & 1;
        if (s.board[i] == WKING) pos.royal_square[WHITE] = sq;
        if (s.board[i] == BKING) pos.royal_square[BLACK] = sq;
    }
    pos.side = s.side;
    pos.castled[WHITE] = s.castled_white;
    pos.castled[BLACK] = s.castled_black;
    pos.piece_count = s.piece_count;
    pos.fifty = 0;
    // Comes last because the list is built from the board filled above.
    rebuild_piece_list(pos);
}

int read_games(const char *path, int max_games, std::vector<Sample> &fit, std::vector<Sample> &held) {
    int count = 0;
    // Points at count, so the increments made through it in finish are what both returns hand
    // back.
    int *games = &count;
    std::ifstream in(path);
    std::string line, moves;
    float result = -1;
    Position pos;
    // Closes the game gathered so far, then clears moves and result for the next. A game without a
    // known result or without moves is dropped and not counted.
    auto finish = [&] {
        if (result >= 0 && !moves.empty()) {
            // Counted games 0 to 8 go to fit, game 9 to held, game 19 to held again. Whole games
            // are assigned, so positions of one game never land in both sets.
            std::vector<Sample> &out = (*games % VALIDATION_EVERY == VALIDATION_EVERY - 1) ? held : fit;
            init_game(pos);
            std::istringstream words(moves);
            std::string w;
            int ply = 0, quiet_seen = 0;
            while (words >> w) {
                if (w[0] == '{' || w == "1-0" || w == "0-1" || w == "1/2-1/2" || w == "*") continue;
                // Cuts a move number off its move: "12.e4" gives "e4", while "12." alone becomes
                // empty and is skipped.
                const size_t dot = w.find_last_of('.');
                if (dot != std::string::npos) w = w.substr(dot + 1);
                if (w.empty()) continue;
                const Move m = parse_san_move(pos, w.c_str());
                // An unreadable move ends the replay, since later moves depend on it. Samples
                // already taken stay and the game still counts.
                if (m.from == 0) break;
                play_game_move(pos, m);
                ply++;
                // The tests short-circuit, so quiet_seen advances only for quiet positions past
                // the opening.
                if (ply >= SKIP_PLIES && quiet(pos) && quiet_seen++ % SAMPLE_EVERY == 0)
                    out.push_back(pack(pos, result));
            }
            ++*games;
        }
        moves.clear();
        result = -1;
    };
    while (std::getline(in, line)) {
        // A new Event tag ends the previous game. At the first tag nothing is gathered yet, so
        // finish adds nothing.
        if (line.rfind("[Event ", 0) == 0) {
            finish();
            // A limit of 0 or less reads the whole file.
            if (max_games > 0 && *games >= max_games) return count;
        }
        if (line.rfind("[Result \"", 0) == 0) {
            // The prefix is nine characters long, so r starts at the score itself.
            const std::string r = line.substr(9);
            // Results are from White's side. Any other text, such as "*", gives -1, which finish
            // rejects.
            result = r.rfind("1-0", 0) == 0   ? 1.0f
                     : r.rfind("0-1", 0) == 0 ? 0.0f
                     : r.rfind("1/2", 0) == 0 ? 0.5f
                                              : -1;
        } else if (!line.empty() && line[0] != '[') {
            // Comments on one line only: the games are the generator's own.
            std::string clean;
            int depth = 0;
            for (char c : line) {
                if (c == '{') depth++;
                else if (c == '}') depth--;
                else if (depth == 0) clean += c;
            }
            // The space keeps the last word of this line apart from the first of the next.
            moves += clean + " ";
        }
    }
    // The last game has no Event tag after it to close it.
    finish();
    return count;
}
