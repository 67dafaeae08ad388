/*
 * Decodes shuangpin keys, where two keys stand for one syllable, into pinyin segments, and checks
 * and edits the layouts that define them. expand() walks the typed text and hands each pair to
 * decode_pair_fuzzy(), which tries the exact decode_pair() first. Both rest on the three tables of
 * a layout: initials, finals and zero-initial pairs. validate() runs decode_pair() over the whole
 * keyboard, so its list of unreachable syllables follows the same rules as typing. Table lookups
 * are linear and the first match wins, so entry order is part of a layout's meaning.
 */
#include "veltrana-core/shuangpin/layout.hpp"

#include <algorithm>
#include <set>

#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-core/parser/trie.hpp"
#include "veltrana-dictionary/spelling.hpp"
#include "veltrana-platform/config/model.hpp"

namespace veltrana::core::shuangpin {

namespace {

using parser::trie::SyllableTrie;
namespace text = base::text;

bool is_lower(char32_t c) { return c >= U'a' && c <= U'z'; }
// The range test must precede the cast to char, which would otherwise cut U+0162 down to 0x62 and
// take it for b.
bool is_letter_initial(char32_t c) { return c < 0x80 && letter_initials.find(static_cast<char>(c)) != std::string_view::npos; }

std::string utf8(char32_t c) { return text::encode_utf8(c); }

// The characters of a text, each decoded once.
std::vector<text::ScalarAt> scalars(std::string_view keys) {
    std::vector<text::ScalarAt> out;
    for (std::size_t pos = 0; pos < keys.size();) {
        auto d = text::decode_utf8(keys, pos);
        out.push_back({pos, d.length, d.scalar});
        pos += d.length;
    }
    return out;
}

// The text is exactly the two characters, checked without allocating: this
// runs for every key pair typed.
bool is_pair(std::string_view pair, char32_t first, char32_t second) {
    auto a = text::decode_utf8(pair, 0);
    if (!a.valid || a.scalar != first) return false;
    auto b = text::decode_utf8(pair, a.length);
    // The byte lengths must add up to the whole pair, so a longer spelling does not match on its
    // first two characters.
    return b.valid && b.scalar == second && a.length + b.length == pair.size();
}

// Replaces each {} with the next value in order. Placeholders beyond the values stay as written
// and surplus values are ignored. The values are views, and callers pass temporaries that live
// until the call's full expression ends.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto it = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "{}" && it != values.end()) {
            out += *it++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

template <class Table, class Key>
auto find_entry(Table& table, const Key& key) {
    return std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == key; });
}

}  // namespace

base::Result<ShuangpinScheme, std::string> scheme_from_name(std::string_view name) {
    auto index = platform::config::shuangpin_names::from_name(name);
    if (!index.ok()) return base::err(std::move(index).error());
    // Relies on the configured names standing in the same order as the enum; scheme_name() makes
    // the reverse lookup in that same list.
    return static_cast<ShuangpinScheme>(*index);
}

std::string_view scheme_name(ShuangpinScheme scheme) {
    auto index = static_cast<std::size_t>(scheme);
    return index < builtin_count ? platform::config::shuangpin_names::names[index] : std::string_view{};
}

// Joins the syllables with apostrophes into pinyin. A typed apostrophe arrives as a segment with
// an empty syllable: it stays in segments but adds nothing here, so ni, ' and hao give ni'hao
// without a doubled mark.
Segmentation Segmentation::from_parts(std::vector<KeySegment> segments, std::string rest) {
    Segmentation out;
    for (const auto& s : segments) {
        if (s.syllable.empty()) continue;
        if (!out.pinyin.empty()) out.pinyin += '\'';
        out.pinyin += s.syllable;
    }
    out.segments = std::move(segments);
    out.rest = std::move(rest);
    return out;
}

Layout Layout::from_parts(const platform::scheme::ShuangpinLayout& parts) {
    Layout out;
    out.name = parts.name;
    out.initials = parts.initials;
    out.finals = parts.finals;
    out.zero_initial = parts.zero_initials;
    return out;
}

platform::scheme::ShuangpinLayout Layout::to_parts() const {
    platform::scheme::ShuangpinLayout out;
    out.name = name;
    out.initials = initials;
    out.finals = finals;
    out.zero_initials = zero_initial;
    return out;
}

const std::string* Layout::initial_entry(char32_t key) const {
    auto it = find_entry(initials, key);
    return it == initials.end() ? nullptr : &it->second;
}

const std::vector<std::string>* Layout::finals_entry(char32_t key) const {
    auto it = find_entry(finals, key);
    return it == finals.end() ? nullptr : &it->second;
}

std::optional<std::string> Layout::initial_for_key(char32_t c) const {
    // The layout's own entry takes precedence over the letter itself, so a key that carries zh
    // returns zh.
    if (const auto* initial = initial_entry(c)) return *initial;
    if (is_letter_initial(c)) return utf8(c);
    return std::nullopt;
}

std::optional<std::string> Layout::decode_pair(char32_t first, char32_t second) const {
    // Zero-initial pairs go first, so they win over an initial and final formed by the same two
    // keys.
    for (const auto& [syllable, pairs] : zero_initial) {
        for (const auto& pair : pairs) {
            if (is_pair(pair, first, second)) return syllable;
        }
    }
    auto initial = initial_for_key(first);
    if (!initial) return std::nullopt;
    const auto* list = finals_entry(second);
    if (!list) return std::nullopt;
    const auto& trie = SyllableTrie::shared();
    std::optional<std::string> chosen;
    for (const auto& fin : *list) {
        auto candidate = *initial + fin;
        // A key may carry several finals, and the syllable table settles which is meant: zh with
        // iong/ong skips zhiong and takes zhong.
        if (!trie.is_syllable(candidate)) continue;
        // These two syllables are held back as a last resort while later finals are tried. With
        // iang/en on one key, b gives ben and not biang; if nothing else fits, the rare one is
        // used.
        bool rare = candidate == "biang" || candidate == "fiao";
        if (!rare) {
            chosen = std::move(candidate);
            break;
        }
        if (!chosen) chosen = std::move(candidate);
    }
    if (!chosen) return std::nullopt;
    return std::string(dictionary::pinyin::normalize_syllable(*chosen));
}

std::optional<std::string> Layout::decode_pair_fuzzy(char32_t first, char32_t second, const Rules& rules) const {
    // The exact reading comes first, so enabling fuzzy rules does not change a pair that already
    // decodes.
    if (auto syllable = decode_pair(first, second)) return syllable;
    if (!fuzzy::any_enabled(rules)) return std::nullopt;
    auto initial = initial_for_key(first);
    if (!initial) return std::nullopt;
    const auto* list = finals_entry(second);
    if (!list) return std::nullopt;
    for (const auto& fin : *list) {
        auto formed = *initial + fin;
        // Kept as formed: the fuzzy expansion, not the trie, vouches for it.
        if (fuzzy::expand_syllable(rules, formed, true).size() > 1) return formed;
    }
    return std::nullopt;
}

// Reads the keys from left to right: apostrophes become segments of their own, a key at the end or
// before an apostrophe is read alone, and other keys are taken in pairs. The first key or pair
// that cannot be read stops the walk, and everything from there on becomes rest. Empty input gives
// no segments and no rest.
Segmentation Layout::expand(std::string_view keys, const Rules& rules) const {
    auto chars = scalars(keys);
    std::vector<KeySegment> segments;
    std::size_t i = 0;
    auto piece = [&](std::size_t from, std::size_t count) {
        // Slices the original bytes through the decoded offsets, so a segment keeps exactly what
        // was typed. The count must be at least 1.
        return std::string(keys.substr(chars[from].offset, chars[from + count - 1].offset + chars[from + count - 1].length -
                                                               chars[from].offset));
    };
    while (true) {
        while (i < chars.size() && chars[i].scalar == U'\'') {
            // The last field is true only for a segment decoded from two keys; separators and keys
            // read alone carry false.
            segments.push_back({"'", "", false});
            ++i;
        }
        if (i == chars.size()) return Segmentation::from_parts(std::move(segments), {});
        auto c = chars[i].scalar;
        // An apostrophe ends the syllable, so the key before it is not paired across the mark.
        if (i + 1 == chars.size() || chars[i + 1].scalar == U'\'') {
            std::optional<std::string> syllable;
            if (const auto* initial = initial_entry(c)) {
                syllable = *initial;
            } else if (c == U'a' || c == U'e' || c == U'o' || is_letter_initial(c)) {
                syllable = utf8(c);
            } else {
                // A vowel key that only starts zero-initial pairs stands for
                // the first letter those syllables share, if they share one.
                std::optional<char> letter;
                // Where e, ei, en and er are typed as uu, ui, un and ur, a lone u gives e because
                // the first letters agree. One mismatch clears this flag for good, even though
                // letter keeps changing.
                bool shared = true;
                for (const auto& [s, pairs] : zero_initial) {
                    bool starts = std::any_of(pairs.begin(), pairs.end(), [&](const std::string& p) {
                        return text::decode_utf8(p, 0).scalar == c && !p.empty();
                    });
                    if (!starts || s.empty()) continue;
                    if (letter && *letter != s.front()) shared = false;
                    letter = s.front();
                }
                if (letter && shared) syllable = std::string(1, *letter);
            }
            if (!syllable) break;
            segments.push_back({piece(i, 1), std::move(*syllable), false});
            ++i;
            continue;
        }
        auto syllable = decode_pair_fuzzy(c, chars[i + 1].scalar, rules);
        if (!syllable) break;
        segments.push_back({piece(i, 2), std::move(*syllable), true});
        i += 2;
    }
    // Only a failure at the very first key or pair gets here, since even a leading apostrophe
    // would have left a segment. With zh on v and iu on q, vq forms no syllable, so without fuzzy
    // rules it reads as zh'q.
    if (segments.empty()) {
        // Nothing decodes at the start: read the keys as initials typed alone.
        for (std::size_t k = 0; k < chars.size(); ++k) {
            auto c = chars[k].scalar;
            if (c == U'\'') {
                segments.push_back({"'", "", false});
            } else if (auto initial = initial_for_key(c)) {
                segments.push_back({piece(k, 1), std::move(*initial), false});
            } else {
                // One key that is not an initial drops this reading altogether, and the whole
                // input goes back as rest.
                return Segmentation::from_parts({}, std::string(keys));
            }
        }
        return Segmentation::from_parts(std::move(segments), {});
    }
    // The loop above breaks only while i is still inside chars, so the index is valid here.
    return Segmentation::from_parts(std::move(segments), std::string(keys.substr(chars[i].offset)));
}

bool Layout::is_layout_key(char32_t c) const {
    // Letters count even if the layout puts nothing on them; ; counts only where an initial, a
    // final or a zero-initial pair uses it.
    if (is_lower(c)) return true;
    if (c != U';') return false;
    if (initial_entry(c) || finals_entry(c)) return true;
    return std::any_of(zero_initial.begin(), zero_initial.end(), [](const auto& e) {
        return std::any_of(e.second.begin(), e.second.end(),
                           [](const std::string& p) { return p.find(';') != std::string::npos; });
    });
}

// The catalogue's builder holds the one definition of these edits; a layout
// is edited only while a scheme loads, so the copies cost nothing that counts.
template <class Edit>
void edit_layout(Layout& layout, Edit&& edit) {
    platform::scheme::LayoutBuilder builder(layout.name, layout.to_parts());
    edit(builder);
    // Replaces the tables as a whole, so pointers from initial_entry() or finals_entry() must not
    // be kept across an edit.
    layout = Layout::from_parts(builder.parts());
}

void Layout::add_initial(char32_t key, std::optional<std::string> initial) {
    edit_layout(*this, [&](auto& b) { b.add_initial(key, std::move(initial)); });
}

void Layout::add_final(char32_t key, std::vector<std::string> list) {
    edit_layout(*this, [&](auto& b) { b.add_final(key, std::move(list)); });
}

void Layout::add_zero_initial(std::string syllable, std::vector<std::string> keys) {
    edit_layout(*this, [&](auto& b) { b.add_zero_initial(std::move(syllable), std::move(keys)); });
}

// Fails with a message at the first malformed entry. A well-formed layout succeeds and returns the
// built-in syllables it cannot type, so a non-empty list is information for the caller and not an
// error.
base::Result<std::vector<std::string>, std::string> Layout::validate() const {
    const auto& trie = SyllableTrie::shared();
    for (const auto& [key, initial] : initials) {
        if (!is_lower(key)) return base::err(fill("声母键 {} 不是小写字母", {text::debug_quote(key)}));
        if (initial != "zh" && initial != "ch" && initial != "sh") {
            return base::err(fill("{} 键上的声母 {} 不是 zh / ch / sh", {utf8(key), text::debug_quote(initial)}));
        }
        // initial_for_key() prefers the layout's entry, so placing zh on such a key would make the
        // letter's own initial untypeable.
        if (is_letter_initial(key)) return base::err(fill("{} 本身就是声母，不能再放 {}", {utf8(key), initial}));
    }
    for (const auto& [key, list] : finals) {
        if (!is_lower(key) && key != U';') return base::err(fill("韵母键 {} 不是小写字母或 ;", {text::debug_quote(key)}));
        for (const auto& fin : list) {
            // A final counts if it is a syllable by itself or becomes one behind at least one
            // initial.
            bool forms = !fin.empty() && (trie.is_syllable(fin) ||
                                          std::any_of(parser::initials.begin(), parser::initials.end(), [&](auto ini) {
                                              return trie.is_syllable(std::string(ini) + fin);
                                          }));
            if (!forms) return base::err(fill("{} 键上的 {} 不是韵母", {utf8(key), text::debug_quote(fin)}));
        }
    }
    for (const auto& [syllable, pairs] : zero_initial) {
        if (!trie.is_syllable(syllable)) return base::err(fill("零声母 {} 不是音节", {text::debug_quote(syllable)}));
        for (const auto& pair : pairs) {
            auto chars = scalars(pair);
            // Invalid bytes decode to U+FFFD and fail the letter tests.
            bool shaped = chars.size() == 2 && is_lower(chars[0].scalar) &&
                          (is_lower(chars[1].scalar) || chars[1].scalar == U';');
            if (!shaped) return base::err(fill("{} 的写法 {} 不是两个键（; 只能放第二个）", {syllable, text::debug_quote(pair)}));
        }
    }
    constexpr std::string_view keys = "abcdefghijklmnopqrstuvwxyz;";
    std::set<std::string, std::less<>> typed;
    for (char a : keys) {
        // Tries all 27 × 27 = 729 pairs, including those that start with ;, and collects the
        // distinct syllables.
        for (char b : keys) {
            if (auto s = decode_pair(static_cast<char32_t>(a), static_cast<char32_t>(b))) typed.insert(std::move(*s));
        }
    }
    // decode_pair() returns normalized spellings, so the wanted syllable is normalized too before
    // the two are compared.
    auto typeable = [&](std::string_view s) { return typed.count(dictionary::pinyin::normalize_syllable(s)) > 0; };
    std::vector<std::string> untypeable;
    for (auto s : parser::builtin_syllables) {
        // With uo/o on one key, l forms luo first and lo cannot be reached, so lo is judged by
        // whether luo can be typed.
        bool ok = s == "lo" ? typeable("luo") : typeable(s);
        if (!ok) untypeable.emplace_back(s);
    }
    return untypeable;
}

}  // namespace veltrana::core::shuangpin
