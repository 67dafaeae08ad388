/*
 * Widens a pinyin syllable to the spellings that the user's fuzzy rules treat as equal. Rules come
 * from two places: the built-in switches, a table of pointers to flags in FuzzyRules, and custom
 * texts such as "l=r", which expand_custom parses anew on each call. expand_syllable_into applies
 * both kinds repeatedly and keeps only results the syllable trie accepts, so the single rules may
 * produce nonsense. The flag complete says whether the syllable is finished; rules on endings wait
 * until it is.
 */
#include "veltrana-core/fuzzy/fuzzy.hpp"

#include <algorithm>

#include "veltrana-base/text/trim.hpp"
#include "veltrana-core/parser/trie.hpp"
#include "veltrana-dictionary/spelling.hpp"

namespace veltrana::core::fuzzy {

// The finals a custom rule may name. ü is spelled v, as lowered_rule_side writes it, so a rule
// typed with "ün" finds "vn".
const std::array<std::string_view, 35> fuzzy_finals = {
    "a",  "o",  "e",  "i",   "u",   "v",   "ai",  "ei",  "ui",  "ao",  "ou",   "iu",  "ie",  "ue", "ve", "er",   "an", "en",
    "in", "un", "vn", "ang", "eng", "ing", "ong", "ia",  "iao", "ian", "iang", "iong", "ua", "uo", "uai", "uan", "uang",
};

namespace {

const auto& syllable_trie() { return parser::trie::SyllableTrie::shared(); }

bool contains(const auto& list, std::string_view text) {
    return std::find(std::begin(list), std::end(list), text) != std::end(list);
}

bool is_rule_initial(std::string_view text) {
    static constexpr std::string_view names[] = {"b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h", "j",
                                                 "q", "x", "r", "z", "c", "s", "y", "w", "zh", "ch", "sh"};
    return contains(names, text);
}

// One built-in rule, working in both directions. For pairs such as n and l the two forms have the
// same length, and long_form is simply the one tested first.
struct Switch {
    bool FuzzyRules::*field;
    std::string_view squashed;  // the name without underscores
    std::string_view long_form;
    std::string_view short_form;
    // Start rules also apply to unfinished syllables. They need a short_form of one letter, as
    // apply_start_rule cuts exactly one.
    bool at_start;
};

// Table order is the order the rules are applied in.
constexpr Switch switches[] = {
    {&FuzzyRules::z_zh, "zzh", "zh", "z", true},          {&FuzzyRules::c_ch, "cch", "ch", "c", true},
    {&FuzzyRules::s_sh, "ssh", "sh", "s", true},          {&FuzzyRules::n_l, "nl", "n", "l", true},
    {&FuzzyRules::f_h, "fh", "f", "h", true},             {&FuzzyRules::l_r, "lr", "l", "r", true},
    {&FuzzyRules::an_ang, "anang", "ang", "an", false},   {&FuzzyRules::en_eng, "eneng", "eng", "en", false},
    {&FuzzyRules::in_ing, "ining", "ing", "in", false},   {&FuzzyRules::eng_ong, "engong", "eng", "ong", false},
};

// The long form must be tested first: "zhang" also starts with z, and the second branch would make
// "zhhang" of it. As it stands, "zhang" gives "zang" and "zang" gives "zhang".
void apply_start_rule(const Switch& rule, std::string_view spelling, std::vector<std::string>& out) {
    if (spelling.starts_with(rule.long_form)) {
        out.push_back(std::string(rule.short_form) + std::string(spelling.substr(rule.long_form.size())));
    } else if (!spelling.empty() && spelling.front() == rule.short_form.front()) {
        out.push_back(std::string(rule.long_form) + std::string(spelling.substr(1)));
    }
}

// Looks at the end of the whole spelling, so the an/ang rule turns "lan" into "lang" and also
// "lian" into "liang".
void apply_end_rule(const Switch& rule, std::string_view spelling, std::vector<std::string>& out) {
    auto replace_end = [&](std::string_view from, std::string_view to) {
        out.push_back(std::string(spelling.substr(0, spelling.size() - from.size())) + std::string(to));
    };
    if (spelling.ends_with(rule.long_form)) {
        replace_end(rule.long_form, rule.short_form);
    } else if (spelling.ends_with(rule.short_form)) {
        replace_end(rule.short_form, rule.long_form);
    }
}

// Brings one side of a custom rule into the form the tables use: " LÜ " becomes "lv".
std::string lowered_rule_side(std::string_view side) {
    std::string out;
    std::string_view trimmed = base::text::trim(side);
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        // ü and Ü (C3 BC, C3 9C) are written v.
        if (trimmed[i] == '\xC3' && i + 1 < trimmed.size() && (trimmed[i + 1] == '\xBC' || trimmed[i + 1] == '\x9C')) {
            out += 'v';
            ++i;
        } else {
            char c = trimmed[i];
            out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return out;
}

bool is_whole_syllable(std::string_view text) { return syllable_trie().is_syllable(text); }

}  // namespace

// The two-letter initials go first, or "zhong" would yield "z". y and w count as initials; a
// spelling such as "an" has none and gives an empty view. The result points into the argument.
std::string_view initial_of(std::string_view spelling) {
    if (spelling.size() >= 2 && (spelling.starts_with("zh") || spelling.starts_with("ch") || spelling.starts_with("sh"))) {
        return spelling.substr(0, 2);
    }
    if (!spelling.empty() && std::string_view("bcdfghjklmnpqrstwxyz").find(spelling.front()) != std::string_view::npos) {
        return spelling.substr(0, 1);
    }
    return {};
}

namespace custom {

// Reads "left=right", split at the first equals sign. Both sides must be of the same kind, tried
// in the order initial, final, whole syllable. Texts like "a" and "e" are finals as well as
// syllables, so "a=e" becomes a final rule and reaches longer spellings too.
std::optional<CustomFuzzyRule> parse_rule(std::string_view text) {
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string left = lowered_rule_side(text.substr(0, eq));
    std::string right = lowered_rule_side(text.substr(eq + 1));
    // Equal sides would only map a spelling to itself.
    if (left.empty() || left == right) return std::nullopt;
    if (is_rule_initial(left) && is_rule_initial(right)) return CustomFuzzyRule{CustomRuleKind::Initial, left, right};
    if (contains(fuzzy_finals, left) && contains(fuzzy_finals, right)) {
        return CustomFuzzyRule{CustomRuleKind::Final, left, right};
    }
    if (!right.empty() && is_whole_syllable(left) && is_whole_syllable(right)) {
        return CustomFuzzyRule{CustomRuleKind::WholeSyllable, left, right};
    }
    return std::nullopt;
}

// Appends what the rule makes of the spelling, in either direction, without checking that it
// exists; the caller filters. Only initial rules act on an unfinished syllable.
void CustomFuzzyRule::apply(std::string_view spelling, bool complete, std::vector<std::string>& out) const {
    switch (kind) {
        case CustomRuleKind::Initial: {
            std::string_view initial = initial_of(spelling);
            if (initial.empty()) return;
            std::string_view final_part = spelling.substr(initial.size());
            // The whole initial is compared, so a rule on z leaves "zhang" alone.
            if (initial == left) {
                out.push_back(right + std::string(final_part));
            } else if (initial == right) {
                out.push_back(left + std::string(final_part));
            }
            return;
        }
        case CustomRuleKind::Final: {
            if (!complete) return;
            std::string_view initial = initial_of(spelling);
            std::string_view final_part = spelling.substr(initial.size());
            // Both endings are tested, without an else, because one can be the tail of the other.
            // With "an=ian", "lian" gives "liian" from the first test and "lan" from the second;
            // the trie then drops the nonsense.
            if (final_part.ends_with(left)) {
                out.push_back(std::string(spelling.substr(0, spelling.size() - left.size())) + right);
            }
            if (final_part.ends_with(right)) {
                out.push_back(std::string(spelling.substr(0, spelling.size() - right.size())) + left);
            }
            return;
        }
        case CustomRuleKind::WholeSyllable:
            if (!complete) return;
            if (spelling == left) {
                out.push_back(right);
            } else if (spelling == right) {
                out.push_back(left);
            }
            return;
    }
}

}  // namespace custom

std::vector<CustomFuzzyRule> expand_custom(const FuzzyRules& rules) {
    std::vector<CustomFuzzyRule> out;
    for (const std::string& text : rules.custom) {
        // Compared as raw text: a switched-off entry must be written exactly like the rule, with
        // the same spaces and the same order of sides.
        if (contains(rules.custom_off, text)) continue;
        if (auto rule = custom::parse_rule(text)) out.push_back(std::move(*rule));
    }
    return out;
}

// Case and everything but ASCII letters are ignored, so "z_zh" and "Z-ZH" both become "zzh". An
// unknown name reads as switched off.
bool switch_by_name(const FuzzyRules& rules, std::string_view name) {
    std::string squashed;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') {
            squashed += static_cast<char>(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            squashed += c;
        }
    }
    for (const Switch& s : switches) {
        if (s.squashed == squashed) return rules.*s.field;
    }
    return false;
}

bool any_enabled(const FuzzyRules& rules) {
    for (const Switch& s : switches) {
        if (rules.*s.field) return true;
    }
    // Custom texts count only if they parse and are not switched off.
    return !expand_custom(rules).empty();
}

std::vector<std::string> expand_syllable(const FuzzyRules& rules, std::string_view spelling, bool complete) {
    std::vector<std::string> result;
    expand_syllable_into(rules, spelling, complete, result);
    return result;
}

// The result is cleared before the spelling is copied into it, so the spelling must not point into
// the result.
void expand_syllable_into(const FuzzyRules& rules, std::string_view spelling, bool complete,
                          std::vector<std::string>& result) {
    result.clear();
    // The typed spelling goes in first and unchecked, so it is there even when the trie does not
    // know it.
    result.emplace_back(spelling);
    bool any_switch = std::any_of(std::begin(switches), std::end(switches), [&](const Switch& s) { return rules.*s.field; });
    std::vector<CustomFuzzyRule> customs = expand_custom(rules);
    if (!any_switch && customs.empty()) return;
    const auto& trie = syllable_trie();
    std::vector<std::string> collected;
    // Entries appended here are expanded in their turn, so the result is
    // closed under the rules.
    for (std::size_t at = 0; at < result.size(); ++at) {
        // A copy, because the push_back below may move the vector's elements. With n/l and l/r
        // both on, "nan" adds "lan", and "lan" in its turn adds "ran". Refusing known spellings is
        // what ends the loop.
        const std::string entry = result[at];
        collected.clear();
        for (const Switch& s : switches) {
            if (!(rules.*s.field)) continue;
            if (s.at_start) {
                apply_start_rule(s, entry, collected);
            } else if (complete) {
                apply_end_rule(s, entry, collected);
            }
        }
        for (const CustomFuzzyRule& rule : customs) rule.apply(entry, complete, collected);
        for (std::string& candidate : collected) {
            if (candidate.empty() || candidate == entry) continue;
            // An unfinished syllable only has to lead somewhere, so a bare "zh" can pass although
            // it is no syllable.
            bool usable = trie.is_syllable(candidate) || (!complete && trie.can_extend(candidate));
            if (!usable || contains(result, candidate)) continue;
            result.push_back(std::move(candidate));
        }
    }
    if (!complete) {
        // For unfinished input a shorter entry already covers the longer ones that begin with it:
        // "z" makes "zh" redundant. The test reads a copy because erase_if shifts the elements
        // while it runs.
        const std::vector<std::string> before = result;
        std::erase_if(result, [&](const std::string& entry) {
            return std::any_of(before.begin(), before.end(), [&](const std::string& other) {
                return other.size() < entry.size() && entry.starts_with(other);
            });
        });
        // The typed spelling stood first, so a different front means it was dropped in favour of a
        // prefix. That prefix moves to the front in its place: for "zh" reduced to "z", "z" leads.
        if (!result.empty() && result.front() != spelling) {
            auto typed_prefix = std::find_if(result.begin(), result.end(),
                [&](const std::string& entry) { return spelling.starts_with(entry); });
            if (typed_prefix != result.end()) std::iter_swap(result.begin(), typed_prefix);
        }
    }
}

// A syllable is not its own variant, so equal normal forms give false. Both are taken as complete,
// which lets the ending rules take part.
bool is_variant(const FuzzyRules& rules, std::string_view a, std::string_view b) {
    std::string_view na = dictionary::pinyin::normalize_syllable(a);
    std::string_view nb = dictionary::pinyin::normalize_syllable(b);
    if (na == nb) return false;
    for (const std::string& spelling : expand_syllable(rules, a, true)) {
        if (spelling.size() == b.size() && dictionary::pinyin::normalize_syllable(spelling) == nb) return true;
    }
    return false;
}

}  // namespace veltrana::core::fuzzy
