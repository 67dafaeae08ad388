#pragma once
// Typed full-pinyin letters split into ranked syllable paths.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-core/parser/trie.hpp"

namespace veltrana::core::parser {

// The letters of one span of the typed text, as typed (not normalised).
struct Syllable {
    std::string text;
    // A syllable of the list; false for an initial typed alone or the
    // unfinished tail of the input.
    bool complete = true;

    friend bool operator==(const Syllable&, const Syllable&) = default;
};

// Concatenated, the texts give the typed letters without apostrophes.
using SyllablePath = std::vector<Syllable>;

struct PinyinParseError {
    enum class Kind : std::uint8_t {
        Empty,        // nothing left after trimming
        InvalidChar,  // neither a to z nor an apostrophe
        NotSyllabic,  // no letters, or a piece that splits into nothing
    };
    Kind kind = Kind::Empty;
    // For InvalidChar: the character and its 1-based index among the
    // characters of the trimmed input.
    char32_t character = 0;
    std::size_t position = 0;

    static PinyinParseError empty() { return {Kind::Empty, 0, 0}; }
    static PinyinParseError invalid_char(char32_t c, std::size_t position) { return {Kind::InvalidChar, c, position}; }
    static PinyinParseError not_syllabic() { return {Kind::NotSyllabic, 0, 0}; }

    friend bool operator==(const PinyinParseError&, const PinyinParseError&) = default;
};

// At most this many paths survive at each position and in the result.
inline constexpr std::size_t max_paths = 8;

using PinyinParse = base::Result<std::vector<SyllablePath>, PinyinParseError>;

// 1 to 8 paths, best first.
PinyinParse parse_pinyin(std::string_view text);
// The same parse without a copy, for callers that only read it: the parse
// stays valid while the pointer is held, whatever is parsed after it.
std::shared_ptr<const PinyinParse> parse_pinyin_shared(std::string_view text);

// The order of paths: fewer syllables, then fewer incomplete ones, then
// fewer of the rare biang and fiao, then shorter earlier syllables.
struct PathRankKey {
    std::size_t syllables = 0;
    std::size_t incomplete = 0;
    std::size_t rare = 0;
    std::vector<std::uint8_t> lengths;

    friend auto operator<=>(const PathRankKey&, const PathRankKey&) = default;
    friend bool operator==(const PathRankKey&, const PathRankKey&) = default;
};
PathRankKey path_rank_key(const SyllablePath& path);
// Stable sort by the key, adjacent duplicates removed, the first 8 kept.
void prune_paths(std::vector<SyllablePath>& paths);

// The whole text splits into complete syllables (no initials, no apostrophes).
bool is_fully_syllabic(std::string_view text);
// is_fully_syllabic of every prefix at once: place n tells it for the first
// n bytes (0 to size).
std::vector<bool> fully_syllabic_prefixes(std::string_view text);
// Whether some parse of the text could be complete syllables throughout, or
// complete syllables and then one unfinished syllable (a lone initial or the
// beginning of a syllable) that ends the text: a test far cheaper than
// parse_pinyin for callers that want only such parses. False only when no
// parse can be one; true for any text that is not all lowercase letters.
bool may_split_into_syllables(std::string_view text);

// One syllable as shown: lv → lü, lue → lüe, jv → ju, LV → LÜ.
std::string display_syllable(std::string_view syllable);
// The history's simpler form: every v of every syllable becomes ü.
std::vector<std::string> display_syllables_plain(const std::vector<std::string>& syllables);

// Each syllable of a path normalised (jv → ju, lue → lve) with its flag.
std::vector<std::pair<std::string, bool>> syllable_spellings(const SyllablePath& path);
// The same into `out`, reusing its buffers.
void syllable_spellings_into(const SyllablePath& path, std::vector<std::pair<std::string, bool>>& out);

// The paths of the longest prefix that parses and the bytes cut off. Only
// NotSyllabic inputs are shortened; any other failure gives none.
struct PrefixParse {
    std::vector<SyllablePath> paths;
    std::size_t left_over = 0;
};
std::optional<PrefixParse> parse_longest_prefix(std::string_view text);

// "xi an", "fan g* an": a path as written in logs and tests.
std::string describe_path(const SyllablePath& path);

}  // namespace veltrana::core::parser
// parser API ready
