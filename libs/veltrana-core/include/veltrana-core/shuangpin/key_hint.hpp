#pragma once
// The on-screen key hint of shuangpin: for each key of a keyboard row, the
// finals and the multi-letter initial the active layout gives it, and what it
// would spell after a key still waiting for its second half.

#include "veltrana-core/shuangpin/layout.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shuangpin {

// What the key would spell after the pending key.
struct KeyHintNext {
    enum class Kind : std::uint8_t {
        NoPending,   // no key is waiting
        SameKey,     // the key is the pending one and the two spell nothing
        Syllable,    // the two keys spell `syllable`
        NoSyllable,  // the two keys spell nothing
    };
    Kind kind = Kind::NoPending;
    std::string syllable;  // Syllable only

    friend bool operator==(const KeyHintNext&, const KeyHintNext&) = default;
};

struct ShuangpinKeyHint {
    // The key's finals in display form ("v" shown as "ü"); empty when the
    // layout gives it none.
    std::vector<std::string> finals;
    // Only an initial of two or more letters (zh, ch, sh): a one-letter
    // initial is the key itself.
    std::optional<std::string> initial;
    KeyHintNext next;
    char32_t key = 0;

    friend bool operator==(const ShuangpinKeyHint&, const ShuangpinKeyHint&) = default;
};

// The hints of one row, one per character of it that the layout uses as a
// key, drawn out one at a time.
class KeyHintItems {
public:
    // `row` and `layout` are borrowed for the life of the sequence.
    KeyHintItems(std::string_view row, const Layout& layout, std::optional<char32_t> pending);
    // The next key's hint; none past the end of the row.
    std::optional<ShuangpinKeyHint> next();

private:
    std::string_view row_;
    std::size_t at_ = 0;
    const Layout& layout_;
    std::optional<char32_t> pending_;
};

KeyHintItems key_hint_items(std::string_view row, const Layout& layout, std::optional<char32_t> pending);

// All hints of the row, in row order.
std::vector<ShuangpinKeyHint> key_hint_row(std::string_view row, const Layout& layout,
                                           std::optional<char32_t> pending);

// The three rows of the hint, in this order.
inline constexpr std::string_view key_hint_rows[] = {"qwertyuiop", "asdfghjkl;", "zxcvbnm"};

}  // namespace veltrana::core::shuangpin
