/*
 * Combines a text field, step buttons and arrow keys into one numeric input. The typed text in the
 * state is the source of truth: each frame parses it, then prepares the messages for commit, step
 * down and step up in advance. Each route passes its result through the same clamping before it
 * reaches the change callback, which gets an empty value when the text is not a number.
 */
#include "tessaline/widgets/number_box.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessaline::widgets {
using veltrana::base::err;
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// std::clamp is undefined when the low bound exceeds the high one, so reversed bounds are put in
// order first: 15 with bounds 10 and 0 gives 10.
double clamp_to(double v, double lo, double hi) { return std::clamp(v, std::min(lo, hi), std::max(lo, hi)); }

std::optional<double> value_of(const NumberBoxOptions& o) {
    return o.state ? parse_number(o.state->text) : std::nullopt;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        // The sign is taken off by hand because from_chars does not accept a leading plus. A
        // second sign, as in "--5", then fails the character test below.
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits with at most one point: from_chars alone would also take
    // "inf", "nan" and exponents.
    std::size_t digits = 0, points = 0;
    for (char c : text) {
        if (digit(c)) ++digits;
        else if (c == '.') ++points;
        else return std::nullopt;
    }
    // Rejects a lone point and "1.2.3", while ".5" and "5." pass. The length is counted after
    // blanks and sign are gone.
    if (digits == 0 || points > 1 || text.size() > 64) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::optional<double> committed_number(std::string_view text, double minimum, double maximum) {
    const std::optional<double> v = parse_number(text);
    if (!v) return std::nullopt;
    return clamp_to(*v, minimum, maximum);
}

double stepped_number(std::optional<double> value, const NumberBoxOptions& o, int direction) {
    // With no usable number, either direction starts at the minimum.
    if (!value) return clamp_to(o.minimum, o.minimum, o.maximum);
    // A zero, negative or non-finite step falls back to 1, so a step still moves in the direction
    // asked for. From 9.5 with maximum 10, stepping up gives 10.5, clamped to 10.
    const double step = std::isfinite(o.step) && o.step > 0 ? o.step : 1;
    return clamp_to(*value + (direction > 0 ? step : -step), o.minimum, o.maximum);
}

std::string number_text(double value) {
    if (value == 0) value = 0;  // no "-0"
    char buffer[64];
    // Writes the shortest digits that identify the double, independent of locale, so 0.1 stays
    // "0.1".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return {};
    return std::string(buffer, end);
}

ui::Handler<const ui::KeyInput&> number_box_keys(const NumberBoxOptions& o, NumberMessage change) {
    const std::optional<double> value = value_of(o);
    std::optional<ui::Message> up, down;
    // At or above the maximum, up stays empty and the key sends nothing. A value of 12 over a
    // maximum of 10 can still step down: 11, clamped to 10.
    if (!value || *value < o.maximum) up = change(stepped_number(value, o, 1));
    if (!value || *value > o.minimum) down = change(stepped_number(value, o, -1));
    return [up = std::move(up), down = std::move(down)](const ui::KeyInput& k) -> std::optional<ui::Message> {
        if (k.ctrl || k.alt) return std::nullopt;
        if (k.key.code == ui::Key::Up) return up;
        if (k.key.code == ui::Key::Down) return down;
        return std::nullopt;
    };
}

Result<NodeId> number_box(ui::FrameScene& f, const NumberBoxOptions& o, const UiMetrics& m, std::string_view key_text,
                          NumberMessage change, text_field::EditWrapper edit) {
    const ui::WidgetKey k = f.key(key_text);
    const std::optional<double> value = value_of(o);
    const std::string_view typed = o.state ? std::string_view(o.state->text) : std::string_view();

    text_field::TextFieldOptions fo;
    fo.state = o.state;
    fo.placeholder = o.placeholder;
    fo.disabled = o.disabled;
    fo.width = o.width;
    // Prepared from the text as it stands this frame: "250" with a maximum of 100 commits 100, and
    // empty text commits an empty value.
    const ui::Message commit = change(committed_number(typed, o.minimum, o.maximum));
    auto field = text_field::text_field(f, fo, m, key_text, std::nullopt,
                                        commit, std::nullopt, std::move(edit));
    if (!field) return field;
    // The field greys itself when disabled; the buttons grey alone.
    auto node = parts::step_row(f, m, k, *field, (!value || *value > o.minimum) && !o.disabled,
                                (!value || *value < o.maximum) && !o.disabled, o.disabled,
                                change(stepped_number(value, o, -1)), change(stepped_number(value, o, 1)));
    if (!node) return node;
    // The keys of the focused field rise to here when the field leaves them.
    ui::Interactive r;
    r.disabled = o.disabled;
    // The field is built from key_text itself, so the surrounding box registers under a derived
    // key. change is moved only here, after its last direct call.
    f.add_interactive(ui::key::derive(k, "box"), *node, std::move(r).on_key(number_box_keys(o, std::move(change))));
    return node;
}

}  // namespace tessaline::widgets
