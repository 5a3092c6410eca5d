// Knightmate's endgame tables: every ending of the two royal pieces and up to N others, with
// the distance to mate of every position. What it offers: the generator (retrograde analysis),
// loading a folder of table files, probing a position, and checking a table against the board's
// own rules. A set of tables is a plain struct its owner passes by reference; once loaded it is
// only read, by any number of search threads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"

// A position's value for the side to move, in plies to mate (a win is odd, a loss even; 0 with
// a loss: mated now). The tables count no fifty-move rule: see docs/endgames.md.
struct TableValue {
    int wdl = 0;   // 1 win, 0 draw, -1 loss
    int plies = 0; // to mate, when not a draw
};

struct EndgameTable {
    std::string name;    // "KQRvK"
    uint64_t key = 0;    // the material's key (pieces by code)
    int entry_bytes = 1; // 1 or 2
    int longest = 0;     // longest mate, in moves
    std::vector<uint8_t> entries;
};
struct EndgameTables {
    std::string folder;               // where they were loaded from; "" when none
    int max_men = 0;                  // most men of a loaded table; 0 when none
    std::vector<EndgameTable> tables; // sorted by key
};

// Loads the tables found in the folder (replacing any loaded before); a file that is damaged,
// truncated or of another version is refused, and so named in messages; the tables of three
// or four men that are missing are named in one message. Returns the number loaded.
int load_tables(EndgameTables &t, const std::string &folder, std::vector<std::string> &messages);
// The value of a position that the tables hold: no castling right, men enough, its table
// loaded. An en-passant capture the position allows is looked at move by move. The position is
// left as it was found.
bool probe_tables(const EndgameTables &t, Position &pos, TableValue &v);
// The value a move is worth to its mover (the position after it, one ply up), or false where
// the tables do not hold it. The move must be legal.
bool probe_move(const EndgameTables &t, Position &pos, const MoveList &list, int i, TableValue &v);
// Better for the side to move: a faster win, a draw, a slower loss.
int table_goodness(const TableValue &v);

// Generates every table of up to "men" men (3 to 5) into the folder on up to "threads" threads,
// printing each table's time and size to "progress"; also writes summary.tsv and histogram.tsv,
// the findings. With "only" (a table's name, such as KRNvKR), that table and those of fewer men.
// Returns the exit status.
int make_tables(const std::string &folder, int men, int threads, std::FILE *progress,
                const std::string &only = "");

// Checks a loaded table against the board's own rules on every "step"-th index: every position
// worth what its best move is worth one ply up; mate a loss in 0, stalemate a draw. Its moves'
// tables must be loaded too. Returns "" or the first fault found; counts the positions checked.
std::string check_table(const EndgameTables &t, const std::string &name, uint64_t step, uint64_t &checked);
