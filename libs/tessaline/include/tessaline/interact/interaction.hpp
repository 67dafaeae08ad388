#pragma once
// The per-window input state that outlives a frame, addressed by widget
// keys: what the pointer is over, what is pressed and focused, how far each
// scroll area is scrolled. Each newly laid-out frame is reconciled with it
// (register_frame) and input events are applied to it (dispatch_input).

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tessaline/error.hpp"
#include "tessaline/geometry.hpp"
#include "tessaline/interact/frame.hpp"
#include "tessaline/interact/interactive.hpp"
#include "tessaline/scene/scene.hpp"

namespace tessaline::ui {

// One registered node of the current frame.
struct KeyedNode {
    Interactive interactive;
    // Position in the entry list of the nearest registered ancestor.
    std::optional<std::size_t> parent;
    NodeId node;
    // Window pixels, origin at the frame's root.
    Rect rect;
    // What the ancestors that clip their children leave visible.
    std::optional<Rect> clip;
    WidgetKey key = 0;
};

struct ScrollArea {
    Size viewport;
    Size content;
    Point max_offset() const;
};

struct ScrollState {
    Point offset;
    std::optional<ScrollArea> area;
};

class Interaction {
public:
    std::optional<WidgetKey> pressed;
    std::optional<WidgetKey> focused;
    // Written by the host before every build: the node to draw highlighted.
    std::optional<WidgetKey> highlight;
    std::vector<KeyedNode> entries;
    // Innermost first.
    std::vector<WidgetKey> hover_path;
    std::unordered_map<WidgetKey, std::size_t> index;
    // Never removed: an area that comes back finds its offset, clamped.
    std::unordered_map<WidgetKey, Point> scroll_offsets;
    std::unordered_map<WidgetKey, ScrollArea> scroll_areas;
    std::uint64_t scroll_generation = 0;
    std::optional<Point> pointer;
    float thumb_grab = 0;
    bool focus_visible = false;
    bool caret_hidden = false;

    // Rebuilds the entries from a laid-out frame; true when focus, press,
    // a clamped offset or the hover path changed.
    Result<bool> register_frame(const Scene& scene, NodeId root, std::vector<Registered> registrations);
    const KeyedNode* find_entry(WidgetKey key) const;
    bool update_hover();
    CursorKind cursor_kind() const;
    // The focused text input's rectangle, where the input method's window goes.
    std::optional<Rect> text_input_rect() const;
    // Whether the focused text input wants the system input method off.
    bool text_input_declines_ime() const;
    ScrollState scroll_state(WidgetKey key) const;
    bool is_hovered(WidgetKey key) const;

    DispatchResult dispatch_input(const InputEvent& event);

    // Scrolling (scroll.cpp).
    bool scroll_wheel(float dx, float dy);
    struct TrackGeometry {
        float position = 0, length = 0, max_offset = 0;
    };
    std::optional<TrackGeometry> track_geometry(WidgetKey area, bool horizontal) const;
    bool press_thumb();
    bool drag_thumb();
    bool scroll_into_view(WidgetKey key, float margin);

    // Entry positions from `from` up through the parent links, innermost first.
    std::vector<std::size_t> ancestors(std::size_t from, std::size_t skip = 0) const;
    // The hover path as entry positions, innermost first.
    std::vector<std::size_t> hover_positions() const;

private:
    bool store_offset(WidgetKey key, Point offset);
    void slide_step(DispatchResult& out);
    void press(DispatchResult& out);
    void key(const KeyInput& k, DispatchResult& out);
    void traverse(bool backwards, DispatchResult& out);
    void move_focus(std::optional<WidgetKey> to, DispatchResult& out);
};

}  // namespace tessaline::ui
