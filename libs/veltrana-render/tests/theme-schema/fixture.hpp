/*
 * Supplies a complete theme as JSON text and a function that parses it and replaces, adds or
 * removes one key. Each call builds a tree of its own, so a test may go on editing what it gets
 * without affecting another test. Both definitions are inline, so more than one test source can
 * include them.
 */
#pragma once
// A complete theme value (the sections a merged theme always has) and ways
// to change one key of it in a test.

#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/json/content.hpp"

namespace theme_test {

// Tests assert values from this text, such as three variables, one component and a gear_size of
// 15, so an edit here has to be matched there. It has no fonts, no material and no appearance in
// meta, and tests rely on that when they add those keys or expect defaults. References such as
// "@faint" have no entry in variables and the theme still reads, so reading does not look
// references up.
inline constexpr std::string_view full_theme = R"({
  "schema": 1,
  "meta": {"id": "base", "name": "基础", "author": "Veltrana", "license": "MIT"},
  "variables": {
    "surface": {"light": "#ffffff", "dark": "#1e1e1e"},
    "text": {"light": "#1a1a1a", "dark": "#f0f0f0"},
    "accent": "#3366ff"
  },
  "text": {
    "gamma": {"light": 0.85, "dark": 0.75},
    "styles": {
      "candidate": {"size": 16, "line_height": 19},
      "annotation": {"size": 12, "line_height": 15},
      "index": {"size": 11, "line_height": 14}
    }
  },
  "components": {
    "item": {"type": "frame", "children": [{"type": "text", "bind": "text", "font": "candidate", "color": "@text"}]}
  },
  "windows": {
    "vertical": {"type": "frame", "direction": "column", "min_width": 180,
                 "effects": [{"type": "drop-shadow", "y": 6, "blur": 12, "color": "#0000005a"}],
                 "children": [{"type": "repeat", "bind": "candidates", "component": "item"}]},
    "horizontal": {"type": "frame", "children": [{"type": "repeat", "bind": "candidates", "component": "item"}]},
    "strip": {"type": "frame"}
  },
  "status": {
    "font": "candidate", "padding": 8, "radius": 8, "background": "@surface", "separator": "@faint",
    "separator_width": 1, "normal": "@gloss", "emphasized": "@cloud", "gear": "@gloss", "gear_size": 15,
    "effects": [{"type": "drop-shadow", "y": 6, "blur": 12, "color": "#0000005a"}]
  },
  "keyboard": {
    "key_font": {"base": "candidate", "size": 13, "weight": "semibold"},
    "label_font": {"base": "index", "size": 9.5, "line_height": 11},
    "root_font": {"base": "candidate", "size": 13},
    "key_width": 42, "key_height": 50, "root_key_width": 62, "root_key_height": 66, "gap": 4, "padding": 8,
    "radius": 10, "key_radius": 6, "background": "@surface", "key_fill": "@key", "key_text": "@text",
    "label": "@gloss", "initial": "@fresh", "pressed_fill": "@fresh", "pressed_text": "@surface",
    "next_fill": "@accent", "next_text": "@text", "dimmed_text": "@dim",
    "effects": [{"type": "drop-shadow", "y": 6, "blur": 12, "color": "#0000005a"}]
  },
  "panel": {
    "label_font": {"base": "candidate", "size": 13, "line_height": 16},
    "hint_font": {"base": "index", "size": 11, "line_height": 14, "weight": "regular"},
    "item_font": {"base": "candidate", "size": 24, "line_height": 30},
    "wide_item_font": {"base": "candidate", "size": 17, "line_height": 22},
    "padding": 10, "radius": 10, "cell": 46, "cell_gap": 2, "cell_radius": 6, "pill_padding_x": 9,
    "pill_padding_y": 3, "pill_gap": 4, "tab_gap": 14, "underline": 2, "section_gap": 8, "close_size": 18,
    "background": "@surface", "text": "@text", "label": "@gloss", "hint": "@faint", "pill_fill": "@accent",
    "pill_text": "@hl_text", "underline_color": "@accent", "divider": "@key", "highlight": "@accent",
    "close_fill": "@key", "close_icon": "@gloss",
    "effects": [{"type": "drop-shadow", "y": 6, "blur": 12, "color": "#0000005a"}]
  }
})";

// The full theme with `key` of `section` (top level when empty) set to
// `value` (JSON text), or removed when `value` is nullopt.
inline veltrana::base::json::Content theme_with(std::string_view section, std::string_view key,
                                                std::optional<std::string_view> value) {
    namespace json = veltrana::base::json;
    json::Content theme = *json::parse(full_theme);
    json::Content* target = &theme;
    if (!section.empty()) {
        // The section has to exist: when no member matches, target still points at the top level
        // and the edit would land there.
        for (json::Member& m : *theme.mutable_members()) {
            if (m.key == section) target = &m.value;
        }
    }
    // The chosen section must be an object, because the member list is dereferenced without a
    // test.
    auto& members = *target->mutable_members();
    // Erasing first keeps the key from occurring twice. It also means that a replaced key moves to
    // the end of its object, so a test must not count on its old place.
    std::erase_if(members, [&](const json::Member& m) { return m.key == key; });
    // With nullopt the key stays removed; the text "null" adds it back with a JSON null.
    if (value) members.push_back(json::Member{std::string(key), {}, *json::parse(*value)});
    return theme;
}

}  // namespace theme_test
