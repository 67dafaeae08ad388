/*
 * Runs ChoiceModel on a tiny graph through the real runtime, checking candidate scores, syllable
 * decoding and the errors for missing or malformed files. The fixture builds a fresh folder with
 * graph, vocabulary and tokenizer for each test, which loads it as it is or damages one file
 * first. Expected numbers come from the two score tables handed to the graph script, looked up by
 * the ids in the JSON constants, so tables and JSON must change together. Without the runtime
 * library or a written graph the tests are skipped, not failed.
 */
#include "veltrana-neural/tavun/choice_model.hpp"

#include "veltrana-core/engine/choice/ranker.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// The runtime keeps a few bytes of its own until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libonnxruntime.so"; }

namespace {

using namespace veltrana::neural;
using namespace veltrana::neural::tavun;
namespace fs = std::filesystem;
namespace log = veltrana::base::log;

// The runtime comes from the npm package onnxruntime-node, fetched beside
// the sources by the set-up script; a test run never downloads it.
std::string runtime_library() {
    // A set variable wins unchecked; SetUp is what tests that the path names a regular file.
    if (const char* env = std::getenv("VELTRANA_ORT_LIBRARY")) return env;
    return std::string(VELTRANA_SOURCE_DIR) + "/third_party/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1";
}

void write(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The merges build "nin" up to the single token 10, but none joins ▁ and 你, so that text stays two
// pieces.
const std::string tokenizer_json = R"({"added_tokens": [{"id": 4, "content": "<mask>"}], "model": {"vocab": {
  "<pad>": 0, "</s>": 1, "<s>": 2, "<unk>": 3, "<mask>": 4, "▁": 5, "n": 6, "i": 7, "▁n": 8, "▁ni": 9, "▁nin": 10,
  "你": 11, "好": 12}, "merges": [["▁", "n"], ["▁n", "i"], ["▁ni", "n"]], "unk_token": "<unk>"}})";
// A unit's place in the list is its id and so its row in char_rows; a character's place in `chars`
// is the column. "f:ni" is row 1, "p:h" row 3.
const std::string vocab_json = R"({"units": ["", "f:ni", "f:hao", "p:h"], "letters": "nihao", "chars": ["你", "好", "他"]})";
// One score per token id: a candidate is scored by its first token.
const std::string token_scores = "0,0,0,0,0,-1,0,0,0,0.5,2,1.5,-0.5";
// One row of three character scores per unit id (4 units, then 5 letters).
const std::string char_rows = "0,0,0;3,1,0;0,2,1;1,1,4;0,0,0;0,0,0;0,0,0;0,0,0;0,0,0";

class ChoiceModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = runtime_library();
        if (!fs::is_regular_file(library_)) {
            GTEST_SKIP() << "no ONNX Runtime library at " << library_
                         << " (set VELTRANA_ORT_LIBRARY or run the set-up script)";
        }
        // The process id keeps test programs running side by side out of each other's folder; the
        // removal below clears what an earlier run left.
        folder_ = fs::temp_directory_path() / ("tavun-onnx-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The quotes are needed: char_rows contains semicolons, which the shell would otherwise
        // read as ends of commands.
        const std::string command = "/usr/bin/python3 " + std::string(VELTRANA_TEST_DIR) + "/make_graph.py '" +
                                    (folder_ / graph_file).string() + "' '" + token_scores + "' '" + char_rows + "'";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "python3-onnx could not write the test graph";
        write(folder_ / vocab_file, vocab_json);
        write(folder_ / tokenizer_file, tokenizer_json);
    }
    void TearDown() override {
        // TearDown also runs after a skip, and the path is still empty when the library was not
        // found.
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    std::string library_;
    fs::path folder_;
};

TEST_F(ChoiceModelTest, ScoresCandidatesAndDecodesSyllables) {
    auto model = ChoiceModel::load(folder_, library_, 2);
    ASSERT_TRUE(model) << model.error().to_string();
    ASSERT_TRUE((*model)->warm_up());
    const std::vector<std::string> candidates = {"ni", "nin", "你"};
    auto units = (*model)->encode_text("ni");
    // "ni" becomes token 9 and "nin" token 10, whose entries in token_scores are 0.5 and 2.
    auto scores = (*model)->score_choices("你好", *units, candidates);
    // " 你" is the pieces ▁ and 你, so it scores the blank's -1.
    EXPECT_EQ(scores, (std::vector<float>{0.5f, 2.0f, -1.0f}));
    EXPECT_TRUE((*model)->score_choices("", {}, {}).empty());

    // The flag picks the kind of unit: true looks up "f:ni", false the prefix "p:h". With the
    // flags swapped neither unit would exist in vocab_json.
    const std::vector<std::pair<std::string, bool>> syllables = {{"ni", true}, {"h", false}};
    auto table = (*model)->decode_syllables("", syllables);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->positions.size(), 2u);
    // Row 1 is 3,1,0. Less its maximum that is 0,-2,-3, so s0 is the log of the softmax sum and 他
    // gets -3 - s0. The reference value equals that of 你, the highest in the row.
    const double s0 = std::log(std::exp(0.0) + std::exp(-2.0) + std::exp(-3.0));
    EXPECT_NEAR(*table->log_probability(0, U'你'), -s0, 1e-5);
    EXPECT_NEAR(*table->log_probability(0, U'他'), -3.0 - s0, 1e-5);
    EXPECT_NEAR(*table->reference_at(0), -s0, 1e-5);
    // Row 3 is 1,1,4, so 他 leads and the other two lie 3 below it.
    const double s1 = std::log(std::exp(-3.0) + std::exp(-3.0) + 1.0);
    EXPECT_NEAR(*table->log_probability(1, U'他'), -s1, 1e-5);

    // A unit that is not in the vocabulary gives nothing, without a warning.
    log::ScopedCapture capture(log::ScopedCapture::Others::Mute);
    const std::vector<std::pair<std::string, bool>> unknown = {{"zz", true}};
    EXPECT_FALSE((*model)->decode_syllables("", unknown));
    EXPECT_FALSE((*model)->decode_syllables("", {}));
    EXPECT_TRUE(capture.text().empty());
}

TEST_F(ChoiceModelTest, RefusesMissingAndBrokenFiles) {
    fs::remove(folder_ / graph_file);
    auto no_graph = ChoiceModel::load(folder_, library_, 2);
    ASSERT_FALSE(no_graph);
    EXPECT_EQ(no_graph.error().to_string(),
              "onnx runtime: File at `" + (folder_ / graph_file).string() + "` does not exist");

    // The file exists now, so the load gets past the missing-file error; only the error kind is
    // compared, not the message.
    write(folder_ / graph_file, "not a graph");
    auto bad_graph = ChoiceModel::load(folder_, library_, 2);
    ASSERT_FALSE(bad_graph);
    EXPECT_EQ(bad_graph.error().kind, ModelError::Kind::Runtime);
}

TEST_F(ChoiceModelTest, RefusesABrokenVocabularyOrTokenizer) {
    // This is well-formed JSON without "letters", and a missing member is reported as bad json
    // too.
    write(folder_ / vocab_file, R"({"units": []} )");
    auto bad_vocab = ChoiceModel::load(folder_, library_, 2);
    ASSERT_FALSE(bad_vocab);
    EXPECT_TRUE(bad_vocab.error().to_string().starts_with("bad json in " + (folder_ / vocab_file).string()));
    fs::remove(folder_ / vocab_file);
    auto no_vocab = ChoiceModel::load(folder_, library_, 2);
    ASSERT_FALSE(no_vocab);
    EXPECT_TRUE(no_vocab.error().to_string().starts_with("io error reading "));
    // The good vocabulary goes back first, so that the tokenizer is the only broken file in the
    // next load.
    write(folder_ / vocab_file, vocab_json);
    write(folder_ / tokenizer_file, "{}");
    auto bad_tokenizer = ChoiceModel::load(folder_, library_, 2);
    ASSERT_FALSE(bad_tokenizer);
    EXPECT_TRUE(bad_tokenizer.error().to_string().starts_with("bad json in "));
}

}  // namespace
