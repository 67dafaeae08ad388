// Random field states and popup styles: the flow's items always describe
// each line's bytes without gaps, and everything lays out to finite
// rectangles, whatever the offsets, flags, texts and theme numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support.hpp"
#include "tessaline/widgets/popup_list.hpp"
#include "tessaline/widgets/text_field/flow.hpp"

namespace tessaline {
namespace {

namespace flow = text_field::flow;

struct Random {
    // The fixed seed gives the same rounds on every run with the same standard library, so a
    // failing round can be repeated.
    std::mt19937 engine{20261228};
    // Gives 0 to n - 1, as the distribution includes both ends. n must not be 0, or n - 1 wraps
    // round to the largest value.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine); }
    bool coin() { return below(2) == 0; }
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

    // Joins up to max_pieces random pieces, possibly none. Pieces can combine with their
    // neighbours: two regional indicators in a row become a flag, and a lone joiner or mark may
    // follow anything, broken bytes included.
    std::string text(std::size_t max_pieces) {
        static const std::vector<std::string> pieces = {
            "a", "Z", "0", " ", "  ", "\n", "\t", "你", "好", "\u3000", "e\u0301", "\u0301", "\u200D",
            "\U0001F468\u200D\U0001F4BB", "\U0001F1E9", "\U0001F1EA", "\U0001F44D\U0001F3FD", "\uFE0F",
            "abcdefghijklmnopqrstu", "\xFF", "\xE4\xBD", "\u05D0", "\u2022"};
        std::string out;
        for (std::size_t n = below(max_pieces + 1); n > 0; --n) out += pick(pieces);
        return out;
    }
    // One time in four each: the start, the end, 1 to 100 bytes past the end, or anywhere in the
    // text, which may fall inside a character.
    std::uint64_t offset(std::size_t size) {
        switch (below(4)) {
            case 0: return 0;
            case 1: return size;
            case 2: return size + 1 + below(100);
            default: return below(size + 1);
        }
    }
    // Half the draws are awkward values, among them negatives, infinity and NaN; the rest lie
    // between 0 and 40.
    float number() {
        static const std::vector<float> odd = {0, -1, 0.5f, 1, 2, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                                               std::numeric_limits<float>::quiet_NaN()};
        return coin() ? pick(odd) : std::uniform_real_distribution<float>(0, 40)(engine);
    }
};

bool finite(const Rect& r) { return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height); }

// The Run items before each Line item cover that line's bytes in order.
void expect_items_cover_lines(const flow::FlowInput& in, const flow::Flow& f, const Scene& scene) {
    // Runs gather here until the Line item that closes them, then the list is cleared. The
    // pointers refer to f.items, which does not change meanwhile.
    std::vector<const flow::FlowItem::Run*> runs;
    std::size_t lines_seen = 0;
    int carets = 0;
    for (const flow::FlowItem& item : f.items) {
        if (const auto* run = std::get_if<flow::FlowItem::Run>(&item.value)) {
            // A run needs at least a start and an end, and its stops must rise strictly, so no
            // step in it is empty. The ASSERT leaves only this function; the caller goes on.
            ASSERT_GE(run->stops.size(), 2u);
            for (std::size_t i = 1; i < run->stops.size(); ++i) EXPECT_LT(run->stops[i - 1], run->stops[i]);
            ASSERT_NE(scene.visual(run->node), nullptr);
            runs.push_back(run);
        } else if (const auto* caret = std::get_if<flow::FlowItem::Caret>(&item.value)) {
            ++carets;
            EXPECT_EQ(f.caret, caret->node);
        } else {
            const auto& line = std::get<flow::FlowItem::Line>(item.value);
            ASSERT_LT(lines_seen, f.lines.size());
            EXPECT_EQ(line.node, f.lines[lines_seen]);
            // Walks the line's bytes: runs of 0 to 2, 2 to 5 and 5 to 7 move `at` through 2 and 5
            // to 7, which must equal line.end. An empty line has no runs, so its start equals its
            // end.
            std::uint64_t at = line.start;
            for (const auto* run : runs) {
                EXPECT_EQ(run->stops.front(), at);
                at = run->stops.back();
                // A run sits in its line, directly or inside a highlight.
                auto parent = scene.tree().parent(run->node);
                ASSERT_TRUE(parent);
                // A selected run has the highlight box as its parent, so the line is one level
                // further up.
                if (*parent != line.node) {
                    EXPECT_EQ(scene.tree().parent(*parent), line.node);
                }
            }
            EXPECT_EQ(at, line.end);
            // Offsets count the bytes of in.text, also for a masked field. Text being composed is
            // not part of in.text, so its nodes cannot appear as runs.
            EXPECT_LE(line.end, in.text.size());
            runs.clear();
            ++lines_seen;
        }
    }
    // A run left over here would belong to no line.
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(carets, f.caret ? 1 : 0);
    // Text or a composition gives one line more than there are line feeds, so "a\n\nb" has three,
    // each with its Line item. With neither, there is a single line and no Line item is asked for.
    if (!in.text.empty() || !in.preedit.empty()) {
        EXPECT_EQ(lines_seen, f.lines.size());
        EXPECT_EQ(f.lines.size(), 1 + static_cast<std::size_t>(std::count(in.text.begin(), in.text.end(), '\n')));
    } else {
        EXPECT_EQ(f.lines.size(), 1u);
    }
    if (!in.focused) {
        EXPECT_FALSE(f.caret);
    }
}

TEST(RandomWidgets, FlowsOfRandomFieldsKeepTheirItemsAndLayOut) {
    Random rnd;
    testing::TenPerByte measure;
    for (int round = 0; round < 400; ++round) {
        flow::FlowInput in;
        // Every draw moves the generator on, so adding, removing or reordering draws changes this
        // and all later rounds.
        in.text = rnd.text(12);
        in.preedit = rnd.coin() ? rnd.text(3) : "";
        in.placeholder = rnd.coin() ? "Search 搜索" : "";
        in.caret = rnd.offset(in.text.size());
        in.selection_start = rnd.offset(in.text.size());
        in.selection_end = rnd.offset(in.text.size());
        in.caret_size = {rnd.number(), rnd.number()};
        in.style.line_height = rnd.number();
        in.wrap = rnd.coin();
        in.focused = rnd.coin();
        in.masked = rnd.coin();
        in.selection = Content::box({});
        // Adds the round number to any failure below, including those inside
        // expect_items_cover_lines.
        SCOPED_TRACE("round " + std::to_string(round));

        Scene scene;
        auto f = flow::build(scene, in);
        ASSERT_TRUE(f.ok()) << f.error().describe();
        expect_items_cover_lines(in, *f, scene);

        layout::Style view;
        view.flex_direction = layout::FlexDirection::Column;
        // From 0 to 199 pixels, so a column without any width is tried too.
        view.size.width = layout::Dimension::length(static_cast<float>(rnd.below(200)));
        NodeId root = scene.add_node(view, Content::none(), f->lines).value();
        // Layout must succeed before the rectangles below mean anything.
        ASSERT_TRUE(scene.compute_layout(root, measure).ok());
        for (NodeId line : f->lines) EXPECT_TRUE(finite(scene.offset_to_ancestor(line, root).value()));
        if (f->caret) {
            EXPECT_TRUE(finite(scene.offset_to_ancestor(*f->caret, root).value()));
        }
    }
}

TEST(RandomWidgets, PopupListsOfRandomThemeNumbersLayOut) {
    Random rnd;
    testing::TenPerByte measure;
    for (int round = 0; round < 200; ++round) {
        PopupListStyle look;
        look.size = rnd.number();
        look.line_height = rnd.number();
        look.scale = rnd.number();
        look.radius = rnd.number();
        look.gamma = rnd.number();
        // Draws go up to 69999, past the largest 16-bit value, and the cast wraps them: 69999
        // becomes 4463.
        look.family = static_cast<std::uint16_t>(rnd.below(70000));
        // The selected index and the item count are drawn apart, each 0 to 5, so the selection is
        // often beyond the list or the list empty.
        PopupListRequest request{rnd.coin(), rnd.below(6), {}};
        for (std::size_t n = rnd.below(6); n > 0; --n) request.items.push_back(rnd.text(4));
        SCOPED_TRACE("round " + std::to_string(round));

        Scene scene;
        auto list = scene.add_popup_list(request, look);
        ASSERT_TRUE(list.ok()) << list.error().describe();
        // Every item gets a row, even one whose text is empty.
        EXPECT_EQ(list->rows.size(), request.items.size());
        ASSERT_TRUE(scene.compute_layout(list->container, measure).ok());
        for (NodeId row : list->rows) EXPECT_TRUE(finite(scene.offset_to_ancestor(row, list->container).value()));
    }
}

}  // namespace
}  // namespace tessaline
