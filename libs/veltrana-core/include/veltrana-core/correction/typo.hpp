#pragma once
// Keyboard typing errors: the syllables one slip on a QWERTY keyboard could
// have turned a syllable into, kept for every built-in syllable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::correction {

enum class TypoKind : std::uint8_t {
    Swap = 0,         // two neighbouring letters exchanged
    AdjacentKey = 1,  // a letter replaced by a neighbouring key
    Deletion = 2,     // one letter too many typed
    Insertion = 3,    // a letter left out
};

// What the typo lattice charges for a slip of this kind.
double typo_penalty(TypoKind kind);

struct TypoVariant {
    std::string text;
    TypoKind kind = TypoKind::Swap;

    friend bool operator==(const TypoVariant&, const TypoVariant&) = default;
};

namespace typo {

struct KeyPosition {
    std::uint8_t row = 0;
    std::uint8_t index = 0;

    friend bool operator==(const KeyPosition&, const KeyPosition&) = default;
};

// Rows qwertyuiop, asdfghjkl, zxcvbnm; none for anything else.
std::optional<KeyPosition> key_position(char letter);
bool adjacent_keys(char a, char b);

// The whole syllables one typing slip away from `word`, in order of first
// appearance, each once.
std::vector<TypoVariant> variants(std::string_view word);

// The built-in typo table: a syllable's variants, empty for a text that is
// not one of the 431 syllables. Built on first use.
const std::vector<TypoVariant>& table_lookup(std::string_view syllable);

}  // namespace typo

}  // namespace veltrana::core::correction
