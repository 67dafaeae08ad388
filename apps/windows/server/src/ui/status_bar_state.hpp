#pragma once
// The status bar as the UI thread draws it, and what a click on it or a
// drag of it reports back.

#include "veltrana-platform/config/values.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::server::ui {

struct StatusBarState {
    // The scheme in force; none when the window shows no scheme.
    std::optional<std::string> scheme_label;
    std::vector<std::string> scheme_labels;
    bool english = false;
    bool vietnamese = false;
    // The full-width switch of the current mode.
    bool full_width = false;
    bool traditional = false;
    // Physical screen pixels; none lets the window place itself.
    std::optional<std::pair<std::int32_t, std::int32_t>> position;
    // Percent, 60..150.
    std::uint8_t size = 100;
    // The appearance setting: light, dark, or the desktop's.
    platform::config::Appearance appearance = platform::config::Appearance::System;
    friend bool operator==(const StatusBarState&, const StatusBarState&) = default;
};

// What a click on the status bar asks for, or where it was dragged to.
struct StatusBarAction {
    enum class Kind : std::uint32_t { ToggleMode = 0, TogglePunctuation = 1, OpenSymbolPanel = 2, Moved = 3 };

    Kind kind = Kind::ToggleMode;
    // Moved only: the window's new position in physical screen pixels.
    std::int32_t x = 0;
    std::int32_t y = 0;

    static const StatusBarAction ToggleMode;
    static const StatusBarAction TogglePunctuation;
    static const StatusBarAction OpenSymbolPanel;
    static constexpr StatusBarAction moved(std::int32_t x, std::int32_t y) { return {Kind::Moved, x, y}; }

    friend bool operator==(const StatusBarAction&, const StatusBarAction&) = default;
};

inline constexpr StatusBarAction StatusBarAction::ToggleMode{StatusBarAction::Kind::ToggleMode, 0, 0};
inline constexpr StatusBarAction StatusBarAction::TogglePunctuation{StatusBarAction::Kind::TogglePunctuation, 0, 0};
inline constexpr StatusBarAction StatusBarAction::OpenSymbolPanel{StatusBarAction::Kind::OpenSymbolPanel, 0, 0};

}  // namespace veltrana::server::ui
