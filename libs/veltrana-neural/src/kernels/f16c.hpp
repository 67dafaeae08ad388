#pragma once
// Half-precision conversion with the F16C instructions; only call these
// when the processor has them.

#include <cstddef>
#include <cstdint>

namespace veltrana::neural::kernels {

void f16c_to_f32(const std::uint16_t* in, float* out, std::size_t n);
void f16c_from_f32(const float* in, std::uint16_t* out, std::size_t n);

}  // namespace veltrana::neural::kernels
