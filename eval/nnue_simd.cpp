// The network's arithmetic: the first layer's sums and the output's dot products (clipped, or
// clipped and squared), with AVX2 where the CPU has it (chosen at run time) and a portable path.
// Both are exact integer arithmetic within the same limits (the file check keeps the sums within
// 32 bits), so they give the same numbers.
#include <algorithm>

#include <immintrin.h>

#include "eval/nnue.h"

namespace {

// Each public call reads has_avx2 and hands the raw arrays to one of two matching kernels, so
// callers never choose an instruction set. Accumulation builds a vector of hidden 16-bit sums from
// weight rows, and the dot functions clip such a vector and weigh it into one 32-bit number,
// squared when net.screlu is set. The AVX2 kernels must stay behind the has_avx2 test, since their
// instructions fault on a CPU without them.
const bool has_avx2 = __builtin_cpu_supports("avx2");

void accumulate_portable(int hidden, const int16_t *weights, const int16_t *src, int16_t *dst,
                         const int *adds, int add_count, const int *subs, int sub_count) {
    // The row of feature f starts at weights[f * hidden]. Each src[j] is read before dst[j] is
    // written, so src and dst may be the same array; with both counts zero this is a plain copy.
    for (int j = 0; j < hidden; j++) {
        int v = src[j];
        for (int a = 0; a < add_count; a++) v += weights[adds[a] * hidden + j];
        for (int r = 0; r < sub_count; r++) v -= weights[subs[r] * hidden + j];
        // The sum runs in int and is narrowed only here, so an intermediate value beyond 16 bits
        // does no harm if the final one fits.
        dst[j] = static_cast<int16_t>(v);
    }
}

__attribute__((target("avx2"))) void accumulate_avx2(int hidden, const int16_t *weights, const int16_t *src,
                                                     int16_t *dst, const int *adds, int add_count,
                                                     const int *subs, int sub_count) {
    // Sixteen 16-bit entries per step, with no tail loop: hidden must be a multiple of 16. With
    // 24, the second step would read and write entries 24 to 31, past the row.
    for (int j = 0; j < hidden; j += 16) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + j));
        for (int a = 0; a < add_count; a++)
            v = _mm256_add_epi16(
                v, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(weights + adds[a] * hidden + j)));
        for (int r = 0; r < sub_count; r++)
            v = _mm256_sub_epi16(
                v, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(weights + subs[r] * hidden + j)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + j), v);
    }
}

int32_t dot_portable(int hidden, const int16_t *acc, const int16_t *w) {
    int32_t sum = 0;
    // Clipping comes before the weight: an entry of 300 with weight -2 adds 255 x -2 = -510, and
    // an entry of -40 adds 0.
    for (int j = 0; j < hidden; j++) sum += std::clamp<int32_t>(acc[j], 0, NNUE_QA) * w[j];
    return sum;
}

// The file check keeps 255^2 x |w| summed over a perspective within int32.
int32_t dot_squared_portable(int hidden, const int16_t *acc, const int16_t *w) {
    int32_t sum = 0;
    for (int j = 0; j < hidden; j++) {
        const int32_t v = std::clamp<int32_t>(acc[j], 0, NNUE_QA);
        sum += v * v * w[j];
    }
    return sum;
}

__attribute__((target("avx2"))) int32_t horizontal_sum(__m256i sum) {
    // Folds eight lanes to four, two, then one. Lanes 1 to 8 give 6, 8, 10, 12, then 16 and 20,
    // then 36.
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4e));
    const __m128i one = _mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 0xb1));
    return _mm_cvtsi128_si32(one);
}

__attribute__((target("avx2"))) int32_t dot_avx2(int hidden, const int16_t *acc, const int16_t *w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ceiling = _mm256_set1_epi16(NNUE_QA);
    __m256i sum = _mm256_setzero_si256();
    for (int j = 0; j < hidden; j += 16) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(acc + j));
        v = _mm256_min_epi16(_mm256_max_epi16(v, zero), ceiling);
        const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w + j));
        // madd multiplies signed 16-bit pairs and adds neighbouring products into eight 32-bit
        // lanes, so nothing is cut to 16 bits.
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(v, weights));
    }
    return horizontal_sum(sum);
}

// v x w in 16 bits (the file check keeps |w| <= 128, so |v x w| <= 32640), then times v in 32.
__attribute__((target("avx2"))) int32_t dot_squared_avx2(int hidden, const int16_t *acc, const int16_t *w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ceiling = _mm256_set1_epi16(NNUE_QA);
    __m256i sum = _mm256_setzero_si256();
    for (int j = 0; j < hidden; j += 16) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(acc + j));
        v = _mm256_min_epi16(_mm256_max_epi16(v, zero), ceiling);
        const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w + j));
        // mullo keeps only the low 16 bits, hence the weight limit: 255 x 128 = 32640 fits, while
        // 255 x 129 = 32895 would wrap negative.
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_mullo_epi16(v, weights), v));
    }
    return horizontal_sum(sum);
}

} // namespace

bool nnue_avx2() { return has_avx2; }

void nnue_accumulate(const NnueNetwork &net, const int16_t *src, int16_t *dst, const int *adds, int add_count,
                     const int *subs, int sub_count) {
    if (has_avx2)
        accumulate_avx2(net.hidden, net.ft_weights.data(), src, dst, adds, add_count, subs, sub_count);
    else accumulate_portable(net.hidden, net.ft_weights.data(), src, dst, adds, add_count, subs, sub_count);
}

void nnue_accumulate_portable(const NnueNetwork &net, const int16_t *src, int16_t *dst, const int *adds,
                              int add_count, const int *subs, int sub_count) {
    // Bypasses has_avx2, so the portable result can be had on an AVX2 machine too.
    accumulate_portable(net.hidden, net.ft_weights.data(), src, dst, adds, add_count, subs, sub_count);
}

int32_t nnue_dot(const NnueNetwork &net, const int16_t *acc, const int16_t *w) {
    if (!has_avx2) return nnue_dot_portable(net, acc, w);
    // The squared form carries a second factor of up to NNUE_QA, which is not divided out here.
    return net.screlu ? dot_squared_avx2(net.hidden, acc, w) : dot_avx2(net.hidden, acc, w);
}

int32_t nnue_dot_portable(const NnueNetwork &net, const int16_t *acc, const int16_t *w) {
    return net.screlu ? dot_squared_portable(net.hidden, acc, w) : dot_portable(net.hidden, acc, w);
}
