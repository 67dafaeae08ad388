/*
 * Checks that a Converter turns simplified Chinese into traditional glyphs and keeps a memo
 * leading from the shown text back to the simplified one. Conversion fills the memo, and
 * simplified_of answers from it, so a lookup has to follow the conversion it asks about. The tests
 * that build without a factory use the real OpenCC configurations and need them installed, while
 * the memo tests inject a small fixed table. Order matters in the eviction tests, because a lookup
 * counts as a use just as a store does.
 */
#include "veltrana-core/engine/traditional/converter.hpp"

#include "veltrana-base/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace veltrana::core;
using namespace veltrana::core::engine::traditional;
using ::testing::HasSubstr;

Candidate make(std::string text, CandidateKind kind = CandidateKind::Chinese) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    return c;
}

// Counts its calls and converts by a fixed table, so memo tests need no data.
class TableConverter final : public TextConverter {
public:
    std::string convert(std::string_view text) const override {
        ++calls;
        std::string out(text);
        for (auto [from, to] : {std::pair<std::string_view, std::string_view>{"软", "軟"}, {"里", "裡"}}) {
            // Positions are byte offsets, and the search resumes behind the inserted text, so a
            // replacement is not scanned again. In "软1" the match is at 0 and the next search
            // starts at 3, the UTF-8 length of 軟.
            for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
                out.replace(at, from.size(), to);
            }
        }
        return out;
    }
    mutable int calls = 0;
};

TextConverterFactory table_factory() {
    // The configuration name is ignored, so under this factory the variant passed to build has no
    // effect on the converted text.
    return [](std::string_view) -> veltrana::base::Result<std::shared_ptr<const TextConverter>, std::string> {
        return std::shared_ptr<const TextConverter>(std::make_shared<TableConverter>());
    };
}

TEST(TraditionalConfig, EachVariantNamesItsOpenccConfiguration) {
    // Off has no configuration, so config_name may be dereferenced for the other three variants
    // but not for this one.
    EXPECT_EQ(config_name(Variant::Off), std::nullopt);
    EXPECT_EQ(config_name(Variant::Taiwan), "s2tw.json");
    EXPECT_EQ(config_name(Variant::Hongkong), "s2hk.json");
    EXPECT_EQ(config_name(Variant::Standard), "s2t.json");
}

TEST(TraditionalConverter, OffLeavesEverythingAlone) {
    Converter c = Converter::build(Variant::Off);
    EXPECT_FALSE(c.active());
    EXPECT_EQ(c.convert_text("软件"), "软件");
    std::vector<Candidate> list{make("软件"), make("里面")};
    c.convert_candidates(list);
    EXPECT_EQ(list[0].text, "软件");
    EXPECT_EQ(list[1].text, "里面");
    EXPECT_EQ(c.simplified_of("软件"), std::nullopt);
    // Neither form is known, because with output off nothing is converted and so nothing is
    // stored.
    EXPECT_EQ(c.simplified_of("軟件"), std::nullopt);
    EXPECT_EQ(c.memo_size(), 0u);
}

// The real OpenCC configurations: the three variants differ in glyph forms.
TEST(TraditionalConverter, OpenccVariantsConvertAndRemember) {
    struct Case {
        Variant variant;
        std::string_view in;
        std::string_view out;
    };
    // 软件 comes out the same under all three variants, while 里面 tells Taiwan (裡面) from the other
    // two (裏面).
    const Case cases[] = {
        {Variant::Taiwan, "软件", "軟件"},
        {Variant::Hongkong, "软件", "軟件"},
        {Variant::Standard, "软件", "軟件"},
        {Variant::Taiwan, "里面", "裡面"},
        {Variant::Hongkong, "里面", "裏面"},
        {Variant::Standard, "里面", "裏面"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.in) + " " + std::string(*config_name(k.variant)));
        // A new converter per case starts with an empty memo, so the lookups below can answer only
        // from this case's conversion.
        Converter c = Converter::build(k.variant);
        ASSERT_TRUE(c.active());
        EXPECT_EQ(c.convert_text(k.in), k.out);
        EXPECT_EQ(c.simplified_of(k.out), std::string(k.in));
        EXPECT_EQ(c.learning_text(k.out), k.in);
    }
}

TEST(TraditionalConverter, TaiwanCandidatesShownTraditionalLearnedSimplified) {
    Converter c = Converter::build(Variant::Taiwan);
    Candidate custom = candidate::custom("软件", 1);
    Candidate english = make("hello", CandidateKind::English);
    english.translation = Translation{Language::Chinese, {Sense{std::nullopt, "你好软件", {}, {}, false}}};
    Candidate learning = make("apple", CandidateKind::English);
    learning.translation = Translation{Language::English, {Sense{std::nullopt, "软件", {}, {}, false}}};
    Candidate emoji = make("💾", CandidateKind::Emoji);
    emoji.reading = "软件";
    // The checks below go by position: plain Chinese, the user's phrase, an English word with a
    // Chinese gloss, one with an English gloss, and an emoji.
    std::vector<Candidate> list{make("软件"), custom, english, learning, emoji};
    c.convert_candidates(list);

    EXPECT_EQ(list[0].text, "軟件");
    EXPECT_EQ(c.simplified_of("軟件"), "软件");
    // The user's own phrase stays as written.
    EXPECT_EQ(list[1].text, "软件");
    // An English word is unchanged and gets no memo entry; its Chinese gloss
    // is shown converted; a gloss of another language is not touched.
    EXPECT_EQ(list[2].text, "hello");
    EXPECT_EQ(c.simplified_of("hello"), std::nullopt);
    EXPECT_EQ(list[2].translation->senses[0].text, "你好軟件");
    EXPECT_EQ(c.simplified_of("你好軟件"), std::nullopt);
    EXPECT_EQ(list[3].translation->senses[0].text, "软件");
    // The name beside an emoji is converted but not remembered.
    EXPECT_EQ(list[4].text, "💾");
    EXPECT_EQ(list[4].reading, "軟件");
    // The one entry is 軟件 to 软件 from the first candidate; the converted gloss added none.
    EXPECT_EQ(c.memo_size(), 1u);
}

TEST(TraditionalConverter, UnchangedTextGetsNoMemoEntry) {
    // Neither text contains a character of the fixed table, so both come back equal to the input,
    // and equal text is not stored.
    Converter c = Converter::build(Variant::Standard, table_factory());
    EXPECT_EQ(c.convert_text("hello"), "hello");
    EXPECT_EQ(c.convert_text("你好"), "你好");
    EXPECT_EQ(c.memo_size(), 0u);
    EXPECT_EQ(c.simplified_of("hello"), std::nullopt);
}

TEST(TraditionalConverter, ConfigurationThatCannotLoadSwitchesOutputOffWithAWarning) {
    // The capture has to exist before build runs, since the warning is written while the converter
    // is being built.
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    TextConverterFactory failing = [](std::string_view config)
        -> veltrana::base::Result<std::shared_ptr<const TextConverter>, std::string> {
        // The error carries the configuration name it was given, so finding "s2hk.json not found"
        // in the log shows both that Hongkong chose that name and that the factory's message
        // reaches the warning.
        return veltrana::base::err(std::string(config) + " not found");
    };
    Converter c = Converter::build(Variant::Hongkong, failing);
    // The requested variant is still reported after the failure, so active() is what tells whether
    // text will be converted.
    EXPECT_EQ(c.variant(), Variant::Hongkong);
    EXPECT_FALSE(c.active());
    EXPECT_EQ(c.convert_text("软件"), "软件");
    std::vector<Candidate> list{make("软件")};
    c.convert_candidates(list);
    EXPECT_EQ(list[0].text, "软件");
    EXPECT_THAT(capture.text(), HasSubstr("简繁转换字典建不起来，按简体输出"));
    EXPECT_THAT(capture.text(), HasSubstr("s2hk.json not found"));
    EXPECT_THAT(capture.text(), HasSubstr("hongkong"));
}

TEST(TraditionalConverter, TextThatIsNotUtf8PassesUnchanged) {
    Converter c = Converter::build(Variant::Taiwan);
    ASSERT_TRUE(c.active());
    // The bytes 0xFF and 0xFE occur in no valid UTF-8. The second escape ends before 件 because
    // that is not a hex digit.
    const std::string bad = "软\xff\xfe件";
    EXPECT_EQ(c.convert_text(bad), bad);
    EXPECT_EQ(c.simplified_of(bad), std::nullopt);
    std::vector<Candidate> list{make(bad), make("软件")};
    c.convert_candidates(list);
    EXPECT_EQ(list[0].text, bad);
    // One unreadable candidate is left as it is and does not stop the conversion of those after
    // it.
    EXPECT_EQ(list[1].text, "軟件");
}

TEST(TraditionalConverter, MissingOpenccConfigurationFailsOnCreation) {
    auto made = open_opencc("/nonexistent/veltrana-no-such-config.json");
    ASSERT_FALSE(made.ok());
    EXPECT_FALSE(made.error().empty());
}

TEST(TraditionalConverter, LaterTextWinsWhenTwoConvertAlike) {
    // 里 and 裡 both show as 裡 under this table.
    Converter c = Converter::build(Variant::Taiwan, table_factory());
    EXPECT_EQ(c.convert_text("里"), "裡");
    EXPECT_EQ(c.convert_text("裡"), "裡");  // unchanged: no entry
    // The entry from the first call is still there, because the second call stored nothing over
    // it.
    EXPECT_EQ(c.simplified_of("裡"), "里");
}

TEST(TraditionalConverter, MemoKeepsOnlyTheMostRecentlyUsedTexts) {
    // The third argument is the memo's capacity, here two entries.
    Converter c = Converter::build(Variant::Taiwan, table_factory(), 2);
    c.convert_text("软1");
    c.convert_text("软2");
    // Reading 软1 makes it recent, so 软2 is the one to drop.
    EXPECT_EQ(c.simplified_of("軟1"), "软1");
    c.convert_text("软3");
    EXPECT_EQ(c.memo_size(), 2u);
    // A hit on 軟1 proves that the earlier lookup renewed it: by order of storing alone, 軟1 would
    // have been dropped instead of 軟2.
    EXPECT_EQ(c.simplified_of("軟1"), "软1");
    EXPECT_EQ(c.simplified_of("軟2"), std::nullopt);
    EXPECT_EQ(c.simplified_of("軟3"), "软3");
    // Shown again, a dropped text is remembered again.
    c.convert_text("软2");
    EXPECT_EQ(c.simplified_of("軟2"), "软2");
}

TEST(LruMemo, CopiesAndMovesKeepTheirIndex) {
    LruMemo memo(3);
    memo.store("a", "1");
    memo.store("b", "2");
    // Storing under a key already present replaces its value and adds no entry, hence size 2 and
    // "3" for "a" below.
    memo.store("a", "3");
    // The copy is taken before the move, as memo is not to be read afterwards.
    LruMemo copy(memo);
    LruMemo moved(std::move(memo));
    // Both memos go through the same steps, so an index still tied to the source or to the other
    // memo would show up as a wrong hit, size or eviction.
    for (LruMemo* m : {&copy, &moved}) {
        EXPECT_EQ(m->size(), 2u);
        EXPECT_EQ(m->find("a"), "3");
        EXPECT_EQ(m->find("b"), "2");
        // The finds above used "a" before "b", so "a" is the oldest. "c" fills the third place and
        // "d" then pushes "a" out.
        m->store("c", "4");
        m->store("d", "5");
        EXPECT_EQ(m->find("a"), std::nullopt);
        EXPECT_EQ(m->size(), 3u);
    }
    // A capacity of 0 is raised to 1, so the text stored last can still be found.
    LruMemo zero(0);
    zero.store("x", "y");
    EXPECT_EQ(zero.capacity(), 1u);
    EXPECT_EQ(zero.find("x"), "y");
}

}  // namespace
