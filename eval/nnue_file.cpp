// The network file: its header is checked before a byte of weights is taken, and the weights must
// keep every sum the evaluation forms within 32 bits.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/nnue.h"

namespace {

uint32_t read_u32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void read_array(const uint8_t *&p, std::vector<T> &out, size_t count) {
    out.resize(count);
    std::memcpy(out.data(), p, count * sizeof(T));
    p += count * sizeof(T);
}

constexpr int64_t OUTPUT_SUM_LIMIT = int64_t{1} << 30; // the output's sum stays far within int32

} // namespace

int nnue_parse(const uint8_t *bytes, size_t size, NnueNetwork &net) {
    // 1. The header: magic and version, then the shape.
    if (size < NNUE_HEADER_BYTES) return NNUE_SHORT;
    if (std::memcmp(bytes, NNUE_MAGIC, sizeof NNUE_MAGIC) != 0 || read_u32(bytes + 8) != NNUE_VERSION)
        return NNUE_BAD_MAGIC;
    const uint32_t inputs = read_u32(bytes + 12), hidden = read_u32(bytes + 16), scale = read_u32(bytes + 20);
    const uint32_t qa = read_u32(bytes + 24), qb = read_u32(bytes + 28);
    if (inputs != NNUE_INPUTS || hidden == 0 || hidden > NNUE_MAX_HIDDEN || hidden % 16 != 0 ||
        qa != NNUE_QA || qb != NNUE_QB || scale == 0 || scale > 10000)
        return NNUE_BAD_SHAPE;
    // 2. Exactly the bytes the shape needs.
    const size_t need =
        NNUE_HEADER_BYTES + 2 * (size_t{inputs} * hidden + hidden + 2 * hidden) + 4 + 4 * size_t{inputs};
    if (size != need) return NNUE_SHORT;
    NnueNetwork n;
    n.hidden = static_cast<int>(hidden);
    n.output_scale = static_cast<int>(scale);
    const uint8_t *p = bytes + NNUE_HEADER_BYTES;
    read_array(p, n.ft_weights, size_t{inputs} * hidden);
    read_array(p, n.ft_bias, hidden);
    read_array(p, n.out_weights, 2 * size_t{hidden});
    n.out_bias = static_cast<int32_t>(read_u32(p));
    p += 4;
    read_array(p, n.psqt, inputs);
    // 3. Weights whose sums could overflow are refused as a wrong shape.
    int64_t bound = n.out_bias < 0 ? -int64_t{n.out_bias} : n.out_bias;
    for (int16_t w : n.out_weights) bound += int64_t{NNUE_QA} * (w < 0 ? -w : w);
    if (bound >= OUTPUT_SUM_LIMIT) return NNUE_BAD_SHAPE;
    for (int32_t w : n.psqt)
        if (w > NNUE_PSQT_LIMIT || w < -NNUE_PSQT_LIMIT) return NNUE_BAD_SHAPE;
    net = std::move(n);
    return NNUE_OK;
}

int nnue_load(const char *path, NnueNetwork &net) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return NNUE_MISSING;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > (size_t{64} << 20)) break; // far beyond any shape: refused as the wrong size
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return NNUE_MISSING;
    return nnue_parse(bytes.data(), bytes.size(), net);
}

const char *nnue_error_text(int error) {
    switch (error) {
    case NNUE_OK:
        return "ok";
    case NNUE_MISSING:
        return "cannot be read";
    case NNUE_SHORT:
        return "has the wrong size for its shape (truncated?)";
    case NNUE_BAD_MAGIC:
        return "is not a network file of this version";
    case NNUE_BAD_SHAPE:
        return "has a shape or weights this engine does not evaluate";
    default:
        return "is not usable";
    }
}
