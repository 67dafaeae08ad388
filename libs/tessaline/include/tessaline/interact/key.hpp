#pragma once
// Widget keys: 64-bit names that a widget forms every frame from its
// parent's key and a local identity, so that state kept between frames
// (hover, press, focus, scroll offsets) finds the same widget again. Keys
// live only in memory and are compared only within one process.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaline::ui {

using WidgetKey = std::uint64_t;

namespace key {

// SipHash-1-3 with a zero key over the parent's 8 little-endian bytes and
// the parts in order: a text part gives its bytes and a 0xFF byte, a number
// its 8 little-endian bytes.
class Builder {
public:
    explicit Builder(WidgetKey parent);
    Builder& text(std::string_view part);
    Builder& number(std::uint64_t part);
    WidgetKey finish() const;

private:
    std::string bytes_;
};

WidgetKey derive(WidgetKey parent, std::string_view name);
WidgetKey derive(WidgetKey parent, std::string_view name, std::string_view detail);
WidgetKey derive_indexed(WidgetKey parent, std::string_view name, std::uint64_t index);
WidgetKey child_at(WidgetKey parent, std::uint64_t index);
WidgetKey child_at(WidgetKey parent, std::uint64_t a, std::uint64_t b);
WidgetKey child_at(WidgetKey parent, std::uint64_t a, std::uint64_t b, std::uint64_t c);

// The transition id of a keyed node: "ui:" and 16 lower-case hex digits.
std::string transition_id(WidgetKey key);

}  // namespace key
}  // namespace tessaline::ui
