#pragma once
// The AVX2 + FMA pair of the quantised product; only call these when the
// processor has both.

#include <cstddef>
#include <cstdint>

namespace veltrana::neural::kernels {

void q8_dequantize_avx2(const std::int8_t* row, const float* scales, float* out, std::size_t cols);
float q8_dot_avx2(const float* x, const float* w, std::size_t n);

}  // namespace veltrana::neural::kernels
