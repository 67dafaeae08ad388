// The key hint: where it goes beside the candidate window, its opacity,
// the keyboard handed to the renderer, and when it shows at all.

#include "ui/candidates/key_hint.hpp"
#include "ui/display/fake_display.hpp"
#include "ui/windows.hpp"

#include "dispatch/key_hint_rows.hpp"

#include "tessaline/text/font_library.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::ui {
namespace {

using candidates::KeyHintPlace;
using candidates::place_key_hint;
using display::Point;

constexpr ScreenRect work{0, 0, 1000, 800};

TEST(KeyHintPlacement, FirstFreeSideAroundTheCandidateWindow) {
    struct Case {
        const char* name;
        ScreenRect a, c;
        std::uint8_t previous;
        KeyHintPlace expected;
    };
    const Case cases[] = {
        // Below the caret with room on the left: top aligned, 4 pixels apart.
        {"left", {300, 222, 500, 322}, {300, 200, 302, 220}, 4, {{300 - 4 - 150, 222}, 0}},
        // Above the caret: bottoms aligned.
        {"left above", {300, 90, 500, 198}, {300, 200, 302, 220}, 4, {{146, 198 - 80}, 0}},
        // No room on the left: the right side.
        {"right", {10, 222, 210, 322}, {10, 200, 12, 220}, 4, {{214, 222}, 2}},
        // The previous side still fits, though the left is free too.
        {"kept side", {300, 222, 500, 322}, {300, 200, 302, 220}, 2, {{504, 222}, 2}},
        // Filling the width at the bottom: beyond is off the work area, so the
        // caret's other side, aligned with the window's left edge.
        {"opposite", {0, 700, 1000, 790}, {10, 680, 12, 698}, 4, {{0, 680 - 4 - 80}, 3}},
        // Filling the width with room below: beyond it, left edges together.
        {"beyond", {0, 222, 1000, 322}, {10, 200, 12, 220}, 4, {{0, 326}, 1}},
        // The right-aligned position of a side when the left one leaves the
        // work area.
        {"beyond right aligned", {900, 222, 1000, 322}, {990, 200, 992, 220}, 1, {{850, 326}, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(place_key_hint(150, 80, c.a, c.c, work, 4, c.previous), c.expected) << c.name;
    }
    // Nowhere: every side leaves the work area.
    EXPECT_EQ(place_key_hint(150, 80, {0, 0, 1000, 800}, {10, 5, 12, 20}, work, 4, 4).side, candidates::no_side);
}

TEST(KeyHintPlacement, TouchingTheCaretAlongAnEdgeStillFits) {
    // The hint's right edge on the caret's left edge.
    const auto at = candidates::try_side(0, 100, 50, {300, 222, 400, 300}, {100, 210, 104, 260}, work, 200);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, (Point{0, 222}));
    EXPECT_FALSE(candidates::try_side(0, 100, 50, {300, 222, 400, 300}, {99, 210, 104, 260}, work, 200));
}

TEST(KeyHintOpacity, FractionsBecomeAlpha) {
    EXPECT_EQ(candidates::key_hint_alpha(1.5f), 255);
    EXPECT_EQ(candidates::key_hint_alpha(0.5f), 128);
    EXPECT_EQ(candidates::key_hint_alpha(-0.2f), 0);
    EXPECT_EQ(candidates::key_hint_alpha(0.85f), 217);
}

TEST(KeyHintRows, LettersAreUpperCasedAndStatesCarried) {
    KeyHintKey q;
    q.key = U'q';
    q.texts = {"q", "iu"};
    KeyHintKey semicolon;
    semicolon.key = U';';
    semicolon.state = KeyHintKey::State::Next;
    semicolon.next_text = "ing";
    const auto rows = candidates::layout_rows({{q, semicolon}});
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][0].key, "Q");
    EXPECT_EQ(rows[0][0].labels, (std::vector<std::string>{"q", "iu"}));
    EXPECT_EQ(rows[0][1].key, ";");
    const auto* next = std::get_if<render::renderer::KeyState::Next>(&rows[0][1].state.value);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text, "ing");
}

TEST(KeyHintRows, AShuangpinLayoutShowsInitialsAndFinals) {
    core::shuangpin::Layout layout;
    layout.add_initial(U'u', std::string("sh"));
    layout.add_final(U'u', {"u"});
    layout.add_final(U'k', {"ao"});
    const auto rows = dispatch::shuangpin_key_rows(layout, std::nullopt);
    ASSERT_EQ(rows.size(), 3u);
    const KeyHintKey* u = nullptr;
    const KeyHintKey* k = nullptr;
    for (const auto& row : rows) {
        for (const KeyHintKey& key : row) {
            if (key.key == U'u') u = &key;
            if (key.key == U'k') k = &key;
        }
    }
    ASSERT_NE(u, nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(u->texts, (std::vector<std::string>{"sh", "u"}));
    EXPECT_EQ(k->texts, (std::vector<std::string>{"ao"}));
    EXPECT_EQ(u->state, KeyHintKey::State::Normal);
}

// One candidate beside a caret on the right, with a shuangpin hint.
CandidatesView view_with_hint() {
    CandidatesView view;
    platform::pipe::protocol::Candidate candidate;
    candidate.text = "你好";
    view.frame.candidates.items.push_back(candidate);
    view.anchor = ScreenRect{1200, 300, 1202, 320};
    KeyHint hint;
    hint.kind = KeyHint::Kind::Shuangpin;
    core::shuangpin::Layout layout;
    layout.add_final(U'k', {"ao"});
    hint.rows = dispatch::shuangpin_key_rows(layout, std::nullopt);
    view.key_hint = hint;
    return view;
}

TEST(KeyHintWindow, ShowsBesideTheThemedWindowAndNeverBesideThePlainOne) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    auto fake = std::make_unique<display::FakeDisplay>();
    display::FakeDisplay* shown = fake.get();
    auto made = ServerWindows::create(
        std::move(fake), EventSinks{},
        std::make_unique<painter::RendererCell>([] { return std::optional<std::filesystem::path>(); }));
    ASSERT_TRUE(made);
    ServerWindows& windows = **made;
    windows.handle(command::ApplyAppearance{Appearance{}});

    const CandidatesView view = view_with_hint();
    windows.handle(command::ShowCandidates{std::make_unique<CandidatesView>(view)});
    const auto* window = shown->find(display::WindowKind::KeyHint);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->shown);
    const auto& candidates = windows.candidate_window();
    ASSERT_NE(candidates.key_hint(), nullptr);
    EXPECT_EQ(candidates.key_hint()->side(), candidates::side_left);
    ASSERT_TRUE(window->picture);
    // The hint's picture is faded to 85 percent: no pixel is fully opaque.
    std::uint32_t most = 0;
    for (std::uint32_t y = 0; y < window->picture->height(); ++y) {
        for (std::uint32_t x = 0; x < window->picture->width(); ++x) most = std::max(most, window->picture->pixel(x, y) >> 24);
    }
    EXPECT_EQ(most, 217u);

    Appearance plain;
    plain.renderer = platform::config::CandidateRenderer::System;
    windows.handle(command::ApplyAppearance{plain});
    windows.handle(command::ShowCandidates{std::make_unique<CandidatesView>(view)});
    EXPECT_TRUE(shown->find(display::WindowKind::Candidates)->shown);
    EXPECT_FALSE(shown->find(display::WindowKind::KeyHint)->shown);
}


TEST(KeyHintWindow, ItsFontsFollowTheFontSetting) {
    if (!tessaline::FontLibrary::load("zh-CN")) GTEST_SKIP() << "no UI font";
    std::vector<std::string> loads;
    auto cell = std::make_unique<painter::RendererCell>(
        [] { return std::optional<std::filesystem::path>(); },
        [&](const std::string& font) -> base::Result<tessaline::FontLibrary, std::string> {
            loads.push_back(font);
            auto library = tessaline::FontLibrary::load("zh-CN");
            if (!library) return base::err(library.error().describe());
            return std::move(*library);
        });
    auto made = ServerWindows::create(std::make_unique<display::FakeDisplay>(), EventSinks{}, std::move(cell));
    ASSERT_TRUE(made);
    ServerWindows& windows = **made;
    const CandidatesView view = view_with_hint();
    auto show = [&] { windows.handle(command::ShowCandidates{std::make_unique<CandidatesView>(view)}); };

    Appearance first;
    first.font = "Noto Sans CJK SC";
    windows.handle(command::ApplyAppearance{first});
    show();
    // The shared renderer's and the hint's own.
    EXPECT_EQ(loads, (std::vector<std::string>{"Noto Sans CJK SC", "Noto Sans CJK SC"}));
    // Another theme, the same font: nothing is loaded again.
    Appearance theme = first;
    theme.theme = "another";
    windows.handle(command::ApplyAppearance{theme});
    show();
    EXPECT_EQ(loads.size(), 2u);
    Appearance second = first;
    second.font = "";
    windows.handle(command::ApplyAppearance{second});
    show();
    EXPECT_EQ(loads, (std::vector<std::string>{"Noto Sans CJK SC", "Noto Sans CJK SC", "", ""}));
    EXPECT_TRUE(windows.candidate_window().key_hint()->shown());
}

}  // namespace
}  // namespace veltrana::server::ui
