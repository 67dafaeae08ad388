// The interaction record against frames of placed boxes: hit testing,
// press and click, focus and Tab, key and text routing, sliders, and the
// scroll offsets of wheels, thumbs and scroll-into-view.

#include <gtest/gtest.h>

#include "support.hpp"

namespace tessaline {
namespace {

using namespace tessaline::testing;
using ui::Interaction;
using ui::Interactive;
namespace in = ui::input;

// Apart from the key derivation test, the tests lay out a frame with `frame`, whose builder places
// boxes and registers an Interactive under each key, and then mostly send events through
// `dispatch_input`, checking the returned messages and the state left in the Interaction. Presses,
// releases and wheel turns carry no position, so the PointerMoved before them decides what they
// act on. Focus, press and scroll offsets live in the Interaction and outlast a frame, while
// rectangles come from the registered layout. A test that needs the rectangles after a scroll must
// therefore build the frame again.
constexpr ui::WidgetKey A = 1, B = 2, C = 3, AREA = 10, INNER = 11, TRACK = 12;

Interactive clicks(std::string m) {
    Interactive r;
    r.click = msg(std::move(m));
    return r;
}

ui::KeyInput key(ui::Key k, bool shift = false, bool ctrl = false) {
    ui::KeyInput i;
    i.key = std::move(k);
    i.shift = shift;
    i.ctrl = ctrl;
    return i;
}

TEST(InteractionKeys, FormedFromSeedAndPartsAndWrittenAsSixteenDigits) {
    EXPECT_EQ(ui::key::derive(0, "a"), ui::key::Builder(0).text("a").finish());
    EXPECT_NE(ui::key::derive(0, "a"), ui::key::derive(1, "a"));
    // The boundary between parts counts towards the key: "ab" and "a" followed by "b" hold the
    // same letters and must still give different keys.
    EXPECT_NE(ui::key::derive(0, "ab"), ui::key::derive(0, "a", "b"));
    // An index under a name must stay apart from the same bare index under the same seed, or a
    // named child could collide with a positional one.
    EXPECT_NE(ui::key::derive_indexed(0, "x", 1), ui::key::child_at(0, 1));
    EXPECT_EQ(ui::key::transition_id(1), "ui:0000000000000001");
    // The digits come out in lower case whatever the literal looks like, and the line above shows
    // small keys padded with zeros to the full width.
    EXPECT_EQ(ui::key::transition_id(0xABCDEF0123456789ull), "ui:abcdef0123456789");
}

TEST(InteractionHit, EdgesAreInclusiveLeftAndTopOnly) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) {
        NodeId n = box(f, 10, 20, 30, 40);
        f.add_interactive(A, n, {});
        return std::vector{n};
    });
    // The box covers x from 10 up to 40 and y from 20 up to 60. So (10, 20) hits and (39.9, 59.9)
    // still does, while x = 40 or y = 60 already belongs to whatever lies beyond; two touching
    // boxes can't both claim their shared edge.
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {{10, 20, true}, {39.9f, 59.9f, true}, {40, 30, false}, {20, 60, false}, {9.9f, 30, false}};
    for (const Case& c : cases) {
        i.dispatch_input(in::PointerMoved{c.x, c.y});
        // A move replaces the hover path rather than adding to it, so the misses that follow the
        // hits must leave it empty.
        EXPECT_EQ(!i.hover_path.empty(), c.hit) << c.x << "," << c.y;
    }
}

TEST(InteractionHit, ClippedNodeIsNotHitAndDisabledNodeGivesItsAncestorsCursor) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) {
        NodeId inside = box(f, 0, 120, 50, 50);  // below the clipping area
        NodeId area = box(f, 0, 0, 100, 100, {inside});
        // The clip is what hides `inside`: its own rectangle spans y 120 to 170, but the area ends
        // at 100, so the pointer at (10, 130) must fall through to `under`, which covers y 100 to
        // 200.
        f.scene.set_clip(area, 0);
        NodeId under = box(f, 0, 100, 100, 100);
        NodeId card = box(f, 200, 0, 100, 100, {box(f, 10, 10, 20, 20)});
        Interactive c;
        c.cursor = ui::CursorKind::Hand;
        f.add_interactive(B, under, {});
        f.add_interactive(A, inside, {});
        f.add_interactive(C, card, std::move(c));
        Interactive d;
        d.disabled = true;
        d.cursor = ui::CursorKind::IBeam;
        // The inner box was created inline as the card's child, so its id is read back from the
        // tree. Child positions are relative, which puts it at x 210 to 230 and y 10 to 30 in the
        // frame.
        f.add_interactive(4, f.scene.tree().children(card)[0], std::move(d));
        return std::vector{area, under, card};
    });
    i.dispatch_input(in::PointerMoved{10, 130});
    EXPECT_EQ(i.hover_path, std::vector<ui::WidgetKey>{B});
    i.dispatch_input(in::PointerMoved{215, 15});
    // The path runs from the innermost node outwards. A disabled node still takes its place in it;
    // only its IBeam cursor is passed over in favour of the card's Hand.
    EXPECT_EQ(i.hover_path, (std::vector<ui::WidgetKey>{4, C}));
    EXPECT_EQ(i.cursor_kind(), ui::CursorKind::Hand);
}

TEST(InteractionHit, RepeatedKeyKeepsTheFirstNodeForLookupsAndClicks) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) {
        NodeId first = box(f, 0, 0, 50, 50), second = box(f, 100, 0, 50, 50);
        f.add_interactive(A, first, clicks("first"));
        f.add_interactive(A, second, clicks("second"));
        return std::vector{first, second};
    });
    // The repeated key does not replace or drop an entry: both rectangles stay registered, so the
    // second box can still be hovered, while `find_entry` answers with the first.
    EXPECT_EQ(i.entries.size(), 2u);
    EXPECT_EQ(i.find_entry(A)->rect.x, 0);
    i.dispatch_input(in::PointerMoved{120, 10});
    EXPECT_EQ(i.hover_path, std::vector<ui::WidgetKey>{A});
    i.dispatch_input(in::PointerPressed{});
    // The pointer is over the second box, yet the message is "first", because the press is
    // remembered by key and the click is looked up through that key.
    EXPECT_EQ(texts(i.dispatch_input(in::PointerReleased{}).messages), std::vector<std::string>{"first"});
}

TEST(InteractionPress, ClickNeedsReleaseOverThePressedNode) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) {
        NodeId b = box(f, 0, 0, 50, 50);
        f.add_interactive(A, b, clicks("a"));
        return std::vector{b};
    });
    i.dispatch_input(in::PointerMoved{10, 10});
    i.dispatch_input(in::PointerPressed{});
    EXPECT_EQ(i.pressed, A);
    i.dispatch_input(in::PointerMoved{100, 100});
    auto up = i.dispatch_input(in::PointerReleased{});
    EXPECT_TRUE(up.messages.empty());
    // The release gives no click, but it ends the press, so the button's look changes and a redraw
    // is due. The stray release below finds no press to end and asks for nothing.
    EXPECT_TRUE(up.redraw);
    EXPECT_FALSE(i.pressed);
    auto stray = i.dispatch_input(in::PointerReleased{});
    EXPECT_TRUE(stray.messages.empty());
    EXPECT_FALSE(stray.redraw);
}

TEST(InteractionPress, DisabledButtonPressesNothingAndFocusGoesToTheCard) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) {
        NodeId button = box(f, 10, 10, 20, 20);
        NodeId card = box(f, 0, 0, 100, 100, {button});
        Interactive c = clicks("card");
        c.focusable = true;
        Interactive b = clicks("button");
        b.disabled = true;
        b.focusable = true;
        f.add_interactive(C, card, std::move(c));
        f.add_interactive(A, button, std::move(b));
        return std::vector{card};
    });
    i.dispatch_input(in::PointerMoved{15, 15});
    i.dispatch_input(in::PointerPressed{});
    // The pointer at (15, 15) is over both boxes. The disabled button swallows the press, so the
    // card behind it gets neither the press nor its click, yet focus passes on to the card as the
    // nearest enabled focusable ancestor.
    EXPECT_FALSE(i.pressed);
    EXPECT_EQ(i.focused, C);
    EXPECT_TRUE(i.dispatch_input(in::PointerReleased{}).messages.empty());
}

TEST(InteractionPress, PressOntoASliderGivesTheOldBlurFirstAndClampsTheFraction) {
    Interaction i;
    std::vector<float> fractions;
    frame(i, [&](ui::FrameScene& f) {
        NodeId field = box(f, 0, 0, 50, 20), slider = box(f, 100, 0, 200, 20);
        Interactive fi;
        fi.focusable = true;
        fi.blur = msg("blur");
        Interactive si;
        si.focusable = true;
        // The handler records every fraction it is given, so the test can check the order of the
        // calls as well as the values. The capture is by reference, and `fractions` has to live
        // for as long as events are sent.
        si.drag_handler = [&fractions](float t) -> std::optional<ui::Message> {
            fractions.push_back(t);
            return msg("slide");
        };
        f.add_interactive(A, field, std::move(fi));
        f.add_interactive(B, slider, std::move(si));
        return std::vector{field, slider};
    });
    // Focus is set by hand on the field, so the press on the slider has a blur to deliver. That
    // message must come before "slide", letting the field finish before the slider's first change.
    i.focused = A;
    i.dispatch_input(in::PointerMoved{150, 10});
    EXPECT_EQ(texts(i.dispatch_input(in::PointerPressed{}).messages), (std::vector<std::string>{"blur", "slide"}));
    i.dispatch_input(in::PointerMoved{0, 10});
    i.dispatch_input(in::PointerMoved{399, 10});
    // The slider spans x 100 to 300. The press at 150 gives 50 / 200 = 0.25; the moves to 0 and
    // 399 lie outside it but still reach the handler, because the drag holds on, and are clamped
    // to 0 and 1.
    EXPECT_EQ(fractions, (std::vector<float>{0.25f, 0.0f, 1.0f}));
}

TEST(InteractionFocus, TabWrapsShiftTabStartsAtTheLastAndCtrlTabGoesToHandlers) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) {
        std::vector<NodeId> nodes;
        for (ui::WidgetKey k : {A, B, C}) {
            NodeId n = box(f, static_cast<float>(k) * 60, 0, 50, 50);
            Interactive r;
            r.focusable = k != B || true;
            // B sits between the two enabled nodes, so a Tab step that failed to skip disabled
            // entries would stop there.
            r.disabled = k == B;
            r.key_handler = [k](const ui::KeyInput& in) -> std::optional<ui::Message> {
                if (in.key.code == ui::Key::Tab) return msg("tab" + std::to_string(k));
                return std::nullopt;
            };
            f.add_interactive(k, n, std::move(r));
            nodes.push_back(n);
        }
        return nodes;
    });
    // Nothing has focus yet, so going backwards starts from the end of the order and lands on C.
    i.dispatch_input(in::KeyPressed{key(ui::Key::Tab, true)});
    EXPECT_EQ(i.focused, C);
    EXPECT_TRUE(i.focus_visible);
    i.dispatch_input(in::KeyPressed{key(ui::Key::Tab)});
    EXPECT_EQ(i.focused, A);  // wraps, skipping the disabled B
    i.dispatch_input(in::KeyPressed{key(ui::Key::Tab)});
    EXPECT_EQ(i.focused, C);
    // With Ctrl held, Tab is no longer a focus step and goes to the focused node's handler. C has
    // focus and its key is 3, hence "tab3".
    EXPECT_EQ(texts(i.dispatch_input(in::KeyPressed{key(ui::Key::Tab, false, true)}).messages),
              std::vector<std::string>{"tab3"});
}

TEST(InteractionKeysRouting, EnterActivatesTheFocusAndKeysWithoutFocusGoToTheLastRoot) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) {
        NodeId button = box(f, 0, 0, 50, 50), root1 = box(f, 100, 0, 50, 50), root2 = box(f, 200, 0, 50, 50);
        Interactive b = clicks("click");
        b.focusable = true;
        // Returning nullopt declines the key. That matters for Space below: the handler sees it
        // first and, since it gives no message, the key goes on to activate the click.
        b.key_handler = [](const ui::KeyInput&) -> std::optional<ui::Message> { return std::nullopt; };
        f.add_interactive(A, button, std::move(b));
        for (auto [k, n, name] : {std::tuple{B, root1, "one"}, std::tuple{C, root2, "two"}}) {
            Interactive r;
            r.key_handler = [name = std::string(name)](const ui::KeyInput& in) -> std::optional<ui::Message> {
                if (in.key.code == ui::Key::Escape) return msg(name);
                return std::nullopt;
            };
            f.add_interactive(k, n, std::move(r));
        }
        return std::vector{button, root1, root2};
    });
    // With no focus there is nothing to activate, and both root handlers decline Enter. Escape is
    // accepted by either root, so "two" shows that the one registered last is asked first.
    EXPECT_TRUE(i.dispatch_input(in::KeyPressed{key(ui::Key::Enter)}).messages.empty());
    EXPECT_EQ(texts(i.dispatch_input(in::KeyPressed{key(ui::Key::Escape)}).messages), std::vector<std::string>{"two"});
    i.focused = A;
    EXPECT_EQ(texts(i.dispatch_input(in::KeyPressed{key(ui::Key::Space)}).messages), std::vector<std::string>{"click"});
    // The focused button has no handler for text, so the committed "x" is dropped without a
    // message.
    EXPECT_TRUE(i.dispatch_input(in::Text{{ui::TextInputKind::Commit, "x"}}).messages.empty());
}

TEST(InteractionFrames, VanishedOrDisabledKeysLoseFocusAndPressAndAutofocusTakesOver) {
    Interaction i;
    auto build = [](bool disabled) {
        return [disabled](ui::FrameScene& f) {
            NodeId a = box(f, 0, 0, 50, 50), b = box(f, 100, 0, 50, 50);
            Interactive ra = clicks("a");
            ra.focusable = true;
            ra.disabled = disabled;
            Interactive rb;
            rb.focusable = rb.autofocus = true;
            f.add_interactive(A, a, std::move(ra));
            f.add_interactive(B, b, std::move(rb));
            return std::vector{a, b};
        };
    };
    frame(i, build(false));
    EXPECT_EQ(i.focused, B);  // autofocus
    // Focus and press are put on A by hand, so that the next frame, which disables A, has
    // something to take away.
    i.focused = A;
    i.pressed = A;
    EXPECT_TRUE(frame(i, build(true)));
    EXPECT_EQ(i.focused, B);
    // Disabling a node drops its focus, which autofocus then hands to B, but the press stays
    // recorded. The press ends only in the next frame, where the key is gone altogether.
    EXPECT_EQ(i.pressed, A);
    EXPECT_TRUE(frame(i, [](ui::FrameScene&) { return std::vector<NodeId>{}; }));
    EXPECT_FALSE(i.pressed);
    EXPECT_FALSE(i.focused);
    EXPECT_TRUE(i.entries.empty());
}

// An area 100 x 100 at (0, 0) with content of the given size, scrolled by
// the stored offset, and an inner area of 50 x 50 inside it.
std::vector<NodeId> scroller(ui::FrameScene& f, float content_w, float content_h, float inner_h) {
    // The offsets are read from the Interaction and applied as negative positions, so the boxes
    // show a scroll only once this builder has run again. The scroll limit follows from the sizes:
    // content 300 high in the area of 100 can move by 200.
    const Point o = f.interaction().scroll_state(AREA).offset;
    const Point io = f.interaction().scroll_state(INNER).offset;
    NodeId inner_content = box(f, 0, -io.y, 50, inner_h);
    NodeId inner = box(f, 0, 0, 50, 50, {inner_content});
    f.scene.set_clip(inner, 0);
    NodeId content = box(f, -o.x, -o.y, content_w, content_h, {inner});
    NodeId area = box(f, 0, 0, 100, 100, {content});
    f.scene.set_clip(area, 0);
    NodeId track = box(f, 100, 0, 10, 100);
    Interactive a;
    a.scroll_content = content;
    Interactive ia;
    ia.scroll_content = inner_content;
    Interactive t;
    t.scrollbar = ui::ScrollbarTrack{AREA, 0, 20, false};
    f.add_interactive(AREA, area, std::move(a));
    f.add_interactive(INNER, inner, std::move(ia));
    f.add_interactive(TRACK, track, std::move(t));
    return {area, track};
}

TEST(InteractionScroll, WheelScrollsTheInnerAreaUntilItsEndThenTheOuter) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) { return scroller(f, 100, 300, 80); });
    i.dispatch_input(in::PointerMoved{10, 10});
    struct Step {
        float dy;
        // The inner limit is 80 - 50 = 30. The second turn has only 10 left to use and the other
        // 10 is lost, not handed on; the third finds the inner area at its end and moves the outer
        // one by the full 20. Turning back moves the inner area first again.
        Point inner, outer;
    } steps[] = {{20, {0, 20}, {0, 0}}, {20, {0, 30}, {0, 0}}, {20, {0, 30}, {0, 20}}, {-5, {0, 25}, {0, 20}}};
    for (const Step& s : steps) {
        EXPECT_TRUE(i.dispatch_input(in::Wheel{0, s.dy}).redraw);
        EXPECT_EQ(i.scroll_state(INNER).offset, s.inner);
        EXPECT_EQ(i.scroll_state(AREA).offset, s.outer);
        frame(i, [](ui::FrameScene& f) { return scroller(f, 100, 300, 80); });
    }
    const auto generation = i.scroll_generation;
    // The content shrinks to 110, so the limit drops to 10 and the stored outer offset of 20 is
    // pulled back to it. That correction counts as a change and raises the generation once.
    EXPECT_TRUE(frame(i, [](ui::FrameScene& f) { return scroller(f, 100, 110, 80); }));
    EXPECT_EQ(i.scroll_state(AREA).offset, (Point{0, 10}));
    EXPECT_EQ(i.scroll_generation, generation + 1);
}

TEST(InteractionScroll, PlainWheelScrollsAHorizontalOnlyAreaSideways) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) { return scroller(f, 300, 100, 50); });
    // (90, 90) is outside the inner 50 x 50 box, so the wheel acts on the outer area, whose
    // content of 300 x 100 leaves room only sideways.
    i.dispatch_input(in::PointerMoved{90, 90});
    i.dispatch_input(in::Wheel{0, 30});
    EXPECT_EQ(i.scroll_state(AREA).offset, (Point{30, 0}));
    // From 30, a turn of -100 stops at 0 and still redraws, as the offset moved. The same turn
    // again changes nothing, so no redraw is asked for.
    EXPECT_FALSE(i.dispatch_input(in::Wheel{0, -100}).redraw == false);
    EXPECT_FALSE(i.dispatch_input(in::Wheel{0, -100}).redraw);
}

TEST(InteractionScroll, ThumbKeepsItsHoldOrCentresOnThePointer) {
    Interaction i;
    frame(i, [](ui::FrameScene& f) { return scroller(f, 100, 200, 50); });
    // Travel 80 for a maximum of 100: the thumb spans 0..20 at offset 0.
    i.dispatch_input(in::PointerMoved{105, 5});
    i.dispatch_input(in::PointerPressed{});
    EXPECT_EQ(i.thumb_grab, 5);
    EXPECT_EQ(i.scroll_state(AREA).offset.y, 0);
    i.dispatch_input(in::PointerMoved{105, 45});
    // The hold of 5 is kept, so the thumb's top goes to 45 - 5 = 40, and 40 / 80 of the maximum of
    // 100 gives 50. Far below the track the offset stops at 100.
    EXPECT_EQ(i.scroll_state(AREA).offset.y, 50);
    i.dispatch_input(in::PointerMoved{105, 500});
    EXPECT_EQ(i.scroll_state(AREA).offset.y, 100);
    EXPECT_TRUE(i.dispatch_input(in::PointerReleased{}).messages.empty());
    frame(i, [](ui::FrameScene& f) { return scroller(f, 100, 200, 50); });
    i.dispatch_input(in::PointerMoved{105, 30});  // outside the thumb, which sits at 80..100
    i.dispatch_input(in::PointerPressed{});
    // A press outside the thumb takes half its length of 20 as the hold. The top lands at 30 - 10
    // = 20, and 20 / 80 x 100 gives 25.
    EXPECT_EQ(i.thumb_grab, 10);
    EXPECT_EQ(i.scroll_state(AREA).offset.y, 25);
}

TEST(InteractionScroll, ScrollIntoViewMovesOnlyTheInnerAreaAndAlignsTallNodesByTheirTop) {
    const ui::ScrollbarTrack still{0, 0, 100, false};
    // A thumb as long as its track has no travel, so the offset must come out as 0 rather than
    // from a division by zero.
    EXPECT_EQ(still.offset_at(50, 0, 100, 100), 0);
    Interaction i;
    auto build = [](ui::FrameScene& f) {
        const Point o = f.interaction().scroll_state(AREA).offset;
        NodeId tall = box(f, 0, 200, 50, 150);
        NodeId small = box(f, 0, 30, 50, 10);
        NodeId content = box(f, 0, -o.y, 100, 600, {tall, small});
        NodeId area = box(f, 0, 0, 100, 100, {content});
        Interactive a;
        a.scroll_content = content;
        f.add_interactive(AREA, area, std::move(a));
        f.add_interactive(A, tall, {});
        f.add_interactive(B, small, {});
        return std::vector{area};
    };
    frame(i, build);
    // B spans y 30 to 40, inside the visible 0 to 100 even with the margin of 10, so nothing
    // moves.
    EXPECT_FALSE(i.scroll_into_view(B, 10));
    EXPECT_TRUE(i.scroll_into_view(A, 10));
    // A is 150 high and can't fit into 100, so its top at 200 is brought to the margin: 200 - 10 =
    // 190, well within the limit of 600 - 100 = 500.
    EXPECT_EQ(i.scroll_state(AREA).offset.y, 190);
}

}  // namespace
}  // namespace tessaline
