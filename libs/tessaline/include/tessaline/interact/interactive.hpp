#pragma once
// What a widget declares for one of its nodes in a frame: the messages of a
// click and of losing the focus, the handlers that turn input into at most
// one message, and the flags hit testing and focus read.

#include <functional>
#include <optional>

#include "tessaline/interact/input.hpp"
#include "tessaline/interact/key.hpp"
#include "tessaline/layout/tree.hpp"

namespace tessaline::ui {

template <class... In>
using Handler = std::function<std::optional<Message>(In...)>;

// A scroll bar's track: which area it scrolls and how its thumb travels.
struct ScrollbarTrack {
    WidgetKey area = 0;
    float padding = 0;
    float thumb_length = 0;
    bool horizontal = false;

    float travel(float track_length) const;
    float thumb_start(float offset, float max_offset, float track_length) const;
    float offset_at(float position, float grab, float max_offset, float track_length) const;
};

struct Interactive {
    // Present for a scroll area: its content node.
    std::optional<layout::NodeId> scroll_content;
    std::optional<Message> click;
    std::optional<Message> blur;
    std::optional<ScrollbarTrack> scrollbar;
    Handler<float, float> context_handler;
    Handler<const KeyInput&> key_handler;
    Handler<const TextInput&> text_handler;
    Handler<float> drag_handler;
    bool focusable = false;
    bool autofocus = false;
    // Hit and hovered, but never pressed, focused or given input.
    bool disabled = false;
    // A secret text input: the system input method stays off while it has the focus.
    bool secret = false;
    std::optional<CursorKind> cursor;

    // The last handler attached to a slot wins.
    Interactive on_key(Handler<const KeyInput&> h) &&;
    // Also makes the node focusable and, without a cursor, gives it the I-beam.
    Interactive on_text(Handler<const TextInput&> h) &&;
    Interactive on_drag(Handler<float> h) &&;
    Interactive on_context_press(Handler<float, float> h) &&;
};

}  // namespace tessaline::ui
