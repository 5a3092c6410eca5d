// The opening book: SAN move reading, the book file "movra.obk" and its lookup, and building
// that file from PGN.
#pragma once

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
// Reads the pattern from the start of the text; returns the position where reading stopped
// (for a pawn move, before any promotion suffix), or -1 when the text has no move shape.
int read_san_pattern(std::string_view text, SanPattern &out);
int promotion_code(char letter, int side); // Q, R, N, M, B in either case; 0 for anything else
Move parse_san_move(const char *text); // the one legal move the text names, else no_move

// ---- Book file and lookup (book_probe.cpp).
struct BookEntry {
    uint32_t key_low;
    uint32_t key_high;
    uint16_t count;
    uint16_t reserved;
};
static_assert(sizeof(BookEntry) == 12, "a book entry is 12 bytes");
constexpr int BOOK_MAX_PLY = 40;            // the book answers after at most this many half-moves
constexpr long BOOK_ENTRY_BYTES = 12;       // one entry in the file and in the builder's table
constexpr uint32_t book_slot_count() {      // smallest power of two whose slots pass 16 MiB
    uint32_t n = 2;
    while (BOOK_ENTRY_BYTES * n <= 16777216) n *= 2;
    return n;
}
extern uint32_t book_mask; // low 21 bits of key_low: the book index
extern int book_enabled;   // cleared for good when the book file cannot be opened
void init_book_mask();
Move book_move();
uint16_t book_probe(std::FILE *book);

// ---- Book creation (book_make.cpp).
extern BookEntry *book_table;
extern uint32_t book_collisions; // insertions dropped because no slot could take the position
[[noreturn]] void make_book(const char *pgn_file, int max_ply);
void alloc_book_table();
void free_book_table();
void book_insert();
uint32_t read_pgn_games(std::FILE *pgn, int max_ply); // fills book_table; returns the games found
void book_report();
void write_book();
int is_move_token(const char *token);
int is_tag_token(const char *token);
