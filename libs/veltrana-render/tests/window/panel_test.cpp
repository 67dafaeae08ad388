// The symbol panel and its translation box with the base theme: sizes that
// depend on the theme, scale and rows only, the hit regions of pills, tabs,
// cells and the editor, and the tab window that scrolls around the current
// category.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "panel_sample.hpp"
#include "support.hpp"
#include "veltrana-render/renderer/panel.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render::renderer {
namespace {

const Renderer& base_theme() { return theme::library::builtin_renderers().front(); }

RenderedFrame render(const PanelView& view, float scale = 1) {
    auto frame = panel::render_symbol_panel(testing::shared_window(), view, base_theme(), scale);
    if (!frame) throw std::runtime_error(frame.error().describe());
    return std::move(*frame);
}

template <class T>
std::vector<const HitRegion*> regions_of(const RenderedFrame& frame) {
    std::vector<const HitRegion*> out;
    for (const HitRegion& r : frame.regions) {
        const auto* panel = std::get_if<PanelHit>(&r.target.value);
        if (panel && std::holds_alternative<T>(panel->value)) out.push_back(&r);
    }
    return out;
}

template <class T>
std::vector<std::uint64_t> indices_of(const RenderedFrame& frame) {
    std::vector<std::uint64_t> out;
    for (const HitRegion* r : regions_of<T>(frame)) out.push_back(std::get<T>(std::get<PanelHit>(r->target.value).value).index);
    return out;
}

std::optional<PanelHit> hit_at(const RenderedFrame& frame, float x, float y) {
    const HitRegion* r = hit_test(frame.regions, x, y);
    if (!r) return std::nullopt;
    return std::get<PanelHit>(r->target.value);
}

TEST(Panel, SizeDependsOnThemeScaleAndRowsOnly) {
    PanelView empty;
    empty.cells.clear();
    PanelView wide = testing::sample_panel();
    wide.columns = 0;
    PanelView many = testing::sample_panel();
    many.groups.assign(12, "很长的组名");
    many.sections.assign(30, "分类");
    const PanelView translation = testing::sample_translation();

    const RenderedFrame reference = render(testing::sample_panel());
    EXPECT_EQ(reference.content_width, 498);  // 10 x 46 + 9 x 2 + 2 x 10
    for (const PanelView* v : std::initializer_list<const PanelView*>{&empty, &wide, &many, &translation}) {
        const RenderedFrame f = render(*v);
        EXPECT_EQ(f.content_width, 498);
        EXPECT_EQ(f.content_height, reference.content_height);
    }

    PanelView one_row = testing::sample_panel();
    one_row.rows = 1;
    PanelView no_rows = one_row;
    no_rows.rows = 0;
    EXPECT_EQ(render(no_rows).content_height, render(one_row).content_height);
    EXPECT_NEAR(reference.content_height - render(one_row).content_height, 5 * 46, 1);

    const RenderedFrame scaled = render(testing::sample_panel(), 1.5f);
    EXPECT_EQ(scaled.content_width, 747);  // ceil(1.5 x 498)
    EXPECT_EQ(scaled.scale, 1.5f);
}

TEST(Panel, GroupCloseAndTabRegions) {
    PanelView v = testing::sample_panel();
    const RenderedFrame f = render(v);
    EXPECT_EQ(indices_of<PanelHit::Group>(f), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    const auto groups = regions_of<PanelHit::Group>(f);
    EXPECT_FLOAT_EQ(groups[0]->x, 10);
    EXPECT_FLOAT_EQ(groups[0]->y, 10);
    for (std::size_t i = 1; i < groups.size(); ++i)
        EXPECT_FLOAT_EQ(groups[i]->x, groups[i - 1]->x + groups[i - 1]->width + 4);  // pill gap

    // The close button's circle is 18 px at the right end of the content; its
    // target reaches 4 px beyond it.
    const auto close = regions_of<PanelHit::Close>(f);
    ASSERT_EQ(close.size(), 1u);
    EXPECT_FLOAT_EQ(close[0]->x, 10 + 478 - 18 - 4);
    EXPECT_FLOAT_EQ(close[0]->width, 26);

    // Six short categories fit: all shown, the first from the left edge.
    EXPECT_EQ(indices_of<PanelHit::Section>(f), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(regions_of<PanelHit::Section>(f)[0]->x, 10);

    v.groups.clear();
    const RenderedFrame no_groups = render(v);
    EXPECT_TRUE(regions_of<PanelHit::Group>(no_groups).empty());
    EXPECT_EQ(regions_of<PanelHit::Close>(no_groups).size(), 1u);

    // Too many categories: a window around the current one, after the arrow slot.
    v.sections.assign(40, "分类名");
    v.current_section = 20;
    const auto shown = indices_of<PanelHit::Section>(render(v));
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 40u);
    EXPECT_TRUE(std::find(shown.begin(), shown.end(), 20u) != shown.end());
    EXPECT_GT(regions_of<PanelHit::Section>(render(v))[0]->x, 10);
}

TEST(Panel, TabWindow) {
    struct Case {
        const char* name;
        std::vector<float> widths;
        std::uint64_t current;
        float width;
        std::size_t first, last;
        bool left, right;
        float offset;
    };
    const std::vector<float> six(6, 40);
    const Case cases[] = {
        // 6 x 40 + 5 x 14 = 310 > 200: slot 15, usable 170; tab 4 then tab 2
        // join, then neither side fits.
        {"window around the current tab", six, 3, 200, 2, 5, true, true, 15},
        {"exact fit shows every tab", six, 3, 310, 0, 6, false, false, 0},
        {"one pixel less scrolls", six, 0, 309, 0, 5, false, true, 15},
        {"current past the end grows from the last", six, 9, 200, 3, 6, true, false, 15},
        {"a tab wider than the room still shows", {500, 40}, 0, 200, 0, 1, false, true, 15},
        {"no tabs", {}, 0, 200, 0, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        const panel::TabWindow w = panel::tab_window(c.widths, c.current, 14, c.width, 8);
        EXPECT_EQ(w.first, c.first) << c.name;
        EXPECT_EQ(w.last, c.last) << c.name;
        EXPECT_EQ(w.left_arrow, c.left) << c.name;
        EXPECT_EQ(w.right_arrow, c.right) << c.name;
        EXPECT_FLOAT_EQ(w.offset, c.offset) << c.name;
    }
}

TEST(Panel, CellRegionsKeepTheirPlaces) {
    PanelView v = testing::sample_panel();
    const RenderedFrame f = render(v);
    const auto cells = regions_of<PanelHit::Cell>(f);
    ASSERT_FALSE(cells.empty());
    const float grid_top = cells[0]->y;

    struct Case {
        const char* name;
        std::uint64_t columns, rows;
        std::size_t count;
        std::vector<std::size_t> empty;
        std::size_t regions;
        float first_x, width;
    };
    const Case cases[] = {
        {"three empty slots first", 10, 6, 4, {0, 1, 2}, 1, 10 + 3 * 48, 46},
        {"sixty cells at most in six rows", 10, 6, 70, {}, 60, 10, 46},
        {"no rows counts as one", 10, 0, 30, {}, 10, 10, 46},
        {"no columns is one wide column", 0, 6, 8, {}, 6, 10, 478},
        {"twelve columns count as ten", 12, 6, 12, {}, 12, 10, 46},
        {"four columns", 4, 6, 8, {}, 8, 10, (478 - 3 * 2) / 4.0f},
    };
    for (const Case& c : cases) {
        PanelView w = v;
        w.columns = c.columns;
        w.rows = c.rows;
        w.cells.assign(c.count, PanelCell{"★", std::nullopt});
        for (std::size_t i : c.empty) w.cells[i].reset();
        const RenderedFrame g = render(w);
        const auto got = regions_of<PanelHit::Cell>(g);
        ASSERT_EQ(got.size(), c.regions) << c.name;
        EXPECT_FLOAT_EQ(got[0]->x, c.first_x) << c.name;
        EXPECT_FLOAT_EQ(got[0]->y, grid_top) << c.name;
        EXPECT_FLOAT_EQ(got[0]->width, c.width) << c.name;
        EXPECT_FLOAT_EQ(got[0]->height, 46) << c.name;
        EXPECT_EQ(indices_of<PanelHit::Cell>(g)[0], c.empty.empty() ? 0 : c.empty.back() + 1) << c.name;
    }

    // A click in the second cell of the second row.
    const auto hit = hit_at(f, 10 + 48 + 20, grid_top + 46 + 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, PanelHit{PanelHit::Cell{11}});
}

TEST(Panel, SelectionAndFooterDrawOnlyForRealCells) {
    // A selected empty slot and a selection past the list both draw the same
    // panel as no selection at all.
    PanelView v = testing::sample_panel();
    v.cells[0].reset();
    v.selected_cell = 0;
    PanelView past = v;
    past.selected_cell = 999;
    const RenderedFrame a = render(v), b = render(past);
    EXPECT_EQ(a.pixels, b.pixels);
    PanelView real = v;
    real.selected_cell = 1;
    EXPECT_NE(render(real).pixels, a.pixels);
}

TEST(Panel, TranslationRegionsComeFirst) {
    const PanelView v = testing::sample_translation();
    const RenderedFrame f = render(v);
    testing::write_output("panel-translate.png", encode_frame_png(f));
    ASSERT_FALSE(f.regions.empty());
    // The editor's caret regions, then the panel's own, then the candidates.
    std::size_t i = 0;
    auto kind = [&](std::size_t k) { return std::get<PanelHit>(f.regions[k].target.value).value.index(); };
    constexpr std::size_t caret = 3, candidate = 4, close = 5, group = 0, section = 1;
    while (i < f.regions.size() && kind(i) == caret) ++i;
    EXPECT_GT(i, 1u);
    while (i < f.regions.size() && (kind(i) == group || kind(i) == close || kind(i) == section)) ++i;
    while (i < f.regions.size() && kind(i) == candidate) ++i;
    EXPECT_EQ(i, f.regions.size());
    EXPECT_TRUE(regions_of<PanelHit::Cell>(f).empty());
    EXPECT_EQ(indices_of<PanelHit::Candidate>(f), (std::vector<std::uint64_t>{0, 1, 2}));

    // Somewhere in the box away from the text: the caret goes to the end.
    const auto last_caret = std::find_if(f.regions.rbegin(), f.regions.rend(), [](const HitRegion& r) {
        const auto* p = std::get_if<PanelHit>(&r.target.value);
        return p && std::holds_alternative<PanelHit::Caret>(p->value);
    });
    ASSERT_NE(last_caret, f.regions.rend());
    const float bx = last_caret->x, by = last_caret->y;
    EXPECT_FLOAT_EQ(bx, 10);
    EXPECT_FLOAT_EQ(last_caret->width, 478);
    const auto end = hit_at(f, bx + 470, by + last_caret->height - 2);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, PanelHit{PanelHit::Caret{5}});  // "你好，世界" has 5 characters
    // The left half of the first character puts the caret before it.
    const auto start = hit_at(f, bx + 2, by + 10);
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, PanelHit{PanelHit::Caret{0}});
}

TEST(Panel, TranslationEdgeCases) {
    PanelView v = testing::sample_translation();
    v.text.clear();
    v.placeholder = "输入要翻译的文字";
    v.caret = 9;
    RenderedFrame f = render(v);
    const auto carets = regions_of<PanelHit::Caret>(f);
    ASSERT_FALSE(carets.empty());
    for (const HitRegion* r : carets)
        EXPECT_EQ(std::get<PanelHit>(r->target.value), PanelHit{PanelHit::Caret{0}});
    EXPECT_EQ(hit_at(f, carets.back()->x + 100, carets.back()->y + 5), PanelHit{PanelHit::Caret{0}});

    // Candidates stop at the first that does not fit, even when later ones would.
    v = testing::sample_translation();
    v.candidates = {"短", std::string(40 * 3, 'x') + "", "短"};
    EXPECT_EQ(indices_of<PanelHit::Candidate>(render(v)), (std::vector<std::uint64_t>{0}));

    // A selection with a composition shows none, the same as without the selection.
    v = testing::sample_translation();
    v.mode = 1;
    v.selection_start = 1;
    v.selection_end = 3;
    v.composition = "ni";
    PanelView plain = v;
    plain.mode = 0;
    EXPECT_EQ(render(v).pixels, render(plain).pixels);
    v.composition.clear();
    plain.composition.clear();
    EXPECT_NE(render(v).pixels, render(plain).pixels);

    // Ten candidates: the tenth is numbered in a box sized for one digit.
    v = testing::sample_translation();
    v.candidates.assign(10, "a");
    EXPECT_EQ(indices_of<PanelHit::Candidate>(render(v)).size(), 10u);

    // A text taller than the box keeps the caret line in view.
    v = testing::sample_translation();
    v.text.clear();
    for (int i = 0; i < 12; ++i) v.text += "第" + std::to_string(i) + "行\n";
    v.caret = 1000;
    f = render(v);
    const auto scrolled = regions_of<PanelHit::Caret>(f);
    auto position = [](const HitRegion* r) {
        return std::get<PanelHit::Caret>(std::get<PanelHit>(r->target.value).value).position;
    };
    const std::uint64_t chars = 12 * 4 + 2;  // two lines have two digits
    const HitRegion* box = scrolled.back();
    EXPECT_EQ(position(box), chars);
    // The first lines are pushed out of the box; the last one sits at its bottom.
    EXPECT_TRUE(std::none_of(scrolled.begin(), scrolled.end(), [&](const HitRegion* r) { return position(r) == 0; }));
    EXPECT_TRUE(std::any_of(scrolled.begin(), scrolled.end() - 1, [&](const HitRegion* r) {
        return position(r) == chars && std::fabs(r->y + r->height - (box->y + box->height)) < 1;
    }));
    testing::write_output("panel-translate-scrolled.png", encode_frame_png(f));
}

TEST(Panel, CaretStopsSplitARunBetweenThem) {
    // A run node 20 px wide: with two stops each owns one half; with one stop
    // it owns the left half.
    namespace flow = tessaline::text_field::flow;
    tessaline::Scene scene;
    auto run = scene.add_node(placed_style(30, std::nullopt, 0, std::pair{20.0f, 10.0f}), tessaline::Content::none(), {});
    ASSERT_TRUE(run);
    auto box = scene.add_node(placed_style(0, std::nullopt, 0, std::pair{100.0f, 40.0f}), tessaline::Content::none(),
                              {*run});
    ASSERT_TRUE(box);
    auto root = scene.add_node(tessaline::layout::Style{}, tessaline::Content::none(), {*box});
    ASSERT_TRUE(root);
    ASSERT_TRUE(scene.compute_layout(*root, testing::shared_window().fonts));
    struct Case {
        std::vector<std::uint64_t> stops;
        std::vector<std::pair<float, float>> spans;
    };
    const Case cases[] = {{{0, 3}, {{30, 10}, {40, 10}}}, {{3}, {{30, 10}}}};
    for (const Case& c : cases) {
        panel::TranslateLayout layout;
        layout.text = "中文";
        layout.box = *box;
        layout.lines = {flow::FlowItem{flow::FlowItem::Run{c.stops, *run}}};
        auto regions = panel::translate::translation_hit_regions(layout, scene, *root);
        ASSERT_TRUE(regions);
        ASSERT_EQ(regions->size(), c.spans.size() + 1);
        for (std::size_t j = 0; j < c.spans.size(); ++j) {
            EXPECT_FLOAT_EQ((*regions)[j].x, c.spans[j].first);
            EXPECT_FLOAT_EQ((*regions)[j].width, c.spans[j].second);
            EXPECT_FLOAT_EQ((*regions)[j].height, 10);
            EXPECT_EQ(std::get<PanelHit>((*regions)[j].target.value),
                      (PanelHit{PanelHit::Caret{c.stops[j] == 0 ? 0u : 1u}}));
        }
        // The whole box last, at the end of the text.
        EXPECT_EQ(regions->back(), (HitRegion{HitTarget{PanelHit{PanelHit::Caret{2}}}, 0, 0, 100, 40}));
    }
}

TEST(Panel, HalfScaleHalvesTheWidth) {
    // The panel window never passes less than 1, but the renderer paints it.
    const RenderedFrame f = render(testing::sample_panel(), 0.5f);
    EXPECT_EQ(f.content_width, 249);
}

}  // namespace
}  // namespace veltrana::render::renderer
