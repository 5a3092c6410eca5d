// The WebAssembly build's network arithmetic (it stands in for eval/nnue_simd.cpp): wasm SIMD
// when the build has it (movra-simd.wasm, -msimd128) and the portable loops otherwise
// (movra.wasm); the page loads the SIMD build where the browser validates it. Both are the same
// exact integer arithmetic as the native paths, so they give the same numbers.
#include <algorithm>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include "eval/nnue.h"

namespace {

void accumulate_portable(int hidden, const int16_t *weights, const int16_t *src, int16_t *dst,
                         const int *adds, int add_count, const int *subs, int sub_count) {
    for (int j = 0; j < hidden; j++) {
        int v = src[j];
        for (int a = 0; a < add_count; a++) v += weights[adds[a] * hidden + j];
        for (int r = 0; r < sub_count; r++) v -= weights[subs[r] * hidden + j];
        dst[j] = static_cast<int16_t>(v);
    }
}

int32_t dot_portable(int hidden, const int16_t *acc, const int16_t *w) {
    int32_t sum = 0;
    for (int j = 0; j < hidden; j++) sum += std::clamp<int32_t>(acc[j], 0, NNUE_QA) * w[j];
    return sum;
}

// The squared clipped ReLU's dot product, portable in both builds; the file check keeps it within int32.
int32_t dot_squared_portable(int hidden, const int16_t *acc, const int16_t *w) {
    int32_t sum = 0;
    for (int j = 0; j < hidden; j++) {
        const int32_t v = std::clamp<int32_t>(acc[j], 0, NNUE_QA);
        sum += v * v * w[j];
    }
    return sum;
}

#ifdef __wasm_simd128__
// Eight lanes of 16 bits at a time; the hidden size is a multiple of 16 (the file check).
void accumulate_simd(int hidden, const int16_t *weights, const int16_t *src, int16_t *dst, const int *adds,
                     int add_count, const int *subs, int sub_count) {
    for (int j = 0; j < hidden; j += 8) {
        v128_t v = wasm_v128_load(src + j);
        for (int a = 0; a < add_count; a++)
            v = wasm_i16x8_add(v, wasm_v128_load(weights + adds[a] * hidden + j));
        for (int r = 0; r < sub_count; r++)
            v = wasm_i16x8_sub(v, wasm_v128_load(weights + subs[r] * hidden + j));
        wasm_v128_store(dst + j, v);
    }
}

int32_t dot_simd(int hidden, const int16_t *acc, const int16_t *w) {
    const v128_t zero = wasm_i16x8_splat(0);
    const v128_t ceiling = wasm_i16x8_splat(NNUE_QA);
    v128_t sum = wasm_i32x4_splat(0);
    for (int j = 0; j < hidden; j += 8) {
        const v128_t v = wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(acc + j), zero), ceiling);
        sum = wasm_i32x4_add(sum, wasm_i32x4_dot_i16x8(v, wasm_v128_load(w + j)));
    }
    return wasm_i32x4_extract_lane(sum, 0) + wasm_i32x4_extract_lane(sum, 1) +
           wasm_i32x4_extract_lane(sum, 2) + wasm_i32x4_extract_lane(sum, 3);
}
#else
void accumulate_simd(int hidden, const int16_t *weights, const int16_t *src, int16_t *dst, const int *adds,
                     int add_count, const int *subs, int sub_count) {
    accumulate_portable(hidden, weights, src, dst, adds, add_count, subs, sub_count);
}
int32_t dot_simd(int hidden, const int16_t *acc, const int16_t *w) { return dot_portable(hidden, acc, w); }
#endif

} // namespace

bool nnue_avx2() { return false; }

void nnue_accumulate(const NnueNetwork &net, const int16_t *src, int16_t *dst, const int *adds, int add_count,
                     const int *subs, int sub_count) {
    accumulate_simd(net.hidden, net.ft_weights.data(), src, dst, adds, add_count, subs, sub_count);
}

void nnue_accumulate_portable(const NnueNetwork &net, const int16_t *src, int16_t *dst, const int *adds,
                              int add_count, const int *subs, int sub_count) {
    accumulate_portable(net.hidden, net.ft_weights.data(), src, dst, adds, add_count, subs, sub_count);
}

int32_t nnue_dot(const NnueNetwork &net, const int16_t *acc, const int16_t *w) {
    return net.screlu ? dot_squared_portable(net.hidden, acc, w) : dot_simd(net.hidden, acc, w);
}

int32_t nnue_dot_portable(const NnueNetwork &net, const int16_t *acc, const int16_t *w) {
    return net.screlu ? dot_squared_portable(net.hidden, acc, w) : dot_portable(net.hidden, acc, w);
}
