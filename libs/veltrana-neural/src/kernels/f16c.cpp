// Compiled with -mf16c; reached only after the processor check.
#include "kernels/f16c.hpp"

#include "veltrana-neural/half.hpp"

#include <immintrin.h>

namespace veltrana::neural::kernels {

void f16c_to_f32(const std::uint16_t* in, float* out, std::size_t n) {
    std::size_t i = 0;
    // Unaligned loads and stores, so the pointers need no alignment. With n = 19 two steps convert
    // 16 values and the scalar loop the last 3.
    for (; i + 8 <= n; i += 8) {
        __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(h));
    }
    for (; i < n; ++i) out[i] = half::to_f32(in[i]);
}

void f16c_from_f32(const float* in, std::uint16_t* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Rounding to nearest even is set explicitly, matching the scalar tail, so a value's
        // result does not depend on its position.
        __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), h);
    }
    for (; i < n; ++i) out[i] = half::from_f32(in[i]);
}

}  // namespace veltrana::neural::kernels
