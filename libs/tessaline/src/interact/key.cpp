/*
 * Derives widget keys by hashing a parent key followed by name and number parts, so the same path
 * gives the same key in every frame. The builder appends the parts to a byte string in call order,
 * and the derive and child helpers are fixed recipes over it. Changing the byte layout changes
 * every derived key.
 */
#include "tessaline/interact/key.hpp"

#include <cstdio>

#include "veltrana-base/hash/siphash.hpp"

namespace tessaline::ui::key {
namespace {

// Writes eight bytes, lowest first, whatever the host's byte order.
void put_u64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

Builder::Builder(WidgetKey parent) { put_u64(bytes_, parent); }

Builder& Builder::text(std::string_view part) {
    bytes_.append(part);
    // The byte 0xFF never occurs in UTF-8, so it marks where a part ends: "ab", "c" and "a", "bc"
    // give different bytes.
    bytes_.push_back(static_cast<char>(0xFF));
    return *this;
}

Builder& Builder::number(std::uint64_t part) {
    put_u64(bytes_, part);
    return *this;
}

WidgetKey Builder::finish() const { return veltrana::base::hash::siphash<1, 3>(0, 0, bytes_); }

WidgetKey derive(WidgetKey parent, std::string_view name) { return Builder(parent).text(name).finish(); }
WidgetKey derive(WidgetKey parent, std::string_view name, std::string_view detail) {
    return Builder(parent).text(name).text(detail).finish();
}
WidgetKey derive_indexed(WidgetKey parent, std::string_view name, std::uint64_t index) {
    return Builder(parent).text(name).number(index).finish();
}
WidgetKey child_at(WidgetKey parent, std::uint64_t index) { return Builder(parent).number(index).finish(); }
WidgetKey child_at(WidgetKey parent, std::uint64_t a, std::uint64_t b) {
    return Builder(parent).number(a).number(b).finish();
}
WidgetKey child_at(WidgetKey parent, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return Builder(parent).number(a).number(b).number(c).finish();
}

std::string transition_id(WidgetKey key) {
    // "ui:", 16 hex digits and the terminator need 20 bytes. Zero padding keeps the length fixed:
    // key 255 gives ui:00000000000000ff.
    char buf[24];
    std::snprintf(buf, sizeof buf, "ui:%016llx", static_cast<unsigned long long>(key));
    return buf;
}

}  // namespace tessaline::ui::key
