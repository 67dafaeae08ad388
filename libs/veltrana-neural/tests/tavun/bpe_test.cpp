#include "veltrana-neural/tavun/bpe.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace veltrana::neural;
using tavun::bpe::Tokenizer;
using Ids = std::vector<std::uint32_t>;

Tokenizer load(const std::string& json) {
    auto t = Tokenizer::from_json(json, "tokenizer.json");
    EXPECT_TRUE(t) << t.error().to_string();
    return std::move(*t);
}

// ▁ 0, a 1, b 2, aa 3, ▁a 4, ▁b 5, 你 6, 好 7, 世 8, 界 9, ▁你 10, <unk> 11,
// <0xE4> 12, <0xB8> 13, <0x80> 14, ▁你好 15, \t 16.
const std::string vocab = R"({"▁": 0, "a": 1, "b": 2, "aa": 3, "▁a": 4, "▁b": 5, "你": 6, "好": 7, "世": 8,
  "界": 9, "▁你": 10, "<unk>": 11, "<0xE4>": 12, "<0xB8>": 13, "<0x80>": 14, "▁你好": 15, "\t": 16})";

std::string file(const std::string& added, const std::string& merges, const std::string& unk = R"("<unk>")") {
    return R"({"added_tokens": [)" + added + R"(], "model": {"type": "BPE", "vocab": )" + vocab +
           R"(, "merges": [)" + merges + R"(], "unk_token": )" + unk + "}}";
}

TEST(Bpe, SpacesBecomeMarkersThatBeginEveryPiece) {
    const Tokenizer t = load(file("", R"(["▁", "a"], ["▁", "b"], ["▁", "你"], ["▁你", "好"])"));
    struct Case {
        const char* text;
        Ids ids;
    };
    const Case cases[] = {
        {"", {}},
        {"a b", {4, 5}},
        {" a", {4}},
        {"a  b", {4, 0, 5}},
        {"a  ", {4, 0, 0}},
        {"你好", {15}},
        // A tab is looked up as a character, not replaced.
        {"\ta", {0, 16, 1}},
        // A full-width space is no marker and is unknown here.
        {"a\u3000b", {4, 11, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(t.encode(c.text), c.ids) << c.text;
}

TEST(Bpe, ByteTokensAndOneUnknownPerRunInAPiece) {
    const Tokenizer t = load(file("", ""));
    // 丁 is E4 B8 81: no byte token for 81, so it is unknown; 一 (E4 B8 80) has all three.
    EXPECT_EQ(t.encode("一"), (Ids{0, 12, 13, 14}));
    EXPECT_EQ(t.encode("丁丁"), (Ids{0, 11}));
    EXPECT_EQ(t.encode("丁 丁"), (Ids{0, 11, 0, 11}));
    // Without an unknown token such characters contribute nothing.
    const Tokenizer no_unk = load(file("", "", "null"));
    EXPECT_FALSE(no_unk.unknown());
    EXPECT_EQ(no_unk.encode("丁a"), (Ids{0, 1}));
    const Tokenizer missing_unk = load(file("", "", R"("<nope>")"));
    EXPECT_FALSE(missing_unk.unknown());
}

TEST(Bpe, MergesApplyByRankLeftmostFirst) {
    const Tokenizer t = load(file("", R"(["a", "a"])"));
    EXPECT_EQ(t.encode("aaa"), (Ids{0, 3, 1}));
    // The lower rank wins wherever it stands.
    const Tokenizer ranked = load(file("", R"(["▁", "a"], ["a", "a"])"));
    EXPECT_EQ(ranked.encode("aaa"), (Ids{4, 3}));
    const Tokenizer reversed = load(file("", R"(["a", "a"], ["▁", "a"])"));
    EXPECT_EQ(reversed.encode("aaa"), (Ids{0, 3, 1}));
}

TEST(Bpe, AddedTokensMatchLeftmostThenLongestAndMayStripSpace) {
    const std::string sep_lstrip = R"({"id": 100, "content": "<sep>", "lstrip": true})";
    const std::string sep_plain = R"({"id": 100, "content": "<sep>"})";
    const Tokenizer strip = load(file(sep_lstrip, R"(["▁", "你"], ["▁你", "好"])"));
    EXPECT_EQ(strip.encode("你好 <sep>世界"), (Ids{15, 100, 0, 8, 9}));
    const Tokenizer keep = load(file(sep_plain, R"(["▁", "你"], ["▁你", "好"])"));
    EXPECT_EQ(keep.encode("你好 <sep>世界"), (Ids{15, 0, 100, 0, 8, 9}));
    // A segment of white space only becomes empty.
    EXPECT_EQ(strip.encode("  <sep>"), (Ids{100}));

    // Longest first at one position, file order among equal lengths, no word boundary.
    const Tokenizer ab = load(file(R"({"id": 101, "content": "<a>"}, {"id": 102, "content": "<ab>"},
                                     {"id": 103, "content": "<ab>"}, {"id": 104, "content": ""})",
                                   ""));
    EXPECT_EQ(ab.encode("<ab>"), (Ids{102}));
    EXPECT_EQ(ab.encode("<a>"), (Ids{101}));
    EXPECT_EQ(ab.encode("b<a>b"), (Ids{0, 2, 101, 0, 2}));
}

TEST(Bpe, RefusesBrokenFiles) {
    struct Case {
        const char* name;
        std::string json;
        std::string expected;
    };
    const Case cases[] = {
        {"merge outside vocab", file("", R"(["b", "b"])"), "corrupt model: tokenizer.json merge outside vocab"},
        {"merge as one string", file("", R"("a a")"), "bad json in tokenizer.json: "},
        {"negative id", R"({"added_tokens": [], "model": {"vocab": {"a": -1}, "merges": []}})", "bad json in "},
        {"fractional id", R"({"added_tokens": [], "model": {"vocab": {"a": 1.0}, "merges": []}})", "bad json in "},
        {"id of 2^32", R"({"added_tokens": [], "model": {"vocab": {"a": 4294967296}, "merges": []}})", "bad json in "},
        {"key twice", R"({"added_tokens": [], "added_tokens": [], "model": {"vocab": {}, "merges": []}})",
         "bad json in "},
        {"missing model", R"({"added_tokens": []})", "bad json in "},
        {"trailing text", file("", "") + " x", "bad json in "},
    };
    for (const Case& c : cases) {
        auto t = Tokenizer::from_json(c.json, "tokenizer.json");
        ASSERT_FALSE(t) << c.name;
        EXPECT_TRUE(t.error().to_string().starts_with(c.expected)) << c.name << ": " << t.error().to_string();
    }
    // A token listed twice in the vocabulary keeps its later id.
    auto twice = Tokenizer::from_json(R"({"added_tokens": [], "model": {"vocab": {"▁": 0, "a": 1, "a": 7}, "merges": []}})",
                                      "tokenizer.json");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->encode("a"), (Ids{0, 7}));
    auto missing = Tokenizer::from_file("/nonexistent/tokenizer.json");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().to_string().starts_with("io error reading /nonexistent/tokenizer.json: "));
}

}  // namespace
