/*
 * Converts between scroll offsets and thumb positions on a scroll bar track, and provides chained
 * setters that store handlers on a widget's interactive description. The two conversions share the
 * same travel length and so undo each other within the scroll range.
 */
#include "tessaline/interact/interactive.hpp"

#include <algorithm>

namespace tessaline::ui {

float ScrollbarTrack::travel(float track_length) const {
    return std::max(track_length - 2 * padding - thumb_length, 0.0f);
}

// With track 100, padding 2 and thumb 20 the travel is 76, so offset 50 of 200 puts the thumb at 2
// + 76 * 0.25 = 21.
float ScrollbarTrack::thumb_start(float offset, float max_offset, float track_length) const {
    const float ratio = max_offset > 0 ? std::clamp(offset / max_offset, 0.0f, 1.0f) : 0.0f;
    return padding + travel(track_length) * ratio;
}

// `grab` is the distance from the thumb's start to the pointer. On the same track, position 31
// with grab 10 gives (31 - 10 - 2) / 76 = 0.25, hence offset 50 of 200.
float ScrollbarTrack::offset_at(float position, float grab, float max_offset, float track_length) const {
    const float t = travel(track_length);
    if (!(t > 0)) return 0;
    const float r = (position - grab - padding) / t;
    // NaN is replaced first, because std::clamp would pass it through.
    return max_offset * std::clamp(r == r ? r : 0.0f, 0.0f, 1.0f);
}

Interactive Interactive::on_key(Handler<const KeyInput&> h) && {
    key_handler = std::move(h);
    return std::move(*this);
}

// Text input implies focusability, as text goes to the focused widget. A cursor chosen earlier in
// the chain is kept.
Interactive Interactive::on_text(Handler<const TextInput&> h) && {
    text_handler = std::move(h);
    focusable = true;
    if (!cursor) cursor = CursorKind::IBeam;
    return std::move(*this);
}

Interactive Interactive::on_drag(Handler<float> h) && {
    drag_handler = std::move(h);
    return std::move(*this);
}

Interactive Interactive::on_context_press(Handler<float, float> h) && {
    context_handler = std::move(h);
    return std::move(*this);
}

}  // namespace tessaline::ui
