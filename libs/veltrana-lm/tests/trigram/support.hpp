#pragma once
// A small trigram model written by the builder and mapped again.

#include <gtest/gtest.h>

#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-lm/trigram/writer.hpp"

#include "veltrana-testing/scratch.hpp"

#include <cstring>
#include <string>

namespace veltrana::lm::testing {

using trigram::NgramBuilder;
using trigram::NgramTables;

// Vocabulary (sorted): <s> <unk> 北京 天安门 我 爱. Scores are multiples of
// 2^-11 so that they survive quantising exactly.
inline NgramBuilder small_builder() {
    NgramBuilder b;
    b.add_trigram("我", "爱", "北京", -0.25);
    b.add_bigram("爱", "北京", -0.5, -0.125);
    b.add_unigram("我", -1.0, -0.5);
    b.add_unigram("爱", -2.0, -0.25);
    b.add_unigram("北京", -1.5, -0.375);
    b.add_unigram("天安门", -3.0, 0.0);
    b.add_unigram("<s>", -4.0, -0.75);
    b.add_unigram("<unk>", -6.0, 0.0);
    b.add_bigram("我", "爱", -0.75, -0.0625);
    b.add_bigram("<s>", "我", -0.875, -0.25);
    b.add_trigram("<s>", "我", "爱", -0.375);
    return b;
}

inline trigram::TrigramModel map_file(const std::filesystem::path& path) {
    auto model = trigram::TrigramModel::map(path);
    EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().to_string());
    return std::move(*model);
}

inline trigram::TrigramModel write_and_map(const std::filesystem::path& path, const NgramTables& tables) {
    auto written = trigram::write_ngram(path, tables);
    EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error().to_string());
    return map_file(path);
}

// The plain form unless asked otherwise: the tests that patch bytes at
// known places were written against it.
inline std::string image_of(const NgramTables& tables, trigram::NgramForm form = trigram::NgramForm::Plain) {
    auto bytes = trigram::encode_ngram(tables, form);
    EXPECT_TRUE(bytes.ok());
    if (!bytes.ok()) return {};
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

inline void patch_u32(std::string& image, std::uint64_t at, std::uint32_t value) {
    std::memcpy(image.data() + at, &value, sizeof value);
}

}  // namespace veltrana::lm::testing
