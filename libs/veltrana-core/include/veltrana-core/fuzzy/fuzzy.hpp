#pragma once
// Fuzzy pinyin: one typed syllable also stands for the syllables that differ
// from it by sounds users commonly confuse (z/zh, n/l, an/ang) and by pairs
// the user adds. Pure functions of the [fuzzy] settings; nothing is cached.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-platform/config/fuzzy.hpp"

namespace veltrana::core::fuzzy {

using FuzzyRules = platform::config::FuzzyRules;

// The finals a Final rule may name.
extern const std::array<std::string_view, 35> fuzzy_finals;

namespace custom {

enum class CustomRuleKind : std::uint8_t { Initial, Final, WholeSyllable };

// One user rule; it works both ways, left to right and right to left.
struct CustomFuzzyRule {
    CustomRuleKind kind = CustomRuleKind::Initial;
    std::string left;
    std::string right;

    // Appends what the rule makes of one spelling.
    void apply(std::string_view spelling, bool complete, std::vector<std::string>& out) const;

    friend bool operator==(const CustomFuzzyRule&, const CustomFuzzyRule&) = default;
};

// "zh = z", "an=ang", "hua=fa"; none for a text that is no rule.
std::optional<CustomFuzzyRule> parse_rule(std::string_view text);

}  // namespace custom

using custom::CustomFuzzyRule;
using custom::CustomRuleKind;

// The custom rules in use: those not switched off, parsed, in list order.
std::vector<CustomFuzzyRule> expand_custom(const FuzzyRules& rules);

// Every spelling the syllable may stand for, without duplicates; the typed
// spelling (for an unfinished one, its shortest prefix form) first.
std::vector<std::string> expand_syllable(const FuzzyRules& rules, std::string_view spelling, bool complete);
// The same into `out`, whose room is reused.
void expand_syllable_into(const FuzzyRules& rules, std::string_view spelling, bool complete,
                          std::vector<std::string>& out);

// Whether b is a fuzzy variant of a, the two being different syllables.
bool is_variant(const FuzzyRules& rules, std::string_view a, std::string_view b);

// Whether any rule can change a spelling.
bool any_enabled(const FuzzyRules& rules);

// One built-in switch by a loose name: z_zh, Z_ZH and zzh all read z_zh; an
// unknown name reads as off.
bool switch_by_name(const FuzzyRules& rules, std::string_view name);

// The initial of a spelling as custom rules see it (zh/ch/sh, or one
// consonant); empty when it begins with a vowel.
std::string_view initial_of(std::string_view spelling);

}  // namespace veltrana::core::fuzzy
