#include "fixtures.hpp"

#include "veltrana-core/sentence/frames.hpp"

#include <string>
#include <vector>

namespace veltrana::core::sentence::testing {
namespace {

TEST(Frames, BonusOfTheStrongestFrameAnEarlierWordOpens) {
    struct Case {
        std::vector<std::string_view> earlier;
        std::string_view word;
        double bonus;
    };
    const std::vector<Case> cases = {
        {{"您", "当"}, "时", 3.0},
        {{"每当"}, "时", 3.0},
        {{"文档", "在"}, "时", 1.0},
        // The strongest frame counts once, wherever its opener stands.
        {{"当", "在"}, "时", 3.0},
        {{"在", "当", "当"}, "时", 3.0},
        {{}, "时", 0.0},
        {{"您", "点击"}, "时", 0.0},
        // 是 … 的 closes on 的 alone, and 是 just before it is the model's.
        {{"是", "这"}, "的", 1.5},
        {{"它", "是"}, "的", 1.5},
        {{"我"}, "的", 0.0},
        {{"是"}, "得", 0.0},
        {{"是"}, "的确", 0.0},
        // Only the closing word gains.
        {{"当"}, "是", 0.0},
        {{"当"}, "当时", 0.0},
        {{"当"}, "的", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(frames::frame_bonus(c.earlier, c.word), c.bonus) << c.word << " after " << c.earlier.size();
    }
    EXPECT_TRUE(frames::closes_frame("时"));
    EXPECT_TRUE(frames::closes_frame("的"));
    EXPECT_FALSE(frames::closes_frame("是"));
    EXPECT_FALSE(frames::closes_frame(""));
}

// "shi" ending a clause is 是 by the words' own scores; a 当 two words
// earlier makes it 时, a 当 just before it does not (the model sees that
// one itself), nor does a clause without one.
TEST(Frames, TheSearchRaisesTheWordThatClosesAnOpenFrame) {
    const auto dict = dictionary_of("当\tdang\t50\n你\tni\t50\n走\tzou\t50\n是\tshi\t100\n时\tshi\t10\n");
    viterbi::SearchContext context;
    context.dictionaries = {&dict};
    span::SpanCache cache;
    auto first = [&](std::initializer_list<std::string_view> spellings) {
        const auto sentences = viterbi::search(context, rows_of(spellings), false, 1, cache);
        return sentences.empty() ? std::string() : sentences.front().text;
    };
    EXPECT_EQ(first({"dang", "ni", "zou", "shi"}), "当你走时");
    EXPECT_EQ(first({"ni", "zou", "shi"}), "你走是");
    EXPECT_EQ(first({"dang", "shi"}), "当是");
    // The wide search (several sentences wanted) keeps the frame as well.
    const auto sentences = viterbi::search(context, rows_of({"dang", "ni", "zou", "shi"}), false, 9, cache);
    ASSERT_FALSE(sentences.empty());
    EXPECT_EQ(sentences.front().text, "当你走时");
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
