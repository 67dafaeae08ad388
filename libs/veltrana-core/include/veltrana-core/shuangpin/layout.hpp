#pragma once
// Shuangpin: every syllable typed with at most two keys, the first giving the
// initial and the second the final, with key pairs of their own for the
// syllables without an initial. A layout says what each key means; the nine
// built-in ones are compiled in, user layouts start as copies of them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/fuzzy.hpp"
#include "veltrana-platform/scheme/shuangpin_layout.hpp"

namespace veltrana::core::shuangpin {

// The value indexes the built-in table.
enum class ShuangpinScheme : std::uint8_t {
    Xiaohe = 0,
    Ziranma = 1,
    Microsoft = 2,
    Sogou = 3,
    Abc = 4,
    Xiaolang = 5,
    Shoudao = 6,
    Jiajia = 7,
    Ziguang = 8,
};
inline constexpr std::size_t builtin_count = 9;

// Trimmed, ASCII case folded; else "unknown shuangpin scheme: \"name\"".
base::Result<ShuangpinScheme, std::string> scheme_from_name(std::string_view name);
std::string_view scheme_name(ShuangpinScheme scheme);

// The letters that are initials by themselves.
inline constexpr std::string_view letter_initials = "bcdfghjklmnpqrstwxyz";

// One unit of an expansion.
struct KeySegment {
    std::string keys;      // one or two keys, or one apostrophe
    std::string syllable;  // empty for an apostrophe
    bool complete = false; // a decoded key pair (or a whole full-pinyin syllable)

    friend bool operator==(const KeySegment&, const KeySegment&) = default;
};

struct Segmentation {
    std::vector<KeySegment> segments;
    std::string rest;    // keys left unread where decoding stopped
    std::string pinyin;  // the non-empty syllables joined with "'"

    // Takes both over and forms the pinyin text.
    static Segmentation from_parts(std::vector<KeySegment> segments, std::string rest);
    friend bool operator==(const Segmentation&, const Segmentation&) = default;
};

class Layout {
public:
    using Rules = platform::config::FuzzyRules;

    std::string name;
    std::vector<std::pair<char32_t, std::string>> initials;              // the keys of zh, ch, sh
    std::vector<std::pair<char32_t, std::vector<std::string>>> finals;   // second key -> finals, in order
    std::vector<std::pair<std::string, std::vector<std::string>>> zero_initial;  // syllable -> key pairs

    static Layout from_parts(const platform::scheme::ShuangpinLayout& parts);
    platform::scheme::ShuangpinLayout to_parts() const;

    // The syllable (canonical spelling) of a key pair.
    std::optional<std::string> decode_pair(char32_t first, char32_t second) const;
    // decode_pair, else a spelling formed from the keys that the fuzzy rules
    // turn into another syllable.
    std::optional<std::string> decode_pair_fuzzy(char32_t first, char32_t second, const Rules& rules) const;
    // Never fails: what cannot be read is handed back as rest.
    Segmentation expand(std::string_view keys, const Rules& rules) const;

    bool is_layout_key(char32_t c) const;
    std::optional<std::string> initial_for_key(char32_t c) const;

    // Edits, used before validation only.
    void add_initial(char32_t key, std::optional<std::string> initial);
    void add_final(char32_t key, std::vector<std::string> finals);
    void add_zero_initial(std::string syllable, std::vector<std::string> keys);

    // The syllables the layout cannot type, in the order of the built-in list,
    // or the first failure as text.
    base::Result<std::vector<std::string>, std::string> validate() const;

    friend bool operator==(const Layout&, const Layout&) = default;

private:
    const std::string* initial_entry(char32_t key) const;
    const std::vector<std::string>* finals_entry(char32_t key) const;
};

// The shared built-in layout, built once on first use.
const Layout& builtin_layout(ShuangpinScheme scheme);

// Plugs the built-in layouts and their validation into the scheme catalogue
// (platform::scheme::LayoutService); the engine calls it at start-up.
void install_layout_service();

}  // namespace veltrana::core::shuangpin
