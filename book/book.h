// The opening book: SAN move reading, the book file "movra.obk" and its lookup, and building
// that file from PGN.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "board/board.h"

// ---- SAN (san.cpp).
// What the move text names: piece code for the side to move, origin and target file and rank
// (1..8, 0 for any), and for pawn moves the promotion code (0 when none is given).
struct SanPattern {
    int piece;
    int from_file, from_rank;
    int to_file, to_rank;
    int promoted;
    int pawn_move;
};
// Reads the pattern from the start of the text for the side to move; returns the position where
// reading stopped (for a pawn move, before any promotion suffix), or -1 when the text has no move
// shape.
int read_san_pattern(std::string_view text, SanPattern &out, int side);
int promotion_code(char letter, int side);            // Q, R, N, M, B in either case; 0 for anything else
Move parse_san_move(Position &pos, const char *text); // the one legal move the text names, else no_move
// The text is a move and nothing more: it ends where the move ends, check and annotation marks
// (+ # ! ?) aside. parse_san_move reads a move at the start of a longer text, as PGN needs.
bool san_text_is_whole(std::string_view text, int side);

// ---- Book file and lookup (book_probe.cpp).
struct BookEntry {
    uint32_t key_low;
    uint32_t key_high;
    uint16_t count;
    uint16_t reserved;
};
static_assert(sizeof(BookEntry) == 12, "a book entry is 12 bytes");
constexpr int BOOK_MAX_PLY = 40;       // the book answers after at most this many half-moves
constexpr long BOOK_ENTRY_BYTES = 12;  // one entry in the file and in the builder's table
constexpr uint32_t book_slot_count() { // smallest power of two whose slots pass 16 MiB
    uint32_t n = 2;
    while (BOOK_ENTRY_BYTES * n <= 16777216) n *= 2;
    return n;
}
constexpr uint32_t BOOK_MASK = book_slot_count() - 1; // low 21 bits of key_low: the book index
constexpr int BOOK_BAD_COUNT = -1; // the file's entry count cannot be read or does not fit the file

// The book the engine plays from.
struct Book {
    const char *path = "movra.obk"; // the book file
    int enabled = 1;                // cleared for good when the file cannot be opened
};
// The book's move for the position, or no_move; *error is BOOK_BAD_COUNT when the file's entry
// count is broken, else 0. The position is left as found.
Move book_move(Book &book, Position &pos, int *error);
// The count stored for the key, 0 when it is not in the book, or BOOK_BAD_COUNT.
int book_probe(std::FILE *book, HashKey key);
constexpr int BOOK_NO_FILE = -2; // the book file cannot be opened
// The book's count for the position after each legal move (0 for a move not in the book,
// nor for an illegal one): 0, BOOK_BAD_COUNT or BOOK_NO_FILE. The position is left as found.
int book_counts(const Book &book, Position &pos, MoveList &list, std::array<int, MAX_MOVES> &count);

// ---- Book creation (book_make.cpp).
// The ways a book build can fail; the caller names them to the user.
enum : int {
    BUILD_OK = 0,
    BUILD_NO_PGN = 1,       // the PGN file cannot be opened
    BUILD_NO_MEMORY = 2,    // the position table cannot be allocated
    BUILD_GAME_LIMIT = 3,   // the game counter reached its maximum
    BUILD_CANNOT_WRITE = 4, // movra.obk cannot be opened for writing
};
constexpr uint32_t BOOK_COUNTER_MAX = 4294967295u; // every report counter saturates here

// The builder's position table and the game being replayed.
struct BookBuilder {
    BookEntry *table = nullptr; // BOOK_MASK + 1 slots
    uint32_t collisions = 0;    // insertions dropped because no slot could take the position
    Position pos;               // the game being replayed
};
// Builds movra.obk in the working directory from the PGN file; progress and the report go to out.
int make_book(const char *pgn_file, int max_ply, std::FILE *out);
bool alloc_book_table(BookBuilder &b, std::FILE *out); // false when the memory cannot be had
void free_book_table(BookBuilder &b);
void book_insert(BookBuilder &b);
// Fills the table from the PGN; returns BUILD_OK or BUILD_GAME_LIMIT, with the games found.
int read_pgn_games(BookBuilder &b, std::FILE *pgn, int max_ply, std::FILE *out, uint32_t *games);
void book_report(const BookBuilder &b, std::FILE *out);
int write_book(const BookBuilder &b, std::FILE *out); // BUILD_OK or BUILD_CANNOT_WRITE
int is_move_token(const char *token);
int is_tag_token(const char *token);
