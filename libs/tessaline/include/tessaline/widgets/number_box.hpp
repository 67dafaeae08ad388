#pragma once
// The number box: a text field for a number between a minimum and a
// maximum, with buttons and the Up and Down keys that step it. The typed
// text lives with the application (a TextFieldState); the box reads the
// value from it, and every change it reports — a step, Enter, or leaving
// the field — is the new number, or none when the field holds no number.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tessaline/interact/frame.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"

namespace tessaline::widgets {

struct NumberBoxOptions {
    const text_field::TextFieldState* state = nullptr;
    double minimum = 0;
    double maximum = 100;
    double step = 1;
    std::string placeholder;
    bool disabled = false;
    // Of the text part, in units.
    float width = 64;
};

using NumberMessage = std::function<ui::Message(std::optional<double>)>;

// A decimal number with an optional sign, blanks around it allowed; none
// for anything else, including an empty text, infinities and NaN.
std::optional<double> parse_number(std::string_view text);
// What the field commits: the parsed number clamped to the range.
std::optional<double> committed_number(std::string_view text, double minimum, double maximum);
// One step up (direction > 0) or down from the value, clamped to the range;
// an empty field steps to the minimum.
double stepped_number(std::optional<double> value, const NumberBoxOptions& options, int direction);
// The shortest text that reads back as the same number ("5", "2.5", "-0.25").
std::string number_text(double value);

// Up and Down step when the step stays inside the range.
ui::Handler<const ui::KeyInput&> number_box_keys(const NumberBoxOptions& options, NumberMessage change);

Result<NodeId> number_box(ui::FrameScene& f, const NumberBoxOptions& options, const UiMetrics& m,
                          std::string_view key, NumberMessage change, text_field::EditWrapper edit);

}  // namespace tessaline::widgets
