/*
 * Checks how a Japanese text and its kana reading are cut into pieces, so that readings stand over
 * the kanji only. Kana in the text serve as fixed points that must turn up in the reading, and the
 * kanji between them take what lies in between. When no split fits, the whole text becomes one
 * piece with the whole reading. Segments built by two small helpers are compared with what align
 * returns, directly or through a Sense.
 */
#include "veltrana-core/candidate/furigana.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veltrana::core::candidate::furigana {
namespace {

using Segments = std::vector<FuriganaSegment>;

FuriganaSegment kanji(std::string text, std::string reading) { return {std::move(text), std::move(reading)}; }
// No reading at all is different from an empty one: the case with "茶" and an empty reading expects
// a reading that is present but empty.
FuriganaSegment plain(std::string text) { return {std::move(text), std::nullopt}; }

TEST(FuriganaAlign, Table) {
    struct Case {
        const char* name;
        std::string text;
        std::string reading;
        Segments expected;
    };
    // For "日の日" with "ひのひのひ" the first の in the reading is taken, so the first 日 gets ひ and the
    // last one ひのひ. With "ひの" nothing would be left for the last 日, so the whole text is kept
    // together.
    const Case cases[] = {
        {"kanji then its hiragana ending", "食べる", "たべる", {kanji("食", "た"), plain("べる")}},
        {"a kanji word alone takes the whole reading", "日本", "にほん", {kanji("日本", "にほん")}},
        {"the earliest workable split wins",
         "日の日",
         "ひのひのひ",
         {kanji("日", "ひ"), plain("の"), kanji("日", "ひのひ")}},
        {"the last kanji group needs one character", "日の日", "ひの", {kanji("日の日", "ひの")}},
        {"kana only keeps no reading", "ありがとう", "ありがとう", {plain("ありがとう")}},
        {"katakana does not match hiragana", "パン屋", "ぱんや", {kanji("パン屋", "ぱんや")}},
        {"kana missing from the reading", "食べる", "たべ", {kanji("食べる", "たべ")}},
        {"leftover reading after a final plain group", "食べる", "たべるる", {kanji("食べる", "たべるる")}},
        {"the iteration mark joins the kanji before it", "人々", "ひとびと", {kanji("人々", "ひとびと")}},
        {"the closing mark is kanji", "〆切", "しめきり", {kanji("〆切", "しめきり")}},
        {"a leading plain group", "お茶", "おちゃ", {plain("お"), kanji("茶", "ちゃ")}},
        {"an empty reading cannot fit", "茶", "", {kanji("茶", "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segments got = align(c.text, c.reading);
        EXPECT_EQ(got, c.expected);
        std::string joined;
        for (const auto& s : got) joined += s.text;
        // Whatever the split, the pieces joined in order must give the original text, with nothing
        // lost or doubled.
        EXPECT_EQ(joined, c.text);
    }
}

TEST(FuriganaAlign, SuffixOfTwoKanjiGroups) {
    // 取り消す: the second kanji group 消 is followed by す, so it is 消|す.
    EXPECT_EQ(align("取り消す", "とりけす"),
              (Segments{kanji("取", "と"), plain("り"), kanji("消", "け"), plain("す")}));
}

TEST(FuriganaSegments, FromASense) {
    Sense sense;
    sense.text = "食べる";
    // Without a reading the text stays one plain piece, although it contains a kanji.
    EXPECT_EQ(segments(sense), Segments{plain("食べる")});
    sense.reading = "たべる";
    EXPECT_EQ(segments(sense), (Segments{kanji("食", "た"), plain("べる")}));
}

// Alternating kanji and kana whose kana never appears in the reading: the
// search gives up quickly instead of trying every split.
TEST(FuriganaAlign, HopelessLongInputsFallBackWhole) {
    std::string text;
    std::string reading;
    for (int i = 0; i < 30; ++i) {
        text += "日の";
        reading += "ひひ";
    }
    // The reading is 60 times ひ and has no の, so not even the first kana can be placed and the
    // whole text falls back to one piece.
    EXPECT_EQ(align(text, reading), Segments{kanji(text, reading)});
    std::string long_reading;
    for (int i = 0; i < 300; ++i) long_reading += "あ";
    // Here the kana does occur in the reading, at hundreds of places, and the whole text is still
    // expected as one piece: a reading of 300 characters is not split.
    EXPECT_EQ(align("日あ日", long_reading), Segments{kanji("日あ日", long_reading)});
}

}  // namespace
}  // namespace veltrana::core::candidate::furigana
