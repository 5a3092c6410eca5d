// The opening book: SAN move reading, the book file "movra.obk" and its lookup, and building
// that file from PGN.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/board.h"

// ---- SAN (san.cpp).
Move parse_san_move(const char *text); // the one legal move the text names, else no_move

// ---- Book file and lookup (book_probe.cpp).
struct BookEntry {
    uint32_t key_low;
    uint32_t key_high;
    uint16_t count;
    uint16_t reserved;
};
static_assert(sizeof(BookEntry) == 12, "a book entry is 12 bytes");
extern uint32_t book_mask; // low 21 bits of key_low: the book index
extern int book_enabled;   // cleared for good when the book file cannot be opened
void init_book_mask();
Move book_move();
uint16_t book_probe(std::FILE *book);

// ---- Book creation (book_make.cpp).
extern BookEntry *book_table;
[[noreturn]] void make_book(const char *pgn_file, int max_ply);
void free_book_table();
int is_move_token(const char *token);
int is_tag_token(const char *token);
