// A build without zstd (the Windows cross build, the page's WebAssembly engine, where Debian
// gives no zstd for the target): no table is written or read, and the engine plays on without.
#include "egtb/internal.h"

namespace egtb {

std::string compress_entries(const std::vector<uint8_t> &, std::vector<uint8_t> &) {
    return "this build has no zstd, so it writes no endgame tables";
}

std::string decompress_entries(const std::vector<uint8_t> &, std::vector<uint8_t> &) {
    return "this build has no zstd, so it reads no endgame tables";
}

} // namespace egtb
