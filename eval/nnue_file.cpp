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
// With screlu one perspective's sum of 255^2 x |w| must stay within int32 (the dot's lanes), and
// each unit's product 255 x w within int16 (the AVX2 path multiplies in 16 bits first).
constexpr int64_t SCRELU_DOT_LIMIT = (int64_t{1} << 31) - 1;
constexpr int SCRELU_WEIGHT_LIMIT = 128;

int64_t abs_of(int64_t v) { return v < 0 ? -v : v; }

// The two maps: every entry a bucket the file has, every bucket used, the mirror kept.
bool maps_ok(const NnueNetwork &n) {
    bool used[NNUE_MAX_BUCKETS] = {}, used_output[NNUE_MAX_OUTPUT_BUCKETS] = {};
    for (int sq = 0; sq < 64; sq++) {
        if (n.bucket_map[sq] >= n.buckets) return false;
        if (n.mirror && n.bucket_map[sq] != n.bucket_map[sq ^ 7]) return false;
        used[n.bucket_map[sq]] = true;
    }
    for (int count = 0; count <= NNUE_MAX_PIECES; count++) {
        if (n.output_map[count] >= n.output_buckets) return false;
        used_output[n.output_map[count]] = true;
    }
    for (int b = 0; b < n.buckets; b++)
        if (!used[b]) return false;
    for (int b = 0; b < n.output_buckets; b++)
        if (!used_output[b]) return false;
    return true;
}

// Every output bucket's sum within its bounds, every psqt weight within its limit.
bool weights_ok(const NnueNetwork &n) {
    const int h = n.hidden;
    for (int b = 0; b < n.output_buckets; b++) {
        const int16_t *w = &n.out_weights[size_t(b) * 2 * h];
        int64_t bound = abs_of(n.out_bias[b]);
        if (n.screlu) {
            for (int half = 0; half < 2; half++) {
                int64_t dot = 0;
                for (int j = 0; j < h; j++) {
                    if (abs_of(w[half * h + j]) > SCRELU_WEIGHT_LIMIT) return false;
                    dot += int64_t{NNUE_QA} * NNUE_QA * abs_of(w[half * h + j]);
                }
                if (dot > SCRELU_DOT_LIMIT) return false;
                bound += dot / NNUE_QA + 1;
            }
        } else {
            for (int j = 0; j < 2 * h; j++) bound += int64_t{NNUE_QA} * abs_of(w[j]);
        }
        if (bound >= OUTPUT_SUM_LIMIT) return false;
    }
    for (int32_t w : n.psqt)
        if (w > NNUE_PSQT_LIMIT || w < -NNUE_PSQT_LIMIT) return false;
    return true;
}

} // namespace

int nnue_parse(const uint8_t *bytes, size_t size, NnueNetwork &net) {
    // 1. The header: magic and version, then the shape; version 2's buckets, flags and maps.
    if (size < NNUE_HEADER_BYTES) return NNUE_SHORT;
    const uint32_t version = read_u32(bytes + 8);
    if (std::memcmp(bytes, NNUE_MAGIC, sizeof NNUE_MAGIC) != 0 ||
        (version != NNUE_VERSION && version != NNUE_VERSION_2))
        return NNUE_BAD_MAGIC;
    const uint32_t inputs = read_u32(bytes + 12), hidden = read_u32(bytes + 16), scale = read_u32(bytes + 20);
    const uint32_t qa = read_u32(bytes + 24), qb = read_u32(bytes + 28);
    const uint32_t max_hidden = version == NNUE_VERSION ? NNUE_MAX_HIDDEN_V1 : NNUE_MAX_HIDDEN;
    if (inputs != NNUE_INPUTS || hidden == 0 || hidden > max_hidden || hidden % 16 != 0 || qa != NNUE_QA ||
        qb != NNUE_QB || scale == 0 || scale > 10000)
        return NNUE_BAD_SHAPE;
    NnueNetwork n;
    n.hidden = static_cast<int>(hidden);
    n.output_scale = static_cast<int>(scale);
    size_t header = NNUE_HEADER_BYTES;
    if (version == NNUE_VERSION_2) {
        header = NNUE_HEADER_BYTES_V2;
        if (size < header) return NNUE_SHORT;
        const uint32_t buckets = read_u32(bytes + 32), outputs = read_u32(bytes + 36),
                       flags = read_u32(bytes + 40);
        if (buckets == 0 || buckets > NNUE_MAX_BUCKETS || outputs == 0 || outputs > NNUE_MAX_OUTPUT_BUCKETS ||
            (flags & ~(NNUE_FLAG_MIRROR | NNUE_FLAG_SCRELU)) != 0 || bytes[141] || bytes[142] || bytes[143])
            return NNUE_BAD_SHAPE;
        n.buckets = static_cast<int>(buckets);
        n.output_buckets = static_cast<int>(outputs);
        n.mirror = (flags & NNUE_FLAG_MIRROR) != 0;
        n.screlu = (flags & NNUE_FLAG_SCRELU) != 0;
        std::memcpy(n.bucket_map, bytes + 44, sizeof n.bucket_map);
        std::memcpy(n.output_map, bytes + 108, sizeof n.output_map);
        if (!maps_ok(n)) return NNUE_BAD_MAP;
    }
    // 2. Exactly the bytes the shape needs.
    const size_t k = static_cast<size_t>(n.buckets), b = static_cast<size_t>(n.output_buckets);
    const size_t need = header + 2 * (k * inputs * hidden + hidden + b * 2 * hidden) + 4 * b + 4 * k * inputs;
    if (size != need) return NNUE_SHORT;
    const uint8_t *p = bytes + header;
    read_array(p, n.ft_weights, k * inputs * hidden);
    read_array(p, n.ft_bias, hidden);
    read_array(p, n.out_weights, b * 2 * hidden);
    read_array(p, n.out_bias, b);
    read_array(p, n.psqt, k * inputs);
    // 3. Weights whose sums could overflow are refused as a wrong shape.
    if (!weights_ok(n)) return NNUE_BAD_SHAPE;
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
    case NNUE_BAD_MAP:
        return "has a bucket map that does not fit its buckets";
    default:
        return "is not usable";
    }
}
