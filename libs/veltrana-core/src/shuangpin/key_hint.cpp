/*
 * Describes what each key of a keyboard row stands for in a shuangpin layout, and what pressing it
 * after a pending first key would produce. KeyHintItems walks the row lazily, one hint per next()
 * call, and key_hint_row() drains it into a vector. Characters that are not layout keys are
 * skipped, so there may be fewer hints than characters.
 */
#include "veltrana-core/shuangpin/key_hint.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::shuangpin {

namespace {

// Spellings keep ü as "v"; people read it as ü.
std::string display_umlaut(std::string_view spelling) {
    std::string out;
    // ü takes two bytes in UTF-8 where v takes one, hence the spare byte.
    out.reserve(spelling.size() + 1);
    for (char c : spelling) {
        if (c == 'v') {
            out += "ü";
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> display_finals(const Layout& layout, char32_t key) {
    std::vector<std::string> out;
    auto entry = std::find_if(layout.finals.begin(), layout.finals.end(), [&](const auto& e) { return e.first == key; });
    if (entry == layout.finals.end()) return out;
    out.reserve(entry->second.size());
    for (const std::string& spelling : entry->second) out.push_back(display_umlaut(spelling));
    return out;
}

KeyHintNext next_of(const Layout& layout, std::optional<char32_t> pending, char32_t key) {
    if (!pending) return {};
    // Decoding is tried before the same-key test, so a doubled key that spells a syllable, such as
    // aa for a, is reported as that syllable.
    if (auto syllable = layout.decode_pair(*pending, key)) return {KeyHintNext::Kind::Syllable, std::move(*syllable)};
    return {*pending == key ? KeyHintNext::Kind::SameKey : KeyHintNext::Kind::NoSyllable, {}};
}

}  // namespace

KeyHintItems::KeyHintItems(std::string_view row, const Layout& layout, std::optional<char32_t> pending)
    : row_(row), layout_(layout), pending_(pending) {}

std::optional<ShuangpinKeyHint> KeyHintItems::next() {
    while (at_ < row_.size()) {
        const base::text::Decoded d = base::text::decode_utf8(row_, at_);
        // At least one byte is consumed, so a zero-length decode cannot stall the loop.
        at_ += std::max<std::size_t>(d.length, 1);
        const char32_t key = d.scalar;
        if (!layout_.is_layout_key(key)) continue;
        ShuangpinKeyHint hint;
        hint.finals = display_finals(layout_, key);
        // Only initials of two or more letters are shown; for b the initial is the key's own
        // letter.
        if (auto initial = layout_.initial_for_key(key); initial && initial->size() >= 2) hint.initial = std::move(initial);
        hint.next = next_of(layout_, pending_, key);
        hint.key = key;
        return hint;
    }
    return std::nullopt;
}

KeyHintItems key_hint_items(std::string_view row, const Layout& layout, std::optional<char32_t> pending) {
    return KeyHintItems(row, layout, pending);
}

std::vector<ShuangpinKeyHint> key_hint_row(std::string_view row, const Layout& layout,
                                           std::optional<char32_t> pending) {
    std::vector<ShuangpinKeyHint> out;
    KeyHintItems items(row, layout, pending);
    while (auto hint = items.next()) out.push_back(std::move(*hint));
    return out;
}

}  // namespace veltrana::core::shuangpin
