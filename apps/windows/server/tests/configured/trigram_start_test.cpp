// The first start with a trigram model: the model's file is mapped once for
// both its users (the sentence search and the language model), no
// supplement is worked out when the model knows no word the dictionaries
// lack, and the bigram model's file is not read beside it.

#include "desk.hpp"

#include "veltrana-lm/trigram/writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;

fs::path trigram_path(const Home& home) {
    return home.local / "Veltrana" / "downloads" / "models" / "tavun-ngram" / "zh.ngram";
}

// A model over words of the sample dictionary only: two-character words
// with a frequency, each scored by it, enough of them to calibrate.
void write_model_of_known_words(const Home& home) {
    std::ifstream in(fs::path(VELTRANA_SOURCE_DIR) / "assets" / "sample" / "dict.tsv");
    lm::trigram::NgramBuilder builder;
    std::string line;
    std::size_t words = 0;
    while (words < 300 && std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word, reading, frequency;
        if (!std::getline(fields, word, '\t') || !std::getline(fields, reading, '\t') ||
            !std::getline(fields, frequency)) {
            continue;
        }
        // Two Han characters of three bytes each.
        if (word.size() != 6 || static_cast<unsigned char>(word[0]) < 0xE4) continue;
        const double count = std::stod(frequency);
        if (count <= 0) continue;
        if (builder.add_unigram(word, -6.0 + std::log10(count))) ++words;
    }
    ASSERT_GE(words, 200u);
    fs::create_directories(trigram_path(home).parent_path());
    ASSERT_TRUE(lm::trigram::write_ngram(trigram_path(home), builder.build()).ok());
}

// How many mappings of the file the process holds (each from its start).
std::size_t mappings_of(pid_t pid, const fs::path& file) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string name = fs::canonical(file).string();
    std::size_t count = 0;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        if (path == name && std::stoull(offset, nullptr, 16) == 0) ++count;
    }
    return count;
}

TEST(TrigramStart, TheModelIsMappedOnceAndNothingIsWorkedOutForKnownWords) {
    Desk desk;
    write_model_of_known_words(desk.home);
    ASSERT_TRUE(desk.start(""));
    EXPECT_EQ(mappings_of(desk.server->pid(), trigram_path(desk.home)), 1u);
    EXPECT_EQ(desk.user().type("nihao").first(), "你好");
    EXPECT_EQ(desk.server->stop(), 0);
    const std::string log = desk.home.log_text();
    EXPECT_THAT(log, HasSubstr("三元模型已加载"));
    EXPECT_THAT(log, HasSubstr("词表里的词词库都有，不补词"));
    EXPECT_THAT(log, Not(HasSubstr("从词表补出的词")));
}

// The bigram model stands in only where no trigram model scores: beside
// one, its file is neither mapped nor judged (a broken one says nothing).
TEST(TrigramStart, TheBigramFileIsNotReadBesideATrigramModel) {
    Desk desk;
    write_model_of_known_words(desk.home);
    const fs::path bigram = desk.home.resources / "data" / "generated" / "lm.vt";
    fs::create_directories(bigram.parent_path());
    testing::write_text(bigram, "VELTRANA broken");
    ASSERT_TRUE(desk.start(""));
    EXPECT_EQ(mappings_of(desk.server->pid(), bigram), 0u);
    EXPECT_EQ(desk.user().type("nihao").first(), "你好");
    EXPECT_EQ(desk.server->stop(), 0);
    const std::string log = desk.home.log_text();
    EXPECT_THAT(log, HasSubstr("三元模型已加载"));
    EXPECT_THAT(log, Not(HasSubstr("language model failed to load")));
}

}  // namespace
}  // namespace veltrana::server
