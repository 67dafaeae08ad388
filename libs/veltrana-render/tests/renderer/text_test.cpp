// The text operations of leaf nodes: changed-character spans, annotation
// filtering, the composition's caret text and the single-line form.

#include <gtest/gtest.h>

#include <tuple>

#include "veltrana-render/renderer/text.hpp"

namespace veltrana::render::renderer {
namespace {

using theme::ToneFilter;
using tessaline::Color;

// One case for diff_spans. Lengths and ranges count bytes and ranges exclude their end, so a Han
// character of three bytes covers {3, 6} when it comes second.
struct SpanCase {
    const char* name;
    std::size_t length;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::vector<std::tuple<std::size_t, std::size_t, bool>> expect;  // start, end, diff colour
};

// The expected spans cover the text from 0 to its length in order, with the gaps between ranges
// filled in the base colour. Empty text gives no span at all, even for the range {0, 0}.
TEST(DiffSpans, Cases) {
    const Color base = Color::rgba(1, 2, 3), diff = Color::rgba(200, 0, 0);
    // A range that does not fit is dropped whole, not cut: {6, 12} leaves all 9 bytes in the base
    // colour. The same goes for overlap: after {0, 6}, the range {3, 9} starts too early, so bytes
    // 6 to 9 stay base.
    const SpanCase cases[] = {
        // 你好吗 is 9 bytes; the middle character differs.
        {"middle of 你好吗", 9, {{3, 6}}, {{0, 3, false}, {3, 6, true}, {6, 9, false}}},
        {"a range past the end is skipped", 9, {{6, 12}}, {{0, 9, false}}},
        {"from the start to the end", 9, {{0, 9}}, {{0, 9, true}}},
        {"two ranges", 9, {{0, 3}, {6, 9}}, {{0, 3, true}, {3, 6, false}, {6, 9, true}}},
        {"empty text", 0, {{0, 0}}, {}},
        {"overlapping ranges keep order", 9, {{0, 6}, {3, 9}}, {{0, 6, true}, {6, 9, false}}},
    };
    for (const SpanCase& c : cases) {
        const auto spans = diff_spans(c.length, c.ranges, base, diff);
        // A wrong count ends the test here, before the loop could index past the expected spans.
        ASSERT_EQ(spans.size(), c.expect.size()) << c.name;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const auto& [start, end, is_diff] = c.expect[i];
            EXPECT_EQ(spans[i].start, start) << c.name;
            EXPECT_EQ(spans[i].end, end) << c.name;
            const Color want = is_diff ? diff : base;
            EXPECT_EQ(spans[i].color, (std::array<std::uint8_t, 4>{want.red(), want.green(), want.blue(), want.alpha()}))
                << c.name;
        }
    }
}

// Pieces are numbered by sense, starting at 0, and a separator opens the next one and belongs to
// it. A limit of one sense therefore drops " · " together with "v." and "hello", leaving no
// dangling separator.
TEST(AnnotationPieces, SensesAndTones) {
    const std::vector<AnnotationPiece> pieces = {{"n.", ToneFilter::Pos},
                                                 {"you", ToneFilter::Gloss},
                                                 {" · ", ToneFilter::Separator},
                                                 {"v.", ToneFilter::Pos},
                                                 {"hello", ToneFilter::Gloss}};
    struct Case {
        const char* name;
        std::optional<std::vector<ToneFilter>> tones;
        std::optional<std::uint64_t> senses;
        std::vector<std::pair<const char*, std::size_t>> expect;
    };
    // An absent tone list or limit means no filtering, while a limit of 0 hides everything. Senses
    // are counted before tones are filtered: "hello" keeps sense 1 even when the separator itself
    // is not shown.
    const Case cases[] = {
        {"everything", std::nullopt, std::nullopt, {{"n.", 0}, {"you", 0}, {" · ", 1}, {"v.", 1}, {"hello", 1}}},
        {"one sense", std::nullopt, 1, {{"n.", 0}, {"you", 0}}},
        {"no sense", std::nullopt, 0, {}},
        {"gloss only", std::vector{ToneFilter::Gloss}, std::nullopt, {{"you", 0}, {"hello", 1}}},
    };
    for (const Case& c : cases) {
        const auto shown = annotation_pieces(pieces, c.tones, c.senses);
        ASSERT_EQ(shown.size(), c.expect.size()) << c.name;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].piece->text, c.expect[i].first) << c.name;
            EXPECT_EQ(shown[i].sense, c.expect[i].second) << c.name;
        }
    }
}

// The caret counts characters across the segments, not bytes. Caret 2 takes "你" from the first
// segment and "h" from the second, four bytes in all; a caret past the end gives the whole text.
TEST(PreeditText, CaretCountsCharacters) {
    PreeditData p{{{"你", PreeditKind::Typed}, {"hao", PreeditKind::Rest}}, 2};
    EXPECT_EQ(preedit_text(p), "你hao");
    EXPECT_EQ(preedit_text_before_caret(p), "你h");
    p.caret = 0;
    EXPECT_EQ(preedit_text_before_caret(p), "");
    p.caret = 99;
    EXPECT_EQ(preedit_text_before_caret(p), "你hao");
}

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// No value means the text can be shown as it is; a value is the replacement.
TEST(SingleLineText, Cases) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> expect;
    };
    // The limit is 30 ems, reached but not passed by 30 Han characters. A letter takes 0.62, so 49
    // letters make 30.38 and are cut. The ellipsis takes 1 em of the room: 46 letters and it make
    // 29.52, while 47 would make 30.14. A "\r\n" pair turns into one mark, not two.
    const Case cases[] = {
        {"40 Han characters", repeat("汉", 40), repeat("汉", 29) + "…"},
        {"48 ASCII letters (29.76 ems) fit", std::string(48, 'a'), std::nullopt},
        {"49 ASCII letters do not", std::string(49, 'a'), std::string(46, 'a') + "…"},
        {"breaks and tabs", "a\r\nb\tc", "a↵b⇥c"},
        {"lone breaks", "a\rb\nc", "a↵b↵c"},
        {"short text unchanged", "你好", std::nullopt},
        {"30 Han fit", repeat("汉", 30), std::nullopt},
        {"long text with a tab", "\t" + repeat("汉", 40), "⇥" + repeat("汉", 28) + "…"},
    };
    for (const Case& c : cases) EXPECT_EQ(single_line_text(c.text), c.expect) << c.name;
}

}  // namespace
}  // namespace veltrana::render::renderer
