// The game state of Knightmate: piece codes, squares, moves, move lists, the Position, and the
// operations that generate, make, take back, test and write moves on a Position the caller owns.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "board/keys.h"

// ---- Piece codes. White's pieces are odd, Black's even; FRAME and EMPTY belong to no side.
// K is the royal piece (moves as an orthodox knight, castles); N steps one square any way.
enum : int {
    FRAME = 0,
    WPAWN = 1,
    BPAWN = 2,
    WKNIGHT = 3,
    BKNIGHT = 4,
    WKING = 5,
    BKING = 6,
    WROOK = 7,
    BROOK = 8,
    WQUEEN = 9,
    BQUEEN = 10,
    WBISHOP = 11,
    BBISHOP = 12,
    EMPTY = 13
};
constexpr int PIECE_CODES = 14;

enum : int { BLACK = 0, WHITE = 1 };

// ---- Squares: a 12 x 12 array, the 8 x 8 board inside a two-square frame, so that knight leaps
// from any playing square land on a valid index and rays end on FRAME without bounds tests.
using Square = int;
constexpr int BOARD_SIZE = 144;
constexpr Square make_square(int file, int rank) { return 26 + 12 * rank + file; } // file, rank 0..7
constexpr int rank_of(Square sq) { return (sq - 26) / 12 + 1; }                    // 1..8
constexpr int file_of(Square sq) { return (sq - 26) % 12; }                        // 0..7

// clang-format off
enum : Square {
    A1 = 26, B1, C1, D1, E1, F1, G1, H1,
    A2 = 38, B2, C2, D2, E2, F2, G2, H2,
    A3 = 50, B3, C3, D3, E3, F3, G3, H3,
    A4 = 62, B4, C4, D4, E4, F4, G4, H4,
    A5 = 74, B5, C5, D5, E5, F5, G5, H5,
    A6 = 86, B6, C6, D6, E6, F6, G6, H6,
    A7 = 98, B7, C7, D7, E7, F7, G7, H7,
    A8 = 110, B8, C8, D8, E8, F8, G8, H8
};
// clang-format on
constexpr Square FIRST_SQUARE = A1; // the piece list is rebuilt over FIRST_SQUARE..LAST_SQUARE
constexpr Square LAST_SQUARE = H8;

// Castle types, as stored in Move::castle and Position::castled.
enum : int { NO_CASTLE = 0, CASTLE_WK = 1, CASTLE_WQ = 2, CASTLE_BK = 3, CASTLE_BQ = 4 };

// ---- Moves.
struct Move {
    uint8_t ep;             // 1 for an en-passant capture
    uint8_t from;           // origin square; 0 means no move
    uint8_t target;         // target square
    uint8_t captured;       // code of the piece taken, EMPTY when none
    uint8_t promoted;       // code a pawn promotes to, 0 when none
    uint8_t castle;         // castle type, NO_CASTLE when none
    uint8_t captured_index; // piece-list entry of the captured piece, written by make_move
};
static_assert(sizeof(Move) == 7, "a Move is seven bytes");
constexpr Move no_move{};
// The same move of a position: origin, target and promotion agree.
constexpr bool same_move(const Move &a, const Move &b) {
    return a.from == b.from && a.target == b.target && a.promoted == b.promoted;
}

// The list holds more than the 200 moves any real position needs; the generator also refuses to
// append past the end, so even a board full of promoted queens cannot overrun it.
constexpr int MAX_MOVES = 256;
struct MoveList {
    std::array<Move, MAX_MOVES> moves;
    int count;
    int mover_safe = 0; // set by gen_moves: the side to move was not in check; lets check_legal
                        // look only for attacks uncovered by the move
};

// ---- Limits.
constexpr int MAX_PLY = 1000;            // search plies 0..999: pv, killers, fifty_saved
constexpr int HISTORY_RESERVE = MAX_PLY; // free key_history entries kept ahead of every search

// ---- The game state.
struct Position {
    std::array<int, BOARD_SIZE> board;         // piece code per square; FRAME on the frame
    std::array<int, 33> piece_list;            // 1..piece_list_len: square of a piece, 0 for a hole
    std::array<int, BOARD_SIZE> piece_index;   // piece_list entry of the piece on a square, 0 if none
    int piece_list_len;                        // entries in use, holes included
    int side;                                  // side to move
    int ep_square;                             // square passed over by a double step, else 0
    std::array<int, BOARD_SIZE> moved;         // moves made (and not taken back) from or to a square
    std::array<int, 2> royal_square;           // square of each side's royal piece
    std::array<int, 2> castled;                // castle type each side played, 0 if none
    int fifty;                                 // plies since the last capture or pawn move
    std::array<int, MAX_PLY + 64> fifty_saved; // fifty before the move made at each ply
    HashKey key;                               // key of the current position
    std::vector<HashKey> key_history;          // key before each move made since init_game
    std::vector<uint8_t> rights_history;       // castling rights (RIGHT_*) before each game move, by
                                               // play_game_move; the search's own moves leave it
    int history_count;                         // entries of key_history in use
    int piece_count;                           // 14 minus the captured pieces other than pawns
    int ply;                                   // search ply, 1 at the root; make and unmake index
                                               // fifty_saved with it
};

// What the generator produces: every pseudo-legal move, or the captures and promotions that the
// quiescence search resolves.
enum : int { ALL_MOVES = 0, CAPTURES_ONLY = 1 };

// ---- Colours of codes.
constexpr bool is_piece(int code) { return code >= WPAWN && code <= BBISHOP; }
constexpr int colour_of(int code) { return code & 1; }

// ---- Set-up (position.cpp).
void init_game(Position &pos);            // the starting position, with a new game history
void rebuild_piece_list(Position &pos);   // compact piece list in square order
void ensure_history_room(Position &pos);  // grows key_history between searches so a search line fits
bool position_is_ok(const Position &pos); // invariants: frame, piece list, royal squares, piece_count
HashKey compute_key(const Position &pos); // from scratch, for a position set up square by square

// ---- Moves (movegen.cpp, makemove.cpp, attack.cpp).
void gen_moves(const Position &pos, MoveList &list, int mode = ALL_MOVES); // appends at list.count
void make_move(Position &pos, MoveList &list, int i); // plays list.moves[i]; writes its captured_index
void unmake_move(Position &pos, const MoveList &list, int i); // key and ep_square stay: see take_back
int is_attacked(const Position &pos, Square sq, int by);
int check_legal(const Position &pos, const MoveList &list, int i); // right after make_move of that move
int castle_legal(const Position &pos, int type);
int in_check(const Position &pos);

// What a move changes that unmake_move does not put back.
struct Undo {
    HashKey key;
    int ep_square;
};

// The one way to try a move: makes list.moves[i], goes one ply deeper and tells whether the
// mover's royal piece is safe. take_back must follow, legal or not.
inline bool try_move(Position &pos, MoveList &list, int i, Undo &undo) {
    undo.key = pos.key;
    undo.ep_square = pos.ep_square;
    make_move(pos, list, i);
    pos.ply++;
    return check_legal(pos, list, i) != 0;
}
inline void take_back(Position &pos, const MoveList &list, int i, const Undo &undo) {
    pos.ply--;
    unmake_move(pos, list, i);
    pos.key = undo.key;
    pos.ep_square = undo.ep_square;
}

// A pass: the other side moves, the position counts for repetitions like any other.
void make_null_move(Position &pos, Undo &undo);
void take_back_null_move(Position &pos, const Undo &undo);

// Plays a game move (shell, book builder): make_move, rebuild_piece_list, room for the next search.
void play_game_move(Position &pos, const Move &m);

// ---- Repetitions of the game (repetition.cpp).
enum : int { RIGHT_WK = 1, RIGHT_WQ = 2, RIGHT_BK = 4, RIGHT_BQ = 8 };
int castling_rights(const Position &pos); // RIGHT_* bits: royal piece and rook unmoved at home
// Game position i (an index of key_history below history_count, played by play_game_move) is the
// current position under the rules: same key and same castling rights.
bool same_game_position(const Position &pos, int i);
// The current position occurred twice before under the rules, within the reversible plies.
bool third_occurrence(const Position &pos);

// ---- The game's status (status.cpp), asked by the game's owner before and after every move.
constexpr int FIFTY_LIMIT = 100; // plies without capture or pawn move beyond which the game is drawn
// The codes are the result codes the interface's result lines are written from.
enum class GameStatus : int {
    Ongoing = 0,
    Stalemate = 1,  // the side to move has no legal move and is not in check
    BlackMates = 2, // White, to move, is mated
    WhiteMates = 3, // Black, to move, is mated
    FiftyMoves = 4, // more than FIFTY_LIMIT plies without a capture or a pawn move
    Repetition = 5  // the third occurrence of the position under the rules
};
bool has_legal_move(Position &pos); // the position is left as found
// In this order: a third occurrence, no legal move (mate or stalemate), the fifty-move rule.
GameStatus game_status(Position &pos);
// The result a move announces: the position's own status where the game is over there (or no
// move is given), else that of the position the move leaves, but for a stalemate, which the
// interface sees for itself.
GameStatus announced_status(const Position &root, const Move &m);

// ---- Perft (perft.cpp): every legal move made at every depth, "raw nodes".
uint64_t perft(Position &pos, int depth);

// ---- Positions set up square by square (setup.cpp), from a FEN text or an edit session.
struct Setup {
    std::array<int, 64> squares;  // piece code by square, a1 = 0 .. h8 = 63; EMPTY when empty
    int side;                     // side to move
    std::array<bool, 4> castling; // rights as given: White king side, queen side, Black's two
    Square ep_square;             // square passed over by a double step, 0 when none
    int fifty;                    // plies since the last capture or pawn move
    int move_number;              // the FEN's move number, 1 when none is given
};
enum : int {
    SETUP_OK = 0,
    SETUP_SYNTAX = 1,      // not a FEN
    SETUP_ROYAL_COUNT = 2, // not exactly one royal piece a side
    SETUP_PAWN_RANK = 3,   // a pawn on the first or last rank
    SETUP_CHECK = 4,       // the side not to move stands in check
    SETUP_TOO_MANY = 5,    // more pieces than the piece list holds
    SETUP_FIFTY = 6        // a fifty-move count above FEN_FIFTY_MAX: the game is drawn already
};
int piece_of_letter(char c);       // FEN letters, N or M for the one-step piece; EMPTY for any other
void clear_setup(Setup &s);        // an empty board, White to move, every castling right
constexpr int FEN_FIFTY_MAX = 100; // the most plies without capture or pawn move of a game not yet drawn
int parse_fen(const char *fen, Setup &s);          // SETUP_OK or SETUP_SYNTAX
int setup_position(Position &pos, const Setup &s); // SETUP_OK, or why not; pos is unchanged then
const char *setup_error_text(int error);
void write_fen(const Position &pos, char *out, int move_number); // out holds at least 100 bytes

// ---- Coordinate notation (notation.cpp).
void move_to_coord(char *out, Move m);                            // out holds at least 6 bytes
int parse_coord_move(Position &pos, const char *text, Move *out); // the position is left as found

#ifdef MOVRA_CHECKS
#include <cstdio>
#include <cstdlib>
#define MOVRA_ASSERT(cond)                                                                                   \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
#else
#define MOVRA_ASSERT(cond) ((void)0)
#endif
