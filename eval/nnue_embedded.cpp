// The network built into the program: the bytes of the file the build names (MOVRA_NNUE_FILE),
// included by the assembler, read once into an immutable table.
#include <cstdio>
#include <cstdlib>

#include "eval/nnue.h"

// Windows' object files name the read-only section .rdata and know no ".previous"; the program's
// code is in .text there.
#if defined(_WIN32)
#define MOVRA_READ_ONLY_SECTION ".section .rdata,\"dr\"\n"
#define MOVRA_BACK_TO_CODE      ".text\n"
#else
#define MOVRA_READ_ONLY_SECTION ".section .rodata\n"
#define MOVRA_BACK_TO_CODE      ".previous\n"
#endif

asm(MOVRA_READ_ONLY_SECTION ".balign 64\n"
                            ".global movra_nnue_bytes\n"
                            "movra_nnue_bytes:\n"
                            ".incbin \"" MOVRA_NNUE_FILE "\"\n"
                            ".global movra_nnue_end\n"
                            "movra_nnue_end:\n"
                            ".byte 0\n" MOVRA_BACK_TO_CODE);
extern "C" const uint8_t movra_nnue_bytes[];
extern "C" const uint8_t movra_nnue_end[];

namespace {

NnueNetwork read_embedded() {
    NnueNetwork net;
    const int error =
        nnue_parse(movra_nnue_bytes, static_cast<size_t>(movra_nnue_end - movra_nnue_bytes), net);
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
