#pragma once
// Installation data whose main dictionary marks the words its trigram model
// knows: a one-word model ("zh.ngram", which knows 中文 and not 你好) and a
// dictionary container made for it, both under data/generated and listed in
// the folder's manifest as the data build lists them. Shared by the tests of
// start-up and of reading the data again.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-format/file/metadata.hpp"
#include "veltrana-lm/trigram/writer.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <vector>

namespace veltrana::server::test_support {

inline constexpr std::string_view marked_sample = "中文\tzhong wen\t100\n你好\tni hao\t50\n";

struct MarkedData {
    // The model is rewritten after the marks were made.
    bool other_model = false;
    bool model_listed = true;
    bool marked = true;
};

struct MarkedFiles {
    std::filesystem::path dictionary;
    std::filesystem::path model;
};

// Writes the data into `root`, the resource folder. Fails the test on any
// error.
inline MarkedFiles write_marked_data(const std::filesystem::path& root, const MarkedData& how = {}) {
    namespace manifest = platform::data_manifest;
    const std::filesystem::path generated = root / "data" / "generated";
    std::filesystem::create_directories(generated);
    const MarkedFiles files{generated / "dict.vt", generated / "zh.ngram"};
    auto write_model = [&](double score) {
        lm::trigram::NgramBuilder builder;
        EXPECT_TRUE(builder.add_unigram("中文", score));
        EXPECT_TRUE(lm::trigram::write_ngram(files.model, builder.build()).ok());
    };
    write_model(-2.0);
    const std::filesystem::path model_file[] = {files.model};
    auto model_entry = manifest::compute(root, model_file);
    EXPECT_TRUE(model_entry) << model_entry.error();
    if (!model_entry) return files;
    auto dictionary = dictionary::Dictionary::parse_text(marked_sample);
    EXPECT_TRUE(dictionary);
    if (!dictionary) return files;
    dictionary::ModelWordMarks marks{{(*model_entry)[0].size, (*model_entry)[0].digest}, {0}};
    for (std::size_t s = 0; s < dictionary->slot_count(); ++s) {
        if (dictionary->word_text(dictionary->slot_at(s)) == "中文") marks.known[0] |= std::uint64_t{1} << s;
    }
    format::file::Metadata meta;
    meta.name = "test";
    EXPECT_TRUE(dictionary
                    ->write_container(files.dictionary, meta, dictionary::Dictionary::Form::Shaped,
                                      how.marked ? &marks : nullptr)
                    .ok());
    if (how.other_model) write_model(-2.5);
    std::vector<std::filesystem::path> listed = {files.dictionary};
    if (how.model_listed) listed.push_back(files.model);
    auto all = manifest::compute(root, listed);
    EXPECT_TRUE(all) << all.error();
    if (all) veltrana::testing::write_text(root / std::filesystem::path(manifest::manifest_path), manifest::format(*all));
    return files;
}

}  // namespace veltrana::server::test_support
