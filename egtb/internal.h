// The endgame tables' own parts, shared by the folder's files only: materials and their names,
// the small position the generator works on (64 squares, at most six pieces), its moves and
// un-moves, the index of a position in its table, and the value codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

namespace egtb {

constexpr int MAX_MEN = 6;
constexpr int NO_SQUARE = -1;

// ---- A material: the pieces of each side besides its royal piece, strongest first (Q R B N P).
// A table holds White with the first list; a position whose Black has it is probed with the
// colours exchanged.
struct Material {
    std::vector<int> white; // board codes, WQUEEN ... WPAWN
    std::vector<int> black; // board codes, BQUEEN ... BPAWN
    int men() const { return 2 + static_cast<int>(white.size() + black.size()); }
    bool pawns() const;
};
int piece_rank(int code);                                  // Q 0, R 1, B 2, N 3, P 4
std::string material_name(const Material &m);              // "KQRvK"
bool parse_material(const std::string &name, Material &m); // false when not a name of ours
void sort_material(Material &m);
// Whether the lists stand the other way round from the table's order (Black's is the first).
bool black_leads(const Material &m);
// Every table of this many men or fewer (three and up), dependencies first: by men, then pawns.
std::vector<Material> all_materials(int max_men);

// ---- The generator's position: squares 0..63 (a1 = 0, h8 = 63), pieces in table order: White's
// royal piece, Black's royal piece, White's others, Black's others.
struct Pos64 {
    int n = 0;
    int code[MAX_MEN];
    int sq[MAX_MEN]; // NO_SQUARE once taken
    int side = WHITE;
    int8_t at[64]; // the piece on a square, -1 for none
    uint64_t occupied = 0;
};
void clear(Pos64 &p);
void place(Pos64 &p, int piece, int code, int sq);
bool attacks(const Pos64 &p, int piece, int target); // the piece attacks the square
bool attacked(const Pos64 &p, int target, int by);   // some piece of side "by" attacks it
bool in_check(const Pos64 &p, int side);
// A legal move: the piece, where to, the piece taken (or -1), the code it promotes to (or 0).
struct Move64 {
    int8_t piece, to, taken;
    int8_t promoted;
};
// Every legal move of the side to move (no castling, no en passant: a table position has
// neither), into out; returns the count.
int legal_moves(const Pos64 &p, Move64 *out);
constexpr int MAX_MOVES64 = 256;
// The position after a move; taken pieces keep their slot with NO_SQUARE.
Pos64 after(const Pos64 &p, const Move64 &m);
// The positions a quiet move of the side not to move leads here from (no capture, no
// promotion undone): for each, the position before it, legal (the side to move here is not in
// check there). Returns the count.
int unmoves(const Pos64 &p, Pos64 *out, int max_out);
// The pawn on pawn_sq has just made a double step and a pawn of the side to move stands beside
// it: the move may be answered en passant. Such double steps are no quiet moves to the table:
// unmoves leaves them out, and the generator values them move by move.
bool ep_possible(const Pos64 &p, int pawn_sq);

// ---- A table's index: side to move, White's royal piece in the part of the board its symmetry
// leaves (a quarter without pawns, the files a to d with them), then the other pieces' squares.
struct Layout {
    int men = 0;
    bool pawns = false;
    uint64_t size = 0;
};
Layout layout_of(const Material &m);
// The index of a position of the table's material (pieces in table order, none taken).
uint64_t index_of(const Layout &l, const Pos64 &p);
// The position of an index, or false where the index names no position (pieces on one square,
// a pawn on the first or last rank, the side not to move in check).
bool position_of(const Layout &l, const Material &m, uint64_t index, Pos64 &p);

// ---- Values in plies for the side to move: 0 draw, v > 0 it mates in v plies (odd), v < 0 it
// is mated in -v - 1 plies (even; -1: mated now). BROKEN marks an index of no position.
using Value = int16_t;
constexpr Value BROKEN = 0x7fff;
constexpr Value mated_in(int plies) { return static_cast<Value>(-plies - 1); }
constexpr int plies_of(Value v) { return v > 0 ? v : -v - 1; }
// The value one ply up: a move to a position of value v is worth this to the mover.
constexpr Value parent_value(Value v) {
    return v == 0 ? 0 : v > 0 ? mated_in(v + 1) : static_cast<Value>(-v);
}
// Better for the side to move: the faster win, the draw, the slower loss.
constexpr int goodness(Value v) { return v == 0 ? 0 : v > 0 ? 30000 - v : -30000 - v; }

// ---- File entries: one byte (or two) per index, in moves: 0 draw, W + m wins in m moves,
// L + m is mated in m moves.
struct Coding {
    int bytes; // 1 or 2
    int loss;  // 128 or 32768: a loss is loss + moves, a win 1..loss-1
};
Coding coding_of(int longest_moves);
uint32_t encode(const Coding &c, Value v);
Value decode(const Coding &c, uint32_t e);

// ---- The payload's compression (compress.cpp, by zstd; compress_none.cpp where a build has no
// zstd: there no table is written or read). "" or what went wrong.
std::string compress_entries(const std::vector<uint8_t> &raw, std::vector<uint8_t> &packed);
std::string decompress_entries(const std::vector<uint8_t> &packed, std::vector<uint8_t> &entries);

// ---- The file: header, zstd payload. See docs/endgames.md.
struct FileHeader {
    uint32_t version = 0;
    uint32_t entry_bytes = 0;
    std::string name;
    uint64_t entries = 0;
    uint64_t payload = 0;
    uint64_t checksum = 0;
    uint32_t longest = 0; // longest mate in moves
};
constexpr uint32_t FILE_VERSION = 1;
constexpr int HEADER_BYTES = 64;
uint64_t checksum_of(const uint8_t *data, size_t n);
// Writes the table; returns "" or what went wrong. bytes_out: the file's size.
std::string write_table(const std::string &path, const Material &m, const std::vector<Value> &values,
                        uint64_t &bytes_out);
// Reads and checks a table: "" and its entries, or the reason it is refused.
std::string read_table(const std::string &path, const Material &m, FileHeader &h,
                       std::vector<uint8_t> &entries);

} // namespace egtb
