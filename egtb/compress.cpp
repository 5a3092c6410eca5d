// The table file's payload compressed by zstd as one frame.
#include <zstd.h>

#include "egtb/internal.h"

namespace egtb {

namespace {

constexpr int ZSTD_LEVEL = 19;

} // namespace

std::string compress_entries(const std::vector<uint8_t> &raw, std::vector<uint8_t> &packed) {
    // The bound is zstd's worst-case size, so incompressible input still fits; the resize below
    // cuts the unused tail.
    packed.resize(ZSTD_compressBound(raw.size()));
    const size_t n = ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), ZSTD_LEVEL);
    if (ZSTD_isError(n)) return std::string("compression failed: ") + ZSTD_getErrorName(n);
    packed.resize(n);
    return "";
}

// The caller sizes entries to the expected length beforehand, since that size is the output
// capacity.
std::string decompress_entries(const std::vector<uint8_t> &packed, std::vector<uint8_t> &entries) {
    const size_t n = ZSTD_decompress(entries.data(), entries.size(), packed.data(), packed.size());
    if (ZSTD_isError(n)) return std::string("damaged data (") + ZSTD_getErrorName(n) + ")";
    // Longer data already failed above for lack of room, so only a shortfall reaches this test.
    if (n != entries.size()) return "damaged data (short)";
    return "";
}

} // namespace egtb
