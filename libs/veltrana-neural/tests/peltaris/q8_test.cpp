/*
 * Checks the 8-bit weight matrix, its plain and AVX2 kernels, and the half-precision conversions.
 * Fast paths are held to bit equality with the plain ones, so results do not depend on the
 * processor, while the quantised product is only held near the unquantised one. Inputs come from
 * fixed seeds, which makes a failure repeatable.
 */
#include "veltrana-neural/cpu.hpp"
#include "veltrana-neural/half.hpp"
#include "veltrana-neural/peltaris/q8_matrix.hpp"
#include "veltrana-neural/pool.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace {

using namespace veltrana::neural;
using peltaris::Q8Kernel;
using peltaris::Q8Matrix;

// Draws from a normal distribution around 0 with `spread` as its standard deviation; the same seed
// gives the same values again within one build.
std::vector<float> random_values(std::size_t n, unsigned seed, float spread = 1.0f) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, spread);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

bool has_avx2() { return peltaris::best_q8_kernel() == Q8Kernel::Avx2; }

TEST(Q8Matrix, RefusesShapesItCannotHold) {
    // Columns must fill whole blocks of 32, which 48 does not. The value count must equal rows
    // times columns, so for 2 by 32 both 63 and 65 are refused.
    EXPECT_FALSE(Q8Matrix::quantize(std::vector<float>(48), 1, 48));
    EXPECT_FALSE(Q8Matrix::quantize(std::vector<float>(63), 2, 32));
    EXPECT_FALSE(Q8Matrix::quantize(std::vector<float>(65), 2, 32));
    EXPECT_TRUE(Q8Matrix::quantize(std::vector<float>(64), 2, 32));
}

TEST(Q8Matrix, QuantisesHalvesAwayFromZeroWithTheScaleStored) {
    std::vector<float> block(32, 0.0f);
    // The largest magnitude in a block maps to 127, so 127.0 gives a scale of 127 / 127 = 1 and
    // the other values show their rounding directly: 2.5 becomes 3 and 0.4 becomes 0. The NaN
    // becomes 0 and does not disturb the scale.
    block[0] = 127.0f;
    block[1] = 2.5f;
    block[2] = -2.5f;
    block[3] = 0.4f;
    block[4] = NAN;
    auto m = Q8Matrix::quantize(block, 1, 32);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->scales()[0], 1.0f);
    EXPECT_EQ(m->data()[0], 127);
    EXPECT_EQ(m->data()[1], 3);
    EXPECT_EQ(m->data()[2], -3);
    EXPECT_EQ(m->data()[3], 0);
    EXPECT_EQ(m->data()[4], 0);

    // A block of zeros has no largest magnitude to divide by, so its scale is stored as 0.
    auto zeros = Q8Matrix::quantize(std::vector<float>(32, 0.0f), 1, 32);
    ASSERT_TRUE(zeros);
    EXPECT_EQ(zeros->scales()[0], 0.0f);
    // Starts at 1 so that the zeros checked below must have been written by the kernel.
    std::vector<float> out(32, 1.0f);
    peltaris::q8::dequantize_row(Q8Kernel::Plain, zeros->data(), zeros->scales(), out);
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST(Q8Kernels, PlainAndAvx2AreBitExact) {
    if (!has_avx2()) GTEST_SKIP() << "this processor has no AVX2 and FMA";
    for (std::size_t cols : {32u, 64u, 256u, 1024u}) {
        auto w = random_values(3 * cols, static_cast<unsigned>(cols), 3.0f);
        auto m = Q8Matrix::quantize(w, 3, cols);
        ASSERT_TRUE(m);
        for (std::size_t r = 0; r < 3; ++r) {
            std::vector<float> plain(cols), fast(cols);
            auto row = m->data().subspan(r * cols, cols);
            // There is one scale for each 32 columns. With 64 columns, row 2 starts at scale 2 *
            // 64 / 32 = 4 and owns two of them.
            auto scales = m->scales().subspan(r * cols / 32, cols / 32);
            peltaris::q8::dequantize_row(Q8Kernel::Plain, row, scales, plain);
            peltaris::q8::dequantize_row(Q8Kernel::Avx2, row, scales, fast);
            // Comparing bits also tells 0.0 from -0.0, which a float comparison would treat as
            // equal.
            for (std::size_t j = 0; j < cols; ++j) ASSERT_EQ(std::bit_cast<std::uint32_t>(plain[j]),
                                                             std::bit_cast<std::uint32_t>(fast[j]));
            for (unsigned seed = 0; seed < 20; ++seed) {
                auto x = random_values(cols, seed * 31 + 1, 10.0f);
                // Both rows are already known to be identical, so a difference here can only come
                // from the dot product.
                const float a = peltaris::q8::dot(Q8Kernel::Plain, x, plain);
                const float b = peltaris::q8::dot(Q8Kernel::Avx2, x, fast);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << cols << " " << seed;
            }
        }
    }
}

TEST(Q8Matrix, ProductMatchesRowByRowWithEitherKernelAndAnyChunking) {
    // 33 rows make a chunk of 32 and one of 1.
    const std::size_t rows = 33, cols = 64, batch = 3;
    auto w = random_values(rows * cols, 5);
    auto x = random_values(batch * cols, 6);
    auto m = Q8Matrix::quantize(w, rows, cols);
    ASSERT_TRUE(m);
    std::vector<Q8Kernel> kernels{Q8Kernel::Plain};
    // Without AVX2 the plain kernel is still tested, and the comparison between kernels at the end
    // is skipped.
    if (has_avx2()) kernels.push_back(Q8Kernel::Avx2);
    std::vector<std::vector<float>> results;
    for (Q8Kernel k : kernels) {
        auto y = m->matmul(x, batch, k);
        ASSERT_EQ(y.size(), batch * rows);
        std::vector<float> deq(cols);
        for (std::size_t r = 0; r < rows; ++r) {
            // 64 columns make two blocks, hence two scales for each row.
            peltaris::q8::dequantize_row(k, m->data().subspan(r * cols, cols), m->scales().subspan(r * 2, 2), deq);
            for (std::size_t i = 0; i < batch; ++i) {
                const float want = peltaris::q8::dot(k, std::span(x).subspan(i * cols, cols), deq);
                // Exact equality is intended: the product must be the same dot product over the
                // same dequantised row. Results are stored with all rows of one input together, so
                // input 1, row 2 is at 1 * 33 + 2 = 35.
                EXPECT_EQ(y[i * rows + r], want);
                double exact = 0;
                for (std::size_t j = 0; j < cols; ++j) exact += double(x[i * cols + j]) * w[r * cols + j];
                // Rounding to 8 bits costs accuracy, so the true product gets a tolerance that
                // grows with the root of the width: 0.05 * 8 = 0.4 for 64 columns.
                EXPECT_NEAR(y[i * rows + r], exact, 0.05 * std::sqrt(double(cols)));
            }
        }
        // Inside a pass on a pool thread the chunks spread the same way.
        auto in_pool = pool::run_pass([&] { return m->matmul(x, batch, k); });
        EXPECT_EQ(in_pool, y);
        results.push_back(std::move(y));
    }
    if (results.size() == 2) {
        EXPECT_EQ(results[0], results[1]);
    }
}

TEST(Half, FastAndSoftConversionsAgree) {
    std::vector<float> v = random_values(1000, 9, 100.0f);
    // Edges of the half format: 65504 is the largest finite value, 65520 is halfway to the next
    // step and rounds to infinity, 1e-8 vanishes to zero, and 6e-5 and -3e-7 land in the subnormal
    // range.
    v.insert(v.end(), {0.0f, -0.0f, 65504.0f, 65520.0f, 1e-8f, 6e-5f, -3e-7f, INFINITY, -INFINITY, 1.0f / 3.0f});
    std::vector<std::uint16_t> soft(v.size()), fast(v.size());
    half::from_f32_soft(v, soft);
    half::from_f32(v, fast);
    EXPECT_EQ(soft, fast);
    std::vector<float> back_soft(v.size()), back_fast(v.size());
    half::to_f32_soft(soft, back_soft);
    // Both directions back start from the same half values, so an error in one conversion cannot
    // hide one in the other.
    half::to_f32(soft, back_fast);
    for (std::size_t i = 0; i < v.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back_soft[i]), std::bit_cast<std::uint32_t>(back_fast[i])) << v[i];
    }
    // Halves between 8192 and 16384 are 8 apart, and 10000 = 1250 * 8, so the round trip is exact.
    EXPECT_EQ(half::to_f32(half::from_f32(-10000.0f)), -10000.0f);
    EXPECT_EQ(half::from_f32(65520.0f), 0x7c00);
}

}  // namespace
