// The learned evaluation: a network over piece-square inputs per perspective, its file format,
// and the per-ply accumulators that a search updates from the board a ply above.
//
// Shape: 768 inputs per perspective (6 piece kinds x own/other colour x 64 squares, ranks mirrored
// for Black) into `hidden` clipped-ReLU units per perspective; the side to move's units and then
// the other side's feed one output; beside them a linear piece-square path (psqt, one int32 per
// input and perspective) adds psqt(side to move) - psqt(other). Integer throughout: first layer
// int16 at scale QA, output weights int16 at scale QB, psqt int32 at scale QA * QB, so that the
// score is (out_bias + sum crelu(acc) * w + psqt difference) * output_scale / (QA * QB) in
// centipawns, from the side to move's view. docs/nnue.md describes the file.
//
// Version 2 adds to this shape: the inputs in K buckets by the square of the perspective's own
// royal piece (a map of 64 squares in the file), the perspective's squares mirrored left-right
// when its royal piece stands on files e-h (a flag), up to 1024 units, the squared clipped ReLU
// (a flag; its sum is divided by QA once), and B output buckets by the number of pieces on the
// board (a map), each with its own output weights and bias. Version 1 is one bucket of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/board.h"

constexpr int NNUE_INPUTS = 768;
constexpr int NNUE_MAX_HIDDEN = 1024;   // units per perspective a file may have (a multiple of 16)
constexpr int NNUE_MAX_HIDDEN_V1 = 512; // the same in version 1
constexpr int NNUE_MAX_BUCKETS = 16;    // royal buckets of the inputs
constexpr int NNUE_MAX_OUTPUT_BUCKETS = 8;
constexpr int NNUE_MAX_PIECES = 32; // the output bucket map's last index
constexpr int NNUE_QA = 255;        // first layer scale; the clipped ReLU's ceiling
constexpr int NNUE_QB = 64;         // output weight scale
constexpr uint32_t NNUE_VERSION = 1;
constexpr uint32_t NNUE_VERSION_2 = 2;
constexpr char NNUE_MAGIC[8] = {'M', 'V', 'K', 'M', 'N', 'N', 'U', 'E'};
constexpr size_t NNUE_HEADER_BYTES = 32;     // magic, version, inputs, hidden, output_scale, qa, qb
constexpr size_t NNUE_HEADER_BYTES_V2 = 144; // and buckets, output buckets, flags, the two maps, padding
constexpr int32_t NNUE_PSQT_LIMIT = 1 << 22; // largest psqt weight a file may have
constexpr uint32_t NNUE_FLAG_MIRROR = 1, NNUE_FLAG_SCRELU = 2;

// The weights, read from a file or from the bytes embedded in the program; immutable once read.
struct NnueNetwork {
    int hidden = 0;              // units per perspective
    int output_scale = 0;        // centipawns per unit of the float network's output
    int buckets = 1;             // royal buckets of the inputs
    int output_buckets = 1;      // output buckets
    bool mirror = false;         // files e-h of the own royal piece mirror the perspective
    bool screlu = false;         // squared clipped ReLU, else clipped ReLU
    uint8_t bucket_map[64] = {}; // bucket by the own royal piece's square, perspective's view
    uint8_t output_map[NNUE_MAX_PIECES + 1] = {}; // output bucket by the pieces on the board
    std::vector<int16_t> ft_weights;              // buckets x NNUE_INPUTS x hidden, by input
    std::vector<int16_t> ft_bias;                 // hidden
    std::vector<int16_t> out_weights; // output buckets x 2 x hidden: side to move's units, other's
    std::vector<int32_t> out_bias;    // output buckets
    std::vector<int32_t> psqt;        // buckets x NNUE_INPUTS: the linear path's weight of each input
};

enum : int {
    NNUE_OK = 0,
    NNUE_MISSING = 1,   // the file cannot be read
    NNUE_SHORT = 2,     // fewer or more bytes than the header's shape needs
    NNUE_BAD_MAGIC = 3, // not a network file, or another version
    NNUE_BAD_SHAPE = 4, // inputs, hidden size, scales or weights this engine does not evaluate
    NNUE_BAD_MAP = 5    // a bucket map names a bucket the file lacks, leaves one unused, or breaks the mirror
};
int nnue_parse(const uint8_t *bytes, size_t size, NnueNetwork &net); // NNUE_OK or why not
int nnue_load(const char *path, NnueNetwork &net);                   // the same from a file
const char *nnue_error_text(int error);
const NnueNetwork &nnue_embedded(); // the network built into the program

// A perspective's view of the board: its bucket and the flip of its squares (56: ranks, for
// Black; 7: files, the mirror), as bucket * 64 + flip. It changes only when the perspective's
// royal piece moves to another bucket or across the mirror line.
inline int nnue_view(const NnueNetwork &net, int perspective, int royal_square64) {
    int flip = perspective == WHITE ? 0 : 56;
    if (net.mirror && ((royal_square64 ^ flip) & 7) >= 4) flip ^= 7;
    return net.bucket_map[royal_square64 ^ flip] * 64 + flip;
}
// The input of a piece code on a square (0..63) in a perspective's (WHITE or BLACK) view.
inline int nnue_feature(int view, int perspective, int code, int square64) {
    const int kind = (code - 1) / 2;
    const int other = colour_of(code) != perspective;
    return (view >> 6) * NNUE_INPUTS + (other * 6 + kind) * 64 + (square64 ^ (view & 63));
}

// One ply's accumulators, both perspectives (index WHITE, BLACK), and the board they belong to.
struct alignas(32) NnueAccumulator {
    int16_t values[2][NNUE_MAX_HIDDEN];
    int32_t psqt[2];                  // the linear path's sum, by perspective
    int view[2];                      // each perspective's view (nnue_view) of the sums
    uint8_t board[64];                // piece code by square a1..h8, EMPTY when empty
    const NnueNetwork *net = nullptr; // the network they were computed with; null: not computed
};
// A perspective's sums as last refreshed in one view, and the board they belong to: a refresh in
// that view starts from them and changes only the squares that differ ("finny table").
struct alignas(32) NnueCacheEntry {
    int16_t values[NNUE_MAX_HIDDEN];
    int32_t psqt;
    uint8_t board[64];
    const NnueNetwork *net = nullptr; // null: empty
};
// By search ply, owned by the search state of one thread. An entry's accumulators always match
// its own board, so any entry can be brought to another board by the squares that differ.
struct NnueStack {
    std::vector<NnueAccumulator> plies; // sized at the first evaluation
    std::vector<NnueCacheEntry> cache;  // by perspective, bucket and mirror; sized with plies
};

// The network's score of the position, side to move's view: the ply's entry brought up to date
// from the entry a ply above (or its own, if nearer), or refreshed in full when both are far.
int nnue_evaluate(const NnueNetwork &net, NnueStack &stack, const Position &pos);
// The parts, for the tests and the bench.
void nnue_refresh(const NnueNetwork &net, NnueAccumulator &acc, const Position &pos);
int nnue_output(const NnueNetwork &net, const NnueAccumulator &acc, int side);
int nnue_output_portable(const NnueNetwork &net, const NnueAccumulator &acc, int side);
// One perspective's share of the output: its activated units (clipped, or clipped and squared)
// times the output weights w; the dispatched path and the portable one.
int32_t nnue_dot(const NnueNetwork &net, const int16_t *acc, const int16_t *w);
int32_t nnue_dot_portable(const NnueNetwork &net, const int16_t *acc, const int16_t *w);
// dst = src + the inputs `adds` - the inputs `subs`, one perspective; dst may be src.
void nnue_accumulate(const NnueNetwork &net, const int16_t *src, int16_t *dst, const int *adds, int add_count,
                     const int *subs, int sub_count);
void nnue_accumulate_portable(const NnueNetwork &net, const int16_t *src, int16_t *dst, const int *adds,
                              int add_count, const int *subs, int sub_count);
bool nnue_avx2(); // the CPU runs the AVX2 paths; otherwise the portable ones, which give the same numbers
