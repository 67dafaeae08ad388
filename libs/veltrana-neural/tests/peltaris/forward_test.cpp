/*
 * Tests the character transformer's forward pass, its cache and its weight formats on tiny models,
 * mostly against reference results in double precision. Models come from build, which serialises
 * generated weights and loads them with the requested compute type. The tests compare full passes
 * with the reference, then cached passes with uncached ones, and finally check which inputs are
 * refused and which projections are quantised.
 */
#include "tiny_model.hpp"

#include "veltrana-neural/peltaris/char_lm.hpp"
#include "veltrana-neural/peltaris/q8_matrix.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace veltrana::neural;
using namespace veltrana::neural::peltaris;

// Going through serialised bytes makes each test cover the safetensors reader and load_weights
// too. The bytes stay alive until loading is done.
CharTransformer build(const tiny::Model& m, ComputeType compute) {
    const std::string bytes = tiny::weights(m);
    auto reader = safetensors::Reader::parse(std::as_bytes(std::span(bytes.data(), bytes.size())));
    EXPECT_TRUE(reader) << reader.error();
    auto model = char_lm::load_weights(*reader, m.config, compute);
    EXPECT_TRUE(model) << model.error().to_string();
    return std::move(*model);
}

// The size check comes first because the loop indexes both spans by the length of got. A failed
// ASSERT leaves only this helper, so the calling test goes on.
void expect_close(std::span<const float> got, std::span<const double> want, double tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], tolerance) << "at " << i;
}

struct Case {
    const char* name;
    ModelConfig config;
};

// The numbers are vocabulary size, layers, width, heads and context length. Of these widths only
// 64 is a multiple of 32, so only the last case quantises the projections that take the model
// width as input.
const Case cases[] = {
    {"one layer, one head", {12, 1, 8, 1, 16}},
    {"two layers, two heads", {20, 2, 16, 2, 12}},
    {"width 64, four heads", {30, 2, 64, 4, 10}},
};

TEST(CharForward, MatchesThePlainReferenceOnTinyRandomModels) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = tiny::make(c.config);
        auto model = build(m, ComputeType::F32);
        // Fits each case: the largest id, 9, is below the smallest vocabulary, 12, and six
        // positions fit the shortest context, 10.
        std::vector<std::uint32_t> ids = {2, 3, 5, 7, 4, 9};
        auto out = char_lm::forward(model, Ids{ids, 1, ids.size()}, nullptr, false);
        ASSERT_TRUE(out) << out.error().to_string();
        // The narrow tolerance leaves room for float against double rounding; the quantised and
        // half-precision runs below get a much wider one.
        expect_close(out->logits, tiny::reference_logits(m, ids), 2e-4);

        // Quantised projections stay within the error of 8-bit weights.
        auto q = build(m, ComputeType::Quantised);
        auto qout = char_lm::forward(q, Ids{ids, 1, ids.size()}, nullptr, false);
        ASSERT_TRUE(qout) << qout.error().to_string();
        expect_close(qout->logits, tiny::reference_logits(m, ids), 0.25);

        // Half precision keeps the same answer to half-precision accuracy.
        auto h = build(m, ComputeType::F16);
        auto hout = char_lm::forward(h, Ids{ids, 1, ids.size()}, nullptr, false);
        ASSERT_TRUE(hout) << hout.error().to_string();
        expect_close(hout->logits, tiny::reference_logits(m, ids), 0.25);
    }
}

TEST(CharForward, CachedPrefixGivesTheSameLogProbsAsOnePass) {
    auto m = tiny::make({20, 2, 16, 2, 12});
    auto model = build(m, ComputeType::F32);
    const std::vector<std::uint32_t> prefix = {2, 3, 4};
    auto cache = char_lm::prefill(model, prefix);
    ASSERT_TRUE(cache) << cache.error().to_string();
    EXPECT_EQ(cache->len, 3u);
    // One cached row serves a batch of five candidate rows.
    std::vector<std::uint32_t> rows;
    // Five rows of three ids, stored flat. Only the first id differs: row 2 is {7, 6, 7}.
    for (std::uint32_t r = 0; r < 5; ++r) rows.insert(rows.end(), {5 + r, 6, 7});
    auto lp = char_lm::token_log_probs(model, Ids{rows, 5, 3}, &*cache);
    ASSERT_TRUE(lp) << lp.error().to_string();
    for (std::uint32_t r = 0; r < 5; ++r) {
        // The reference has no cache, so it gets the prefix and the row as one sequence of six.
        std::vector<std::uint32_t> whole = prefix;
        whole.insert(whole.end(), {5 + r, 6, 7});
        auto ref = tiny::reference_logits(m, whole);
        for (std::size_t p = 0; p < 3; ++p) {
            // Skips the three prefix positions, each 20 values wide: p = 1 takes values 80 to 99
            // of the reference. In the batch result, which has no prefix, row 2 at p = 1 starts at
            // (2 * 3 + 1) * 20 = 140.
            auto want = tiny::log_softmax(std::vector<double>(ref.begin() + (3 + p) * 20, ref.begin() + (4 + p) * 20));
            expect_close(std::span(*lp).subspan((r * 3 + p) * 20, 20), want, 2e-4);
        }
    }
    // An empty prefix is an empty cache that behaves as no cache.
    auto empty = char_lm::prefill(model, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->len, 0u);
    const std::vector<std::uint32_t> one = {2, 5};
    auto with = char_lm::token_log_probs(model, Ids{one, 1, 2}, &*empty);
    auto without = char_lm::token_log_probs(model, Ids{one, 1, 2}, nullptr);
    ASSERT_TRUE(with && without);
    // Compared exactly, with no tolerance: an empty cache must not change even the rounding.
    EXPECT_EQ(*with, *without);
}

TEST(CharForward, NextLogProbsAndSelectFollowBeams) {
    auto m = tiny::make({12, 1, 8, 2, 8});
    auto model = build(m, ComputeType::F32);
    auto cache = char_lm::prefill(model, std::vector<std::uint32_t>{2, 3});
    ASSERT_TRUE(cache);
    const std::uint32_t next_id[] = {4};
    auto step = char_lm::next_log_probs(model, Ids{next_id, 1, 1}, &*cache);
    ASSERT_TRUE(step);
    // Two prefix positions plus the one just fed.
    EXPECT_EQ(step->cache.len, 3u);
    auto ref = tiny::reference_logits(m, {2, 3, 4});
    // The last 12 values are the logits of the last position, as the vocabulary has 12 entries.
    expect_close(step->log_probs, tiny::log_softmax(std::vector<double>(ref.end() - 12, ref.end())), 2e-4);

    // Two rows continue from a cache of one row, as when one beam splits in two.
    auto two = char_lm::next_log_probs(model, Ids{std::vector<std::uint32_t>{5, 6}, 2, 1}, &step->cache);
    ASSERT_TRUE(two);
    // Row 1 is taken twice and row 0 last, so this covers repeated and reordered rows, and a
    // result with more rows than its source.
    const std::uint32_t order[] = {1, 1, 0};
    auto picked = two->cache.select(order);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->rows, 3u);
    // The cache has two rows stored one after the other, so half of the keys belong to each.
    const std::size_t per_row = two->cache.keys[0].size() / 2;
    EXPECT_TRUE(std::equal(picked->keys[0].begin(), picked->keys[0].begin() + per_row,
                           two->cache.keys[0].begin() + per_row));
    EXPECT_TRUE(std::equal(picked->keys[0].begin() + 2 * per_row, picked->keys[0].end(), two->cache.keys[0].begin()));
    // A cache of two rows has only the indexes 0 and 1.
    const std::uint32_t bad[] = {2};
    EXPECT_FALSE(two->cache.select(bad));
}

TEST(CharForward, RefusesBadShapesAndPositionsPastTheContext) {
    // The context length is 4, the last number, so four ids just fit and five do not.
    auto m = tiny::make({12, 1, 8, 2, 4});
    auto model = build(m, ComputeType::F32);
    const std::vector<std::uint32_t> four = {2, 3, 4, 5};
    EXPECT_TRUE(char_lm::forward(model, Ids{four, 1, 4}, nullptr, false));  // context is allowed
    const std::vector<std::uint32_t> five = {2, 3, 4, 5, 6};
    auto past = char_lm::forward(model, Ids{five, 1, 5}, nullptr, false);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().kind, ModelError::Kind::Tensor);
    // With 12 entries, 11 is the largest valid id.
    const std::vector<std::uint32_t> out_of_vocab = {2, 12};
    EXPECT_FALSE(char_lm::forward(model, Ids{out_of_vocab, 1, 2}, nullptr, false));
    auto cache = char_lm::prefill(model, std::vector<std::uint32_t>{2, 3});
    ASSERT_TRUE(cache);
    // This cache has two rows of length 3, leaving one free position. The three-row call below
    // needs just that one, so it can only fail on its row count.
    auto two = char_lm::next_log_probs(model, Ids{std::vector<std::uint32_t>{5, 6}, 2, 1}, &*cache);
    ASSERT_TRUE(two);
    // A cache of two rows serves neither three rows nor a row past the context.
    EXPECT_FALSE(char_lm::forward(model, Ids{std::vector<std::uint32_t>{1, 1, 1}, 3, 1}, &two->cache, false));
    // The row count matches here, but 3 cached and 2 new positions make 5, one more than the
    // context.
    EXPECT_FALSE(char_lm::forward(model, Ids{std::vector<std::uint32_t>{1, 1, 1, 1}, 2, 2}, &two->cache, false));
}

TEST(CharForward, QuantisesOnlyProjectionsWhoseInWidthIsAMultipleOf32) {
    auto m64 = build(tiny::make({12, 1, 64, 2, 4}), ComputeType::Quantised);
    EXPECT_TRUE(m64.blocks[0].qkv.quantised());
    EXPECT_TRUE(m64.blocks[0].proj.quantised());
    EXPECT_TRUE(m64.blocks[0].fc.quantised());
    EXPECT_TRUE(m64.blocks[0].fc_proj.quantised());
    EXPECT_TRUE(m64.head.quantised());
    // The quantised model keeps its token table in half precision, and the full-precision table
    // stays empty.
    EXPECT_TRUE(m64.token_table.empty());
    EXPECT_FALSE(m64.token_table_half.empty());
    // 48 is not a multiple of 32, so the projections fed by the model width stay unquantised, the
    // head included.
    auto m48 = build(tiny::make({12, 1, 48, 2, 4}), ComputeType::Quantised);
    EXPECT_FALSE(m48.blocks[0].qkv.quantised());
    EXPECT_FALSE(m48.blocks[0].proj.quantised());
    EXPECT_FALSE(m48.blocks[0].fc.quantised());
    // The choice is made per projection: this one takes the output of fc, whose width is a
    // multiple of 32 even here.
    EXPECT_TRUE(m48.blocks[0].fc_proj.quantised());
    EXPECT_FALSE(m48.head.quantised());
}

}  // namespace
