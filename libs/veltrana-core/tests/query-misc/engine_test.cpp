// The queries of this group read through a real engine: its caches, its
// switches, its code scheme and its learning store.

#include "veltrana-core/engine/correcting.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/code.hpp"
#include "veltrana-core/engine/query/modes.hpp"
#include "veltrana-core/shuangpin/layout.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace veltrana::core::engine {
namespace {

using ::testing::ElementsAre;

// Answers the three reads these tests steer and leaves the rest to the base class. The engine owns
// the object; tests change the public maps through the fixture's pointer, also between two
// queries.
class Store final : public UserDataStore {
public:
    std::map<std::string, std::uint32_t, std::less<>> raw;
    std::map<std::string, std::uint32_t, std::less<>> code_uses;
    std::optional<CodeTable> user_table;

    std::uint32_t raw_commit_count(std::string_view letters) const override {
        auto it = raw.find(letters);
        return it == raw.end() ? 0 : it->second;
    }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        // The key joins input and word with a slash, so a test writes "a/戈" for 戈 chosen under a.
        auto it = code_uses.find(std::string(input) + "/" + std::string(word));
        return it == code_uses.end() ? 0 : it->second;
    }
    const CodeTable* user_code_table(std::string_view scheme) const override {
        // The pointer refers into user_table itself, so it holds only until the table is replaced.
        // The name must equal the one set in use_wubi, or the user's words stay out of the lookup.
        return scheme == "wubi" && user_table ? &*user_table : nullptr;
    }
};

constexpr std::string_view main_words =
    "你好\tni hao\t500\n"
    "你\tni\t300\n"
    "好\thao\t300\n"
    "号\thao\t100\n"
    "中国\tzhong guo\t400\n";

// The input a has two exact words and one longer code, and xc likewise, with the heaviest word
// each time under the longer code. That separates order by exactness from order by weight.
constexpr std::string_view wubi_codes =
    "工\ta\t10\n"
    "式\taa\t900\n"
    "戈\ta\t5\n"
    "经\txc\t1\n"
    "红\txca\t9000\n"
    "给\txc\t500\n";

class EngineQueries : public ::testing::Test {
protected:
    // Must be declared before engine: members are initialised in order of declaration, and the
    // engine's initialiser assigns this pointer. The other way round, the nullptr here would
    // overwrite it.
    Store* store = nullptr;
    Engine engine = [this] {
        auto s = std::make_unique<Store>();
        // Taken before the move, since s is null once the engine has the store.
        store = s.get();
        auto main = Dictionary::parse_text(main_words);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda must return an Engine.
        EXPECT_TRUE(main.ok());
        return Engine(std::move(*main)).with_user_data(std::move(s));
    }();

    void use_wubi() {
        auto table = CodeTable::parse_text(wubi_codes);
        ASSERT_TRUE(table.ok());
        CodeScheme scheme;
        scheme.name = "wubi";
        scheme.table = std::make_shared<const CodeTable>(std::move(*table));
        engine.code_scheme = std::move(scheme);
    }
    // Fills the composition only; tests hand the code to the query themselves. The cast keeps
    // bytes above 127 from becoming negative.
    void type(std::string_view text) {
        for (char c : text) engine.composition.insert_char(static_cast<unsigned char>(c));
    }
};

using test::texts;

// ---- Code query ----

TEST_F(EngineQueries, CodeQueryWithoutASchemeAnswersNothingAndLogs) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    type("xc");
    auto r = query::code::query(engine, "xc", "", base::clock::steady_now());
    EXPECT_TRUE(r.result.candidates.empty());
    EXPECT_EQ(r.exact_count, 0u);
    EXPECT_EQ(r.result.composition_text, "xc");
    // Not even an e-mail address is completed outside a scheme.
    EXPECT_TRUE(query::code::query(engine, "me@q", "", base::clock::steady_now()).result.candidates.empty());
    EXPECT_THAT(capture.lines(),
                ElementsAre(::testing::HasSubstr("ERROR veltrana_core::engine::query::code: 只在形码方案下调用"),
                            ::testing::HasSubstr("只在形码方案下调用")));
    EXPECT_TRUE(query::code::lookup_code_tables(engine, "xc", 1).empty());
}

TEST_F(EngineQueries, CodeQueryOneLetterListsTheCodesOwnWordsFirst) {
    use_wubi();
    // 工 under a is in the scheme already, so only 用户 is added and the exact count is 3, not 4. The
    // five choices of 戈 do not move it past 工, as a one-letter code keeps table order.
    store->user_table = *CodeTable::parse_text("用户\ta\t1\n工\ta\t3\n");
    store->code_uses["a/戈"] = 5;
    type("a");
    auto r = query::code::query(engine, "a", "", base::clock::steady_now());
    EXPECT_THAT(texts(r.result.candidates), ElementsAre("工", "戈", "用户", "式"));
    EXPECT_EQ(r.exact_count, 3u);
    EXPECT_EQ(r.result.tail, "a");
    EXPECT_EQ(r.result.composition_text, "a");
    EXPECT_TRUE(r.result.paths.empty());
    for (const auto& c : r.result.candidates) EXPECT_EQ(c.kind, CandidateKind::Code);
}

TEST_F(EngineQueries, CodeQueryLongerCodeExactBeforeLonger) {
    use_wubi();
    // A single choice under xc is enough to put 经 with weight 1 before 给 with 500.
    store->code_uses["xc/经"] = 1;
    type("xc");
    auto r = query::code::query(engine, "xc", "", base::clock::steady_now());
    EXPECT_THAT(texts(r.result.candidates), ElementsAre("经", "给", "红"));
    EXPECT_EQ(r.exact_count, 2u);
    EXPECT_THAT(query::code::lookup_code_tables(engine, "xc", 1).size(), 1u);
}

TEST_F(EngineQueries, CodeWithOtherCharactersGoesToEmailCompletion) {
    use_wubi();
    // One case each for a digit, a capital, an at sign and a dot. The typed text itself comes
    // first as an English candidate, and nothing counts as an exact code.
    for (std::string_view code : {"a1", "aB", "a@q", "a."}) {
        auto r = query::code::query(engine, code, "", base::clock::steady_now());
        ASSERT_FALSE(r.result.candidates.empty()) << code;
        EXPECT_EQ(r.result.candidates[0].text, code);
        EXPECT_EQ(r.result.candidates[0].kind, CandidateKind::English);
        EXPECT_EQ(r.exact_count, 0u);
    }
    auto r = query::code::query(engine, "me@q", "", base::clock::steady_now());
    EXPECT_THAT(texts(r.result.candidates), ElementsAre("me@q", "me@qq.com"));
}

// ---- Mode query ----

TEST_F(EngineQueries, ModeQueryKeepsItsTextsUntilANewComposition) {
    auto first = query::modes::query(engine, "uuid", "");
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].kind, CandidateKind::Shortcut);
    EXPECT_EQ(texts(query::modes::query(engine, "uuid", "")), texts(first));
    engine.begin_composition();
    // The identifiers are generated anew, so equal texts above mean the first answer was kept, and
    // different ones here mean the new composition dropped it.
    EXPECT_NE(texts(query::modes::query(engine, "uuid", "")), texts(first));
    // February 2024 has 29 days, so the argument is no real date and gives no candidates.
    EXPECT_TRUE(query::modes::query(engine, "ts", "2024-2-30").empty());
}

// ---- Spelling correction ----

TEST_F(EngineQueries, CorrectionConvertsAndCachesItsAnswer) {
    auto c = correcting::correct_spelling(engine, "nihoa");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->corrected, "nihao");
    // Cached: the switch is read only on a miss.
    engine.spelling_correction = false;
    EXPECT_EQ(correcting::correct_spelling(engine, "nihoa"), c);
    // With the entry gone the next call decides afresh and now sees the switch turned off.
    engine.reset_correction_cache();
    EXPECT_FALSE(correcting::correct_spelling(engine, "nihoa").has_value());
}

TEST_F(EngineQueries, SoundPinyinCachesNone) {
    EXPECT_FALSE(correcting::correct_spelling(engine, "nihao").has_value());
    auto cache = engine.correction_cache.borrow();
    // Two optionals are nested: the outer one says an input has been decided, the inner one holds
    // the correction. A decided input without a correction is therefore different from an empty
    // cache.
    ASSERT_TRUE(cache->has_value());
    EXPECT_EQ((*cache)->input, "nihao");
    EXPECT_FALSE((*cache)->result.has_value());
}

TEST_F(EngineQueries, RawCommitsStopTheCorrection) {
    store->raw["nihoa"] = 1;
    EXPECT_FALSE(correcting::correct_spelling(engine, "nihoa").has_value());
}

TEST_F(EngineQueries, ShuangpinLeavesTheCacheAlone) {
    ASSERT_TRUE(correcting::correct_spelling(engine, "nihoa").has_value());
    // The aliasing constructor with an empty owner gives a pointer that owns nothing, so the
    // built-in layout is never deleted through it.
    engine.shuangpin_layout = std::shared_ptr<const shuangpin::Layout>(
        std::shared_ptr<void>{}, &shuangpin::builtin_layout(shuangpin::ShuangpinScheme::Xiaohe));
    // The same input was answered a moment ago, so the layout is checked before the cache is
    // consulted. Neither refusal replaces the entry for nihoa.
    EXPECT_FALSE(correcting::correct_spelling(engine, "nihoa").has_value());
    EXPECT_FALSE(correcting::correct_spelling(engine, "zhognguo").has_value());
    auto cache = engine.correction_cache.borrow();
    ASSERT_TRUE(cache->has_value());
    EXPECT_EQ((*cache)->input, "nihoa");
}

TEST_F(EngineQueries, ShapeCodeSchemeCorrectsOnlyLongPinyin) {
    use_wubi();
    // Input must be longer than the code length: nhoa with 4 letters is refused, zhognguo with 8
    // passes. Even the long one is refused while phonetic input is off.
    engine.code_scheme->code_length = 4;
    engine.phonetic_enabled = false;
    EXPECT_FALSE(correcting::correct_spelling(engine, "zhognguo").has_value());
    engine.phonetic_enabled = true;
    EXPECT_FALSE(correcting::correct_spelling(engine, "nhoa").has_value());
    auto c = correcting::correct_spelling(engine, "zhognguo");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->corrected, "zhongguo");
}

TEST_F(EngineQueries, ReadingFits) {
    EXPECT_TRUE(commit::reading_fits(engine, "好", "hao"));
    EXPECT_FALSE(commit::reading_fits(engine, "好", "ni"));
    // 呢 is not in the main words at all, and a word without a listed reading is accepted rather
    // than refused.
    EXPECT_TRUE(commit::reading_fits(engine, "呢", "ne"));
    // 你好 is listed under two syllables only, never one.
    EXPECT_TRUE(commit::reading_fits(engine, "你好", "ni"));
}

}  // namespace
}  // namespace veltrana::core::engine
