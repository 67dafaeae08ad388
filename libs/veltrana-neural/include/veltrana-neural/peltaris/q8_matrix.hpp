#pragma once
// A weight matrix kept as 8-bit integers with one scale per block of 32
// values of a row, multiplied with batches of 32-bit input vectors. The
// product's row chunks run on the neural pool.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veltrana::neural::peltaris {

inline constexpr std::size_t q8_block = 32;

// The arithmetic kernels of the product. Both pairs dequantise alike and sum
// a dot product in one fixed order (four accumulators of eight lanes, fused
// multiply-adds, one fixed tree at the end), so they give the same bits.
enum class Q8Kernel { Plain, Avx2 };

// The fast pair when the processor has AVX2 and FMA, else the plain one.
Q8Kernel best_q8_kernel();
// The pair every product without an explicit kernel uses from now on: the
// plain one on request, else the best; for measuring the fast pair's gain.
void use_plain_q8_kernel(bool plain);

namespace q8 {
// `out` = the row's integers times their block scales.
void dequantize_row(Q8Kernel kernel, std::span<const std::int8_t> row, std::span<const float> scales,
                    std::span<float> out);
// The dot product of two vectors whose length is a multiple of 32.
float dot(Q8Kernel kernel, std::span<const float> x, std::span<const float> w);
}  // namespace q8

class Q8Matrix {
public:
    // None when cols is no multiple of 32 or `values` does not hold rows x cols.
    static std::optional<Q8Matrix> quantize(std::span<const float> values, std::size_t rows, std::size_t cols);

    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    std::span<const std::int8_t> data() const { return data_; }
    std::span<const float> scales() const { return scales_; }

    // `batch` x rows results, row-major by input: element i*rows + r is input
    // i times matrix row r. `x` holds batch x cols values; batch >= 1.
    std::vector<float> matmul(std::span<const float> x, std::size_t batch) const;
    std::vector<float> matmul(std::span<const float> x, std::size_t batch, Q8Kernel kernel) const;

private:
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<std::int8_t> data_;
    std::vector<float> scales_;
};

}  // namespace veltrana::neural::peltaris
