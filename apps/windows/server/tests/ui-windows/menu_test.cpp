/*
 * Checks where the candidate menu opens and what a choice in it sends back. The window runs on a
 * fake display that records its shown state and its paints, and pointer events are handed to it
 * directly. Without a UI font the window test is skipped, since the menu is drawn with a real one.
 */
#include "ui/candidates/menu.hpp"
#include "ui/display/fake_display.hpp"

#include "tessaline/text/font_library.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::ui::candidates {
namespace {

using display::FakeDisplay;
using display::PointerEvent;
using display::WindowKind;

// The menu is 120 by 200. From x 990 it would end at 1110, past 1000, so it opens leftward to 870;
// from y 790 it would end at 990, past 800, so it opens upward to 590.
TEST(MenuPlacement, OpensRightAndDownElseLeftAndUpEachOnItsOwn) {
    const ScreenRect work{0, 0, 1000, 800};
    EXPECT_EQ(place_menu({100, 100}, work, 120, 200), (display::Point{100, 100}));
    EXPECT_EQ(place_menu({990, 100}, work, 120, 200), (display::Point{870, 100}));
    EXPECT_EQ(place_menu({990, 790}, work, 120, 200), (display::Point{870, 590}));
    EXPECT_EQ(place_menu({100, 790}, work, 120, 200), (display::Point{100, 590}));
}

TEST(CandidateMenu, AChoiceCarriesTheCandidateAndHidesTheMenu) {
    auto library = tessaline::FontLibrary::load("zh-CN");
    if (!library) GTEST_SKIP() << "no UI font";
    painter::PlainPainter painter{tessaline::Fonts(std::move(*library))};
    FakeDisplay display;
    std::vector<CandidateWindowEvent> events;
    auto made = CandidateMenuWindow::create(display, [&](CandidateWindowEvent e) { events.push_back(e); });
    ASSERT_TRUE(made);
    auto& menu = **made;
    const auto id = *display.id_of(WindowKind::CandidateMenu);
    CandidateMenu request;
    request.entries = {{"修改译文…", 1, true}, {"降权", 5, true}, {"删除", 7, true}};
    request.position = 2;
    request.x = 400;
    request.y = 300;
    request.candidate = "泥壕";
    menu.show(request, &painter, false);
    ASSERT_TRUE(menu.shown());
    EXPECT_EQ(menu.origin(), (display::Point{400, 300}));
    ASSERT_EQ(menu.regions().size(), 3u);
    const auto& second = menu.regions()[1];
    // Regions are relative to the menu's corner, so the origin 400, 300 is added to get a screen
    // point.
    const display::Point on{static_cast<std::int32_t>(400 + second.x + 4),
                            static_cast<std::int32_t>(300 + second.y + second.height / 2)};
    const auto presents = display.find(WindowKind::CandidateMenu)->presents;
    menu.on_event(PointerEvent{PointerEvent::Kind::Motion, id, PointerEvent::Button::None, {}, on});
    EXPECT_EQ(menu.hover(), 1u);
    menu.on_event(PointerEvent{PointerEvent::Kind::Motion, id, PointerEvent::Button::None, {}, {on.x + 1, on.y}});
    // Two motions over the same item make one paint: the second changes no hover.
    EXPECT_EQ(display.find(WindowKind::CandidateMenu)->presents, presents + 1);
    // The panel's edge holds no item: the menu stays.
    menu.on_event(PointerEvent{PointerEvent::Kind::Press, id, PointerEvent::Button::Left, {}, {401, 301}});
    EXPECT_TRUE(menu.shown());
    menu.on_event(PointerEvent{PointerEvent::Kind::Press, id, PointerEvent::Button::Left, {}, on});
    EXPECT_FALSE(menu.shown());
    EXPECT_FALSE(display.find(WindowKind::CandidateMenu)->shown);
    ASSERT_EQ(events.size(), 1u);
    // The action holds the request's position 2, the second entry's 5 and the candidate text.
    EXPECT_EQ(events[0], CandidateWindowEvent(window::MenuAction{2, 5, std::string("泥壕")}));
}

}  // namespace
}  // namespace veltrana::server::ui::candidates
