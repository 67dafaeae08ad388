/*
 * Exercises held::next_word, which takes the leading word off a sentence candidate. A small
 * tab-separated dictionary feeds the engine, and the call ends in one of three ways: no value when
 * it declines, a text to commit, or an empty string once the word is held in the engine. The
 * splitting tests with nothing typed get the text, while those that first type the matching
 * letters get the hold and then look at what is left in the composition.
 */
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/held/next_word.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::core::engine {
namespace {

// A failed parse is only recorded by EXPECT_TRUE, which does not return, so the empty dictionary
// keeps the result from being dereferenced without a value. Holding is switched on here because
// next_word declines without it.
Engine make_engine(std::string_view dict_text) {
    auto parsed = dictionary::Dictionary::parse_text(dict_text);
    EXPECT_TRUE(parsed.ok());
    Engine e = Engine::create(parsed.ok() ? std::move(*parsed) : dictionary::Dictionary());
    e.hold_selections = true;
    return e;
}

Candidate sentence(std::string text, std::vector<std::string> syllables) {
    Candidate c;
    c.kind = CandidateKind::Sentence;
    c.text = std::move(text);
    c.syllables = SyllableList(syllables);
    return c;
}

// Each entry is a word, its space-separated syllables and a number; "\two" is a tab followed by
// "wo". 我们 is an entry of its own, but 今天 is present only as 今 and 天, and the split cases rest on
// that difference.
constexpr std::string_view words = "我们\two men\t900\n我\two\t900\n们\tmen\t300\n今\tjin\t300\n天\ttian\t300\n去\tqu\t300\n"
                                   "你好\tni hao\t5000\n拟好\tni hao\t10\n你\tni\t900\n好\thao\t900\n";

TEST(NextWord, DoesNothingOffOrForOtherKinds) {
    Engine e = make_engine(words);
    e.hold_selections = false;
    // This sentence does split once holding is on, so the missing value here comes from the flag
    // alone.
    EXPECT_EQ(held::next_word(e, sentence("我们今天去", {"wo", "men", "jin", "tian", "qu"})), std::nullopt);
    e.hold_selections = true;
    Candidate word = sentence("我们", {"wo", "men"});
    word.kind = CandidateKind::Chinese;
    EXPECT_EQ(held::next_word(e, word), std::nullopt);
    // A declined call must not leave a snapshot behind either.
    EXPECT_TRUE(e.edit_snapshots.empty());
}

TEST(NextWord, SplitByTheDictionariesWithoutPieces) {
    struct Case {
        std::string text;
        std::vector<std::string> syllables;
        std::optional<std::string> committed;
    };
    // The longest known beginning wins: 我们 is taken before 我, while 今天 gives 今 because the pair is
    // not an entry. A lone character has nothing after it to split off.
    const std::vector<Case> cases = {
        {"我们今天去", {"wo", "men", "jin", "tian", "qu"}, "我们"},
        {"今天", {"jin", "tian"}, "今"},
        {"今天去", {"jin", "tian", "qu"}, "今"},
        {"我们AI", {"wo", "men", "AI"}, std::nullopt},  // syllables do not match the characters
        {"我", {"wo"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Nothing typed, so the sentence cannot be re-segmented.
        Engine e = make_engine(words);
        EXPECT_EQ(held::next_word(e, sentence(c.text, c.syllables)), c.committed);
    }
}

TEST(NextWord, TestsAtMostEightCharacters) {
    // Only a nine-character word is known: none of the first eight is tried
    // as it, so the first character alone is taken.
    Engine e = make_engine("一二三四五六七八九\tyi er san si wu liu qi ba jiu\t100\n一二\tyi er\t100\n");
    const std::vector<std::string> syllables{"yi", "er", "san", "si", "wu", "liu", "qi", "ba", "jiu", "shi", "yi", "er"};
    EXPECT_EQ(held::next_word(e, sentence("一二三四五六七八九十一二", syllables)), "一二");
    Engine nine = make_engine("一二三四五六七八九\tyi er san si wu liu qi ba jiu\t100\n");
    EXPECT_EQ(held::next_word(nine, sentence("一二三四五六七八九十一二", syllables)), "一");

    const std::vector<char32_t> chars{U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八', U'九'};
    const std::vector<std::string> nine_syllables(syllables.begin(), syllables.begin() + 9);
    const held::PrefixContext context{chars, nine_syllables, nine};
    // Nine is refused although the dictionary has exactly that word, zero names no characters, and
    // ten runs past the nine supplied.
    EXPECT_FALSE(held::is_dictionary_prefix(context, 9));
    EXPECT_FALSE(held::is_dictionary_prefix(context, 0));
    EXPECT_FALSE(held::is_dictionary_prefix(context, 10));
}

TEST(NextWord, ASentenceThatIsOneWordHoldsNothing) {
    Engine e = make_engine(words);
    for (char c : std::string_view("nihao")) e.composition.insert_char(static_cast<unsigned char>(c));
    // 你好 covers the whole sentence, so no remainder exists and the typed letters stay as they
    // were.
    EXPECT_EQ(held::next_word(e, sentence("你好", {"ni", "hao"})), std::nullopt);
    EXPECT_EQ(e.composition.text(), "nihao");
}

// The whole sentence the query offers for the typed letters.
Candidate whole_sentence(Engine& e, std::string_view keys, std::string_view text) {
    for (char c : keys) e.composition.insert_char(static_cast<unsigned char>(c));
    auto r = e.query();
    EXPECT_TRUE(r);
    Candidate found;
    // The loop does not stop at a match, so the last candidate with this text is kept. Without a
    // match, found stays empty and the check below reports it.
    if (r) {
        for (const Candidate& c : r->candidates) {
            if (c.text == text) found = c;
        }
    }
    EXPECT_EQ(found.text, text);
    // Set by hand so that next_word accepts the candidate whatever kind the query gave it.
    found.kind = CandidateKind::Sentence;
    return found;
}

TEST(NextWord, FirstPieceIsHeldAndTheRestStaysTyped) {
    Engine e = make_engine(words);
    const Candidate whole = whole_sentence(e, "womenjintianqu", "我们今天去");
    // Held in the preedit: nothing reaches the host yet.
    EXPECT_EQ(held::next_word(e, whole), "");
    ASSERT_EQ(e.held_selections.size(), 1u);
    EXPECT_EQ(e.held_selections[0].candidate.text, "我们");
    EXPECT_EQ(e.composition.text(), "jintianqu");
}

TEST(NextWord, BackspaceTakesTheHeldWordBackIntoTheTypedLetters) {
    Engine e = make_engine(words);
    const Candidate whole = whole_sentence(e, "womenjintianqu", "我们今天去");
    ASSERT_EQ(held::next_word(e, whole), "");
    // One backspace undoes the whole hold instead of deleting a letter: all fourteen letters are
    // back.
    e.backspace();
    EXPECT_TRUE(e.held_selections.empty());
    EXPECT_EQ(e.composition.text(), "womenjintianqu");
}

TEST(NextWord, TraditionalOutputCommitsTheTraditionalWord) {
    Engine e = make_engine(words);
    e.traditional = traditional::Converter::build(traditional::Variant::Taiwan);
    ASSERT_TRUE(e.traditional.active());
    const std::string shown = e.traditional.convert_text("们去");
    // Fixes the converted text first, so that a conversion problem shows up here and not as a
    // wrong split below.
    ASSERT_EQ(shown, "們去");
    EXPECT_EQ(held::next_word(e, sentence(shown, {"men", "qu"})), "們");
}

}  // namespace
}  // namespace veltrana::core::engine
