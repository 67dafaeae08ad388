// The section heading, the card around rows, the action buttons and the
// code-table choice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../pages/recording_messages.hpp"
#include "library/library.hpp"
#include "tessaline/interact/interaction.hpp"
#include "view/parts/sections.hpp"

namespace veltrana::settings::view {
namespace {

namespace ui = tessaline::ui;
using tessaline::NodeId;

// The interaction outlives the frames a test builds from it, so a highlight is set on it before
// the frame is constructed and its parts are laid out.
struct Sections : ::testing::Test {
    ui::Interaction interaction;
    Look look = Look::make(false, 2);

    // Adds a bare node without content and returns its id, so that a test can recognise the row
    // among a card's children. The check is an EXPECT because an ASSERT returns void and would not
    // compile in a function that returns a NodeId.
    NodeId leaf(ui::FrameScene& f) {
        auto n = f.scene.add_node({}, tessaline::Content::none(), {});
        EXPECT_TRUE(n.ok());
        return *n;
    }
};

// A card of n rows holds row, line, row ...: 2n - 1 children; one row has no line.
TEST_F(Sections, CardPutsALineBetweenEachTwoRows) {
    for (std::size_t n : {0u, 1u, 3u}) {
        ui::FrameScene f(interaction);
        std::vector<NodeId> rows;
        for (std::size_t i = 0; i < n; ++i) rows.push_back(leaf(f));
        auto card = parts::card(f, look, rows);
        ASSERT_TRUE(card.ok());
        const auto& children = f.scene.tree().children(*card);
        // The empty card is spelled out because 2 * n - 1 is unsigned: for n = 0 it would wrap to
        // the largest std::size_t. Three rows give 5 children.
        ASSERT_EQ(children.size(), n == 0 ? 0 : 2 * n - 1) << n;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Even places hold the rows themselves in the order given, so child 4 is rows[2]. Odd
            // places hold the lines, which are known here only by having no children.
            if (i % 2 == 0) {
                EXPECT_EQ(children[i], rows[i / 2]);
            } else {
                EXPECT_EQ(f.scene.tree().children(children[i]).size(), 0u);
            }
        }
    }
}

// The heading is a search element under its own text, keyed ("section", text),
// and its spot is opaque only while it is the hit.
TEST_F(Sections, HeadingRegistersForSearchAndShowsItsSpotWhenHit) {
    const ui::WidgetKey key = ui::key::derive(0, "section", "模糊音");
    for (bool hit : {false, true}) {
        // The miss case sets some other key instead of clearing the highlight, so the spot has to
        // compare keys and not merely notice that a highlight exists.
        interaction.highlight = hit ? std::optional<ui::WidgetKey>(key) : std::optional<ui::WidgetKey>(7);
        ui::FrameScene f(interaction);
        auto heading = parts::section(f, look, "模糊音");
        ASSERT_TRUE(heading.ok());
        ASSERT_EQ(f.named_elements.size(), 1u);
        EXPECT_EQ(f.named_elements[0].id, "模糊音");
        EXPECT_FALSE(f.named_elements[0].label.has_value());
        bool keyed = false;
        // One entry must carry both the derived key and the heading's node; a match spread over
        // two entries does not count.
        for (const auto& r : f.interactives) keyed |= r.key == key && r.node == *heading;
        EXPECT_TRUE(keyed);
        // The spot is the heading's first child in both cases and has a colour in both. A miss
        // changes only its alpha to 0, so the heading keeps the same first child whether or not it
        // is the hit.
        const NodeId spot = f.scene.tree().children(*heading).at(0);
        const auto* visual = f.scene.visual(spot);
        ASSERT_NE(visual, nullptr);
        const auto colour = visual->content.color();
        ASSERT_TRUE(colour.has_value());
        EXPECT_EQ(colour->alpha() != 0, hit);
    }
}

TEST_F(Sections, ActionButtonsAreKeyedByTheirLabels) {
    ui::FrameScene f(interaction);
    testing::RecordingMessages messages;
    auto group = parts::action_buttons(f, look, {{"打开配置", Action::OpenConfig}, {"导出日志", Action::ExportLogs}},
                                       messages);
    ASSERT_TRUE(group.ok());
    EXPECT_EQ(f.scene.tree().children(*group).size(), 2u);
    // The lines are gathered label by label, so their order follows the labels and not the order
    // in which the frame registered the buttons.
    std::vector<std::string> ran;
    for (const char* label : {"打开配置", "导出日志"}) {
        const ui::WidgetKey key = ui::key::derive(0, "action", label);
        for (const auto& r : f.interactives) {
            // Entries under the same key that take no click are passed over; one that does must
            // carry the message type of the recording double.
            if (r.key != key || !r.interactive.click) continue;
            const testing::Said* a = r.interactive.click->get<testing::Said>();
            ASSERT_NE(a, nullptr);
            ran.push_back(a->line);
        }
    }
    // Comparing whole lists also catches a button that is registered twice or has no click at all.
    EXPECT_EQ(ran, (std::vector<std::string>{fmt::format("action {}", static_cast<int>(Action::OpenConfig)),
                                             fmt::format("action {}", static_cast<int>(Action::ExportLogs))}));
}

// A configured name is trimmed, the ideographic space U+3000 included, and wins even when it is in
// the skip list. A name that is empty or not on offer falls back to the first option not skipped:
// "zhengma" with wubi86 skipped gives cangjie. When every option is skipped there is no choice.
// The result has the option's own spelling.
TEST(PickCodeTable, NamedOptionElseFirstNotSkipped) {
    const std::vector<std::string> options{"wubi86", "cangjie", "stroke"};
    struct Case {
        std::string configured;
        std::vector<std::string> skip;
        std::optional<std::string> chosen;
    } cases[] = {
        {"  cangjie\u3000", {}, "cangjie"},
        {"cangjie", {"cangjie"}, "cangjie"},
        {"zhengma", {"wubi86"}, "cangjie"},
        {"", {"wubi86"}, "cangjie"},
        {"", {}, "wubi86"},
        {"", {"wubi86", "cangjie", "stroke"}, std::nullopt},
        {"Wubi86", {}, "wubi86"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parts::pick_code_table(c.configured, c.skip, options), c.chosen) << c.configured;
    }
    // A name counts only when it is on offer, so without options even "wubi86" yields nothing.
    EXPECT_EQ(parts::pick_code_table("wubi86", {}, std::span<const std::string>{}), std::nullopt);

    // The library's tables choose by their ids in the same way.
    std::vector<library::LibraryEntry> entries(2);
    entries[0].id = "wubi86";
    entries[1].id = "stroke";
    // The wrappers refer into entries, so that vector must not grow or go away while refs is in
    // use.
    const std::vector<std::reference_wrapper<const library::LibraryEntry>> refs{entries[0], entries[1]};
    const std::vector<std::string> skip{"wubi86"};
    // "stroke" is the second entry, so it is the trimmed name that picks it and not the fallback.
    // The next check reaches the same entry through the fallback, because wubi86 is skipped.
    EXPECT_EQ(parts::pick_code_table(" stroke ", {}, refs), "stroke");
    EXPECT_EQ(parts::pick_code_table("", skip, refs), "stroke");
}

}  // namespace
}  // namespace veltrana::settings::view
