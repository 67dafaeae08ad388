#pragma once
// The controls of the settings pages: the text button, the check box, the
// menu button that opens a choice menu, the slider with its key and drag
// handlers, the key-capture handler of the shortcut recorder, and the rows
// that bind a switch, a slider or a segmented choice to one configuration
// key. A control never changes state itself: it carries the message the
// page prepared, and the next frame shows the result.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-settings-ui/parts/rows.hpp"

namespace veltrana::settings_ui::parts::controls {

struct ButtonSpec {
    std::string label;
    bool primary = false;
    bool disabled = false;
};
// `key` is the element key, already derived (see ui::key).
Result<NodeId> button(ui::FrameScene& f, const Look& look, const ButtonSpec& spec, ui::WidgetKey key,
                      ui::Message message);

struct CheckboxSpec {
    std::string label;
    bool checked = false;
    bool disabled = false;
};
Result<NodeId> checkbox(ui::FrameScene& f, const Look& look, const CheckboxSpec& spec, ui::WidgetKey key,
                        ui::Message message);

struct MenuButtonSpec {
    std::optional<float> min_width;  // units
    std::optional<float> max_width;  // units
    std::string label;
    std::vector<std::string> choices;
    bool disabled = false;
};
Result<NodeId> menu_button(ui::FrameScene& f, const Look& look, const MenuButtonSpec& spec, std::string_view id,
                           ui::Message message);

// One message per option value, in order.
template <class T, class Make>
std::vector<ui::Message> option_chips(const std::vector<T>& values, Make&& make) {
    std::vector<ui::Message> out;
    out.reserve(values.size());
    for (const T& v : values) out.push_back(make(v));
    return out;
}

// The message a bound control sends for a new whole-number value.
using WholeMessage = std::function<ui::Message(std::int64_t)>;

struct SliderSpec {
    std::string value_text;  // empty: no value box
    float value = 0;
    float min = 0;
    float max = 0;
    float step = 1;
    bool disabled = false;
};
// clamp(min + round((v - min) / step) x step, min, max).
float snap(const SliderSpec& spec, float v);
// (value - min) / (max - min) within 0..1; 0 when max <= min.
float fraction(const SliderSpec& spec);
// round(v) half away from zero; not a number gives 0.
std::int64_t whole(float v);
// Arrows step, Home and End jump; nothing when the snapped value stays.
std::optional<ui::Message> slider_key(const SliderSpec& spec, const ui::KeyInput& key, const WholeMessage& make);
// The pointer at `x` (0..1) along the slider.
std::optional<ui::Message> slider_drag(const SliderSpec& spec, float x, const WholeMessage& make);
Result<NodeId> slider(ui::FrameScene& f, const Look& look, const SliderSpec& spec, std::string_view id,
                      WholeMessage make);

// While a shortcut recorder has the keyboard: Escape gives `stop`, every
// other key event the capture message built from it.
ui::Handler<const ui::KeyInput&> key_capture(ui::Message stop, std::function<ui::Message(const ui::KeyInput&)> capture);

// A row whose control is a switch; toggling sends `toggle` (the page writes
// the opposite of `checked`). The switch is keyed by "section.key".
Result<NodeId> switch_row(ui::FrameScene& f, const Look& look, std::string title, std::optional<std::string> info,
                          std::string_view config_key, bool checked, bool disabled, ui::Message toggle);
// "85%": a fraction as a whole percentage.
std::string percent_text(float fraction);
// A row whose control is a percentage slider in steps of 5 between min and max.
Result<NodeId> slider_row(ui::FrameScene& f, const Look& look, std::string title, std::string_view id, float value,
                          float min, float max, bool disabled, WholeMessage make);
// A segmented choice: the chip of the first option equal to `current`
// (the first chip when none is) shows selected.
template <class T>
struct Choices {
    std::vector<T> options;
    T current;
    std::function<std::string(const T&)> label;
    std::function<ui::Message(const T&)> message;
};
Result<NodeId> segments(ui::FrameScene& f, const Look& look, std::string_view id, std::vector<std::string> labels,
                        std::size_t current, std::vector<ui::Message> messages, bool disabled = false);
template <class T>
Result<NodeId> choice_segments(ui::FrameScene& f, const Look& look, std::string_view id, const Choices<T>& c) {
    std::vector<std::string> labels;
    std::size_t current = 0;
    bool found = false;
    for (std::size_t i = 0; i < c.options.size(); ++i) {
        labels.push_back(c.label(c.options[i]));
        if (!found && c.options[i] == c.current) {
            current = i;
            found = true;
        }
    }
    return segments(f, look, id, std::move(labels), current, option_chips(c.options, c.message));
}

}  // namespace veltrana::settings_ui::parts::controls
