/*
 * Stores a float matrix as signed bytes with one scale per block of columns, and multiplies
 * batches of float rows by its transpose. quantize builds the matrix; matmul expands each matrix
 * row back to floats and takes its dot product with every input row, spreading chunks of rows over
 * the pool. An AVX2 kernel and a plain one do the inner work, chosen for each call.
 */
#include "veltrana-neural/peltaris/q8_matrix.hpp"

#include "veltrana-neural/cpu.hpp"
#include "veltrana-neural/pool.hpp"

#include "kernels/q8_avx2.hpp"

#include <array>
#include <atomic>
#include <cmath>

namespace veltrana::neural::peltaris {

namespace {
// Relaxed access is enough because the flag stands alone and publishes no other data.
std::atomic<bool> plain_requested{false};
}  // namespace

// Affects later matmul calls that leave the kernel open; the overload that takes a kernel ignores
// it.
void use_plain_q8_kernel(bool plain) { plain_requested.store(plain, std::memory_order_relaxed); }

// Both CPU features are required, since either one can be present without the other.
Q8Kernel best_q8_kernel() {
    const auto& f = cpu::features();
    return f.avx2 && f.fma ? Q8Kernel::Avx2 : Q8Kernel::Plain;
}

namespace q8 {

// Column j uses the scale of its block, so with blocks of 32 column 40 reads scales[1]. out needs
// room for row.size() floats.
void dequantize_row(Q8Kernel kernel, std::span<const std::int8_t> row, std::span<const float> scales,
                    std::span<float> out) {
    if (kernel == Q8Kernel::Avx2) {
        kernels::q8_dequantize_avx2(row.data(), scales.data(), out.data(), row.size());
        return;
    }
    for (std::size_t j = 0; j < row.size(); ++j) out[j] = static_cast<float>(row[j]) * scales[j / q8_block];
}

// The length of w must be a multiple of the block size, because whole blocks are read. quantize
// ensures this for matrix rows.
float dot(Q8Kernel kernel, std::span<const float> x, std::span<const float> w) {
    const std::size_t n = w.size();
    if (kernel == Q8Kernel::Avx2) return kernels::q8_dot_avx2(x.data(), w.data(), n);
    // The fast kernel's order lane by lane: 32 running sums, one per column of
    // a block, each by fused multiply-adds, then the same tree.
    std::array<float, 32> acc{};
    for (std::size_t i = 0; i < n; i += q8_block) {
        for (std::size_t l = 0; l < q8_block; ++l) acc[l] = std::fma(x[i + l], w[i + l], acc[l]);
    }
    std::array<float, 8> s{};
    // Float addition is not associative, so changing this order could change the last bits. Lanes
    // 0, 8, 16 and 24 form s[0], which then joins s[4].
    for (std::size_t l = 0; l < 8; ++l) s[l] = (acc[l] + acc[8 + l]) + (acc[16 + l] + acc[24 + l]);
    std::array<float, 4> q{};
    for (std::size_t l = 0; l < 4; ++l) q[l] = s[l] + s[4 + l];
    const float p0 = q[0] + q[2];
    const float p1 = q[1] + q[3];
    return p0 + p1;
}

}  // namespace q8

// Returns nothing if the columns do not split into whole blocks or the value count does not match
// the shape.
std::optional<Q8Matrix> Q8Matrix::quantize(std::span<const float> values, std::size_t rows, std::size_t cols) {
    if (cols % q8_block != 0) return std::nullopt;
    // Dividing first rules out an overflow in the product tested on the next line.
    if (cols != 0 && rows > values.size() / cols) return std::nullopt;
    if (rows * cols != values.size()) return std::nullopt;
    Q8Matrix m;
    m.rows_ = rows;
    m.cols_ = cols;
    m.data_.resize(values.size());
    m.scales_.resize(values.size() / q8_block);
    for (std::size_t b = 0; b < m.scales_.size(); ++b) {
        const float* v = values.data() + b * q8_block;
        float amax = 0.0f;
        for (std::size_t j = 0; j < q8_block; ++j) {
            const float a = std::fabs(v[j]);
            if (a > amax) amax = a;  // a NaN never compares greater
        }
        // The largest magnitude of the block maps to 127. With amax 2.54 the scale is 0.02, and
        // -1.0 is stored as -50.
        const float scale = amax / 127.0f;
        m.scales_[b] = scale;
        // A block of zeros has scale 0; using 0 as the inverse avoids dividing by it.
        const float inv = scale > 0.0f ? 1.0f / scale : 0.0f;
        for (std::size_t j = 0; j < q8_block; ++j) {
            const float p = v[j] * inv;
            // NaN becomes 0 and the limits below apply before the cast, as converting NaN or an
            // out-of-range float to an integer is undefined.
            float r = std::isnan(p) ? 0.0f : std::round(p);
            if (r > 127.0f) r = 127.0f;
            if (r < -128.0f) r = -128.0f;
            m.data_[b * q8_block + j] = static_cast<std::int8_t>(r);
        }
    }
    return m;
}

std::vector<float> Q8Matrix::matmul(std::span<const float> x, std::size_t batch) const {
    return matmul(x, batch, plain_requested.load(std::memory_order_relaxed) ? Q8Kernel::Plain : best_q8_kernel());
}

// x holds batch rows of cols_ floats, and the result is [batch, rows].
std::vector<float> Q8Matrix::matmul(std::span<const float> x, std::size_t batch, Q8Kernel kernel) const {
    // Kept as [rows, batch] while the pool works, so each chunk writes its own stretch and needs
    // no lock.
    std::vector<float> work(rows_ * batch, 0.0f);
    const std::size_t blocks = cols_ / q8_block;
    // Rounds up: 70 rows make 3 chunks, the last covering rows 64 to 69.
    const std::size_t chunks = (rows_ + 31) / 32;
    pool::parallel_for(chunks, [&](std::size_t begin, std::size_t end) {
        std::vector<float> scratch(cols_, 0.0f);
        for (std::size_t c = begin; c < end; ++c) {
            const std::size_t last = std::min(rows_, (c + 1) * 32);
            for (std::size_t r = c * 32; r < last; ++r) {
                // Each matrix row is expanded once and reused for the whole batch.
                q8::dequantize_row(kernel, std::span(data_).subspan(r * cols_, cols_),
                                   std::span(scales_).subspan(r * blocks, blocks), scratch);
                for (std::size_t i = 0; i < batch; ++i) {
                    work[r * batch + i] = q8::dot(kernel, x.subspan(i * cols_, cols_), scratch);
                }
            }
        }
    });
    // Swaps the axes into the order that callers expect.
    std::vector<float> out(batch * rows_);
    for (std::size_t r = 0; r < rows_; ++r) {
        for (std::size_t i = 0; i < batch; ++i) out[i * rows_ + r] = work[r * batch + i];
    }
    return out;
}

}  // namespace veltrana::neural::peltaris
