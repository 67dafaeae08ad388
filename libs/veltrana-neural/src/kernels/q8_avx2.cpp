// Compiled with -mavx2 -mfma; reached only after the processor check.
#include "kernels/q8_avx2.hpp"

#include <immintrin.h>

namespace veltrana::neural::kernels {

// Each block of 32 columns has its own scale. Blocks are processed whole: cols = 40 uses two
// scales and touches 64 elements, so `row` and `out` must have room up to the next multiple of 32.
void q8_dequantize_avx2(const std::int8_t* row, const float* scales, float* out, std::size_t cols) {
    for (std::size_t b = 0; b * 32 < cols; ++b) {
        const __m256 scale = _mm256_set1_ps(scales[b]);
        for (std::size_t j = 0; j < 32; j += 8) {
            const std::size_t at = b * 32 + j;
            // Loads exactly 8 bytes, which are then sign-extended to 32-bit integers.
            __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at));
            __m256 v = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(bytes));
            _mm256_storeu_ps(out + at, _mm256_mul_ps(v, scale));
        }
    }
}

// `n` is rounded up to whole steps of 32 as well, so both arrays need that padding, and the
// padding must multiply to zero to leave the sum unchanged. Four separate sums keep the
// multiply-adds from waiting on each other.
float q8_dot_avx2(const float* x, const float* w, std::size_t n) {
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    for (std::size_t i = 0; i < n; i += 32) {
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i), _mm256_loadu_ps(w + i), a0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 8), _mm256_loadu_ps(w + i + 8), a1);
        a2 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 16), _mm256_loadu_ps(w + i + 16), a2);
        a3 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 24), _mm256_loadu_ps(w + i + 24), a3);
    }
    const __m256 s = _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3));
    // Lanes 0-3 plus lanes 4-7, then (0, 1) plus (2, 3), then 0 plus 1.
    __m128 q = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
    q = _mm_add_ps(q, _mm_movehl_ps(q, q));
    q = _mm_add_ss(q, _mm_shuffle_ps(q, q, 1));
    return _mm_cvtss_f32(q);
}

}  // namespace veltrana::neural::kernels
