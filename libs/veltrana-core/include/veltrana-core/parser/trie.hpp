#pragma once
// The 431 pinyin syllables and the letter trie built from them. Every
// phonetic feature asks this trie whether letters are a syllable, which
// syllables begin a text, and whether a text can still grow into one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace veltrana::core::parser {

// In list order; ü is written v and both spellings are present where usage
// varies (jv beside ju, lue beside lve). Layout reports follow this order.
extern const std::array<std::string_view, 431> builtin_syllables;

// The initials accepted as an abbreviated syllable, in the order the parser
// offers them (s before sh, so both are tried).
extern const std::array<std::string_view, 23> initials;

}  // namespace veltrana::core::parser

namespace veltrana::core::parser::trie {

// Syllables that begin a walked text, with no allocation: no syllable is
// longer than 6 letters, so at most 6 can end along one walk.
struct PrefixEnds {
    std::array<std::uint8_t, 6> ends{};  // byte counts, strictly increasing
    std::uint8_t count = 0;
    // The walk took the whole text and may still go on: the text is the
    // beginning of a longer syllable (and may be one itself).
    bool continues = false;

    std::span<const std::uint8_t> view() const& { return {ends.data(), count}; }
    // A temporary's view would dangle inside a range-for.
    std::span<const std::uint8_t> view() const&& = delete;
    bool has_end(std::size_t length) const {
        for (std::uint8_t i = 0; i < count; ++i) {
            if (ends[i] == length) return true;
        }
        return false;
    }
    // The longest syllable that begins the text, 0 when none does.
    std::size_t longest() const { return count == 0 ? 0 : ends[count - 1]; }
};

class SyllableTrie {
public:
    struct Node {
        // 0 is "no child": the root is never anyone's child.
        std::array<std::uint16_t, 26> children{};
        bool terminal = false;
    };

    // Builds a private trie from builtin_syllables. Everyone else uses shared().
    static SyllableTrie build();
    // The one process-wide trie, built on first use; concurrent first users
    // wait for the one build.
    static const SyllableTrie& shared();

    // Walks the bytes of `text` from the root; a byte outside a to z, or a
    // letter with no link, ends the walk.
    PrefixEnds prefix_ends(std::string_view text) const;

    // The whole text is one syllable of the list.
    bool is_syllable(std::string_view text) const;
    // The whole text is the beginning of a longer syllable.
    bool can_extend(std::string_view text) const;

    std::size_t node_count() const { return nodes_.size(); }
    const Node& node(std::size_t index) const { return nodes_[index]; }

private:
    std::vector<Node> nodes_;
};

}  // namespace veltrana::core::parser::trie
