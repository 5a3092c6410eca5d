// The WebAssembly build's embedded network (it stands in for eval/nnue_embedded.cpp, whose
// assembler .incbin the wasm object format lacks): the same file's bytes, written by CMake as a
// C array (movra_nnue_bytes.inc in the build directory), read once into an immutable table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "eval/nnue.h"

namespace {

alignas(64) const uint8_t movra_nnue_bytes[] = {
#include "movra_nnue_bytes.inc"
};

NnueNetwork read_embedded() {
    NnueNetwork net;
    const int error = nnue_parse(movra_nnue_bytes, sizeof movra_nnue_bytes, net);
    if (error != NNUE_OK) {
        // The build embeds a file it has not checked: a fault of the build, not of a user's input.
        std::fprintf(stderr, "movra: the embedded network %s\n", nnue_error_text(error));
        std::abort();
    }
    return net;
}

} // namespace

const NnueNetwork &nnue_embedded() {
    static const NnueNetwork net = read_embedded();
    return net;
}
