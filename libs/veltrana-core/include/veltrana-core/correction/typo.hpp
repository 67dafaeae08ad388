#pragma once
// Keyboard typing errors: the syllables one slip on a QWERTY keyboard could
// have turned a syllable into, kept for every built-in syllable.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-core/parser/trie.hpp"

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

// A variant as the built-in table holds it: the text is one of the
// built-in syllables.
struct TypoSlip {
    std::string_view text;
    TypoKind kind = TypoKind::Swap;

    friend bool operator==(const TypoSlip&, const TypoSlip&) = default;
};

// One syllable's variants in the built-in table, read in place: each entry
// is the list place of the syllable it spells times four plus its kind.
class TypoRow {
public:
    class Iterator {
    public:
        using value_type = TypoSlip;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(const std::uint16_t* at) : at_(at) {}
        TypoSlip operator*() const {
            return {parser::builtin_syllables[*at_ >> 2], static_cast<TypoKind>(*at_ & 3)};
        }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++at_;
            return old;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        const std::uint16_t* at_ = nullptr;
    };

    TypoRow() = default;
    explicit TypoRow(std::span<const std::uint16_t> entries) : entries_(entries) {}

    Iterator begin() const { return Iterator(entries_.data()); }
    Iterator end() const { return Iterator(entries_.data() + entries_.size()); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    TypoSlip operator[](std::size_t i) const { return *Iterator(entries_.data() + i); }
    TypoSlip front() const { return (*this)[0]; }

private:
    std::span<const std::uint16_t> entries_;
};

// A text of one to six letters a to z as a number, base 27 with the letters
// 1 to 26 and the places after its end 0, so that numbers order as the
// texts do; none for any other text.
std::optional<std::uint32_t> syllable_code(std::string_view text);

// The built-in typo table: variants() of each of the 431 syllables, empty
// for any other text. It is compiled in (typo_table.inc, written by the
// correction tests from variants()), so no key pays for building it.
TypoRow table_lookup(std::string_view syllable);

}  // namespace typo

}  // namespace veltrana::core::correction
