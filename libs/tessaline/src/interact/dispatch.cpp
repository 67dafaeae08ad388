// Input events applied to the interaction: hover, press and click, focus
// and its ring, and the handlers widgets registered.

#include <algorithm>

#include "tessaline/interact/interaction.hpp"
#include "veltrana-base/overloaded.hpp"

namespace tessaline::ui {

namespace {
using veltrana::base::Overloaded;
}  // namespace

// Reports the pointer's place across the pressed element as a fraction of its width: pointer 150
// on an element at 100, 200 wide, gives 0.25. It runs on the press and on each later move, and a
// pointer beyond either side gives 0 or 1.
void Interaction::slide_step(DispatchResult& out) {
    if (!pressed || !pointer) return;
    // The pressed element is remembered by key, so its entry may have gone since the press.
    const KeyedNode* e = find_entry(*pressed);
    if (!e || !e->interactive.drag_handler || e->interactive.disabled) return;
    const float w = e->rect.width;
    float f = w > 0 ? (pointer->x - e->rect.x) / w : 0.0f;
    // f == f fails for NaN alone, which std::clamp would let through.
    f = f == f ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    if (auto m = e->interactive.drag_handler(f)) {
        out.messages.push_back(std::move(*m));
        out.redraw = true;
    }
}

// Queues the old element's blur message before the focus changes. Moving to the element that
// already has focus sends nothing, and an empty target clears the focus.
void Interaction::move_focus(std::optional<WidgetKey> to, DispatchResult& out) {
    if (focused == to) return;
    if (focused) {
        if (const KeyedNode* old = find_entry(*focused); old && old->interactive.blur)
            out.messages.push_back(*old->interactive.blur);
    }
    focused = to;
}

void Interaction::press(DispatchResult& out) {
    // A press taken by a scroll thumb ends here and leaves the focus and the pressed element as
    // they were.
    if (press_thumb()) {
        out.redraw = true;
        return;
    }
    const std::vector<std::size_t> path = hover_positions();
    pressed.reset();
    for (std::size_t p : path) {
        const KeyedNode& e = entries[p];
        // The first element on the path with a click or drag handler decides. If it is disabled
        // the search still stops, so the press does not reach an element later in the path.
        if (!e.interactive.click && !e.interactive.drag_handler) continue;
        if (!e.interactive.disabled) pressed = e.key;
        break;
    }
    // Focus is searched for separately, so the focused element may differ from the pressed one.
    // Here disabled elements are passed over, and finding none clears the focus.
    std::optional<WidgetKey> focus_to;
    for (std::size_t p : path) {
        const KeyedNode& e = entries[p];
        if (e.interactive.focusable && !e.interactive.disabled) {
            focus_to = e.key;
            break;
        }
    }
    // Must be worked out before move_focus overwrites the focused key.
    const bool focus_changed = focus_to != focused;
    move_focus(focus_to, out);
    slide_step(out);
    // focus_visible is read before it is reset, so a ring that was showing causes the redraw that
    // removes it.
    out.redraw = out.redraw || focus_changed || pressed.has_value() || focus_visible;
    focus_visible = false;
}

void Interaction::traverse(bool backwards, DispatchResult& out) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].interactive.focusable && !entries[i].interactive.disabled) order.push_back(i);
    if (order.empty()) return;
    // Stays empty when nothing has focus or the focused element is no longer among the stops; the
    // walk then starts at the first stop, or at the last when going backwards.
    std::optional<std::size_t> place;
    if (focused) {
        if (auto found = index.find(*focused); found != index.end()) {
            auto it = std::find(order.begin(), order.end(), found->second);
            if (it != order.end()) place = static_cast<std::size_t>(it - order.begin());
        }
    }
    std::size_t next;
    // The walk wraps: with three stops, forwards from 2 leads to 0 and backwards from 0 leads to
    // 2.
    if (!place) next = backwards ? order.size() - 1 : 0;
    else if (backwards) next = *place == 0 ? order.size() - 1 : *place - 1;
    else next = *place + 1 == order.size() ? 0 : *place + 1;
    const WidgetKey chosen = entries[order[next]].key;
    const bool same = focused == chosen;
    move_focus(chosen, out);
    const bool scrolled = scroll_into_view(chosen, 0);
    const bool was_visible = focus_visible;
    focus_visible = true;
    // With a single stop, Tab can choose the element that already has focus. If nothing scrolled
    // and the ring was already showing, no redraw is asked for.
    out.redraw = out.redraw || !(same && !scrolled && was_visible);
}

// Plain Tab and Shift+Tab move the focus and reach no handler. Other keys are offered to the
// candidates in turn until one returns a message; an empty answer passes the key on.
void Interaction::key(const KeyInput& k, DispatchResult& out) {
    if (k.key.code == Key::Tab && !k.ctrl && !k.alt) {
        traverse(k.shift, out);
        return;
    }
    std::vector<std::size_t> candidates;
    const KeyedNode* focus_entry = focused ? find_entry(*focused) : nullptr;
    if (focus_entry) {
        candidates = ancestors(index.at(*focused));
    } else {
        // Without a focused entry the key goes to the entries that have no parent, from last to
        // first.
        for (std::size_t i = entries.size(); i-- > 0;)
            if (!entries[i].parent) candidates.push_back(i);
    }
    for (std::size_t p : candidates) {
        const KeyedNode& e = entries[p];
        if (e.interactive.disabled || !e.interactive.key_handler) continue;
        if (auto m = e.interactive.key_handler(k)) {
            out.messages.push_back(std::move(*m));
            return;
        }
    }
    // Enter and Space click the focused element if no handler took the key.
    if ((k.key.code == Key::Enter || k.key.code == Key::Space) && focus_entry && focus_entry->interactive.click &&
        !focus_entry->interactive.disabled)
        out.messages.push_back(*focus_entry->interactive.click);
}

DispatchResult Interaction::dispatch_input(const InputEvent& event) {
    DispatchResult out;
    std::visit(Overloaded{
                   [&](const input::PointerMoved& m) {
                       pointer = Point{m.x, m.y};
                       // Hover and drag are computed apart because both calls change state; joined
                       // directly with ||, a hover change would skip the drag. slide_step comes
                       // last, as it may set the redraw flag that is assigned here.
                       const bool hover = update_hover();
                       const bool drag = drag_thumb();
                       out.redraw = hover || drag;
                       slide_step(out);
                   },
                   [&](const input::PointerLeft&) {
                       pointer.reset();
                       const bool hover = update_hover();
                       const bool drag = drag_thumb();
                       out.redraw = hover || drag;
                       slide_step(out);
                   },
                   [&](const input::PointerPressed&) { press(out); },
                   [&](const input::PointerReleased&) {
                       // The press is cleared before the checks, so releasing away from the
                       // element ends it without a click but still redraws.
                       const std::optional<WidgetKey> released = pressed;
                       pressed.reset();
                       if (!released) return;
                       out.redraw = true;
                       if (!is_hovered(*released)) return;
                       const KeyedNode* e = find_entry(*released);
                       if (e && e->interactive.click && !e->interactive.disabled)
                           out.messages.push_back(*e->interactive.click);
                   },
                   [&](const input::SecondaryPressed&) {
                       if (!pointer) return;
                       for (std::size_t p : hover_positions()) {
                           const KeyedNode& e = entries[p];
                           if (e.interactive.disabled || !e.interactive.context_handler) continue;
                           if (auto m = e.interactive.context_handler(pointer->x, pointer->y))
                               out.messages.push_back(std::move(*m));
                           // The first enabled element with a context handler ends the search,
                           // even if it returned no message.
                           return;
                       }
                   },
                   [&](const input::KeyPressed& k) { key(k.input, out); },
                   [&](const input::Text& t) {
                       if (!focused) return;
                       const KeyedNode* e = find_entry(*focused);
                       if (!e || !e->interactive.text_handler || e->interactive.disabled) return;
                       if (auto m = e->interactive.text_handler(t.input)) out.messages.push_back(std::move(*m));
                   },
                   [&](const input::Wheel& w) { out.redraw = scroll_wheel(w.dx, w.dy); },
               },
               event);
    return out;
}

}  // namespace tessaline::ui
