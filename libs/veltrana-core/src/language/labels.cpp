/*
 * Turns language and part-of-speech names into enum values, and parts of speech back into short
 * labels. Both parse functions trim and lowercase their input, then share one linear search,
 * look_up(), over a fixed table. A miss is an ordinary result whose error carries the text that
 * was searched for.
 */
#include "veltrana-core/language/labels.hpp"

#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"

#include <array>
#include <utility>

namespace veltrana::core::language {
namespace {

using base::err;

template <class T, std::size_t N>
base::Result<T, std::string> look_up(const std::array<std::pair<std::string_view, T>, N>& spellings,
                                     std::string text) {
    for (const auto& [spelling, value] : spellings) {
        if (text == spelling) return value;
    }
    // The error holds the text as compared, not as typed: parse_part_of_speech(" Foo. ") fails
    // with "foo".
    return err(std::move(text));
}

// look_up() compares exactly and its callers lowercase first, so an entry containing a capital
// would never match.
constexpr std::array<std::pair<std::string_view, Language>, 16> language_spellings{{
    {"zh", Language::Chinese},     {"zh-cn", Language::Chinese},      {"chinese", Language::Chinese},
    {"en", Language::English},     {"english", Language::English},    {"ja", Language::Japanese},
    {"jp", Language::Japanese},    {"japanese", Language::Japanese},  {"es", Language::Spanish},
    {"es-es", Language::Spanish},  {"spanish", Language::Spanish},    {"vi", Language::Vietnamese},
    {"vi-vn", Language::Vietnamese}, {"vietnamese", Language::Vietnamese}, {"de", Language::German},
    {"german", Language::German},
}};

// Only noun, verb and phrase are accepted as whole English words.
constexpr std::array<std::pair<std::string_view, PartOfSpeech>, 17> part_spellings{{
    {"n", PartOfSpeech::Noun},         {"noun", PartOfSpeech::Noun},           {"v", PartOfSpeech::Verb},
    {"verb", PartOfSpeech::Verb},      {"adj", PartOfSpeech::Adjective},       {"adv", PartOfSpeech::Adverb},
    {"pron", PartOfSpeech::Pronoun},   {"prep", PartOfSpeech::Preposition},    {"conj", PartOfSpeech::Conjunction},
    {"num", PartOfSpeech::Numeral},    {"m", PartOfSpeech::Measure},           {"mw", PartOfSpeech::Measure},
    {"part", PartOfSpeech::Particle},  {"int", PartOfSpeech::Interjection},    {"interj", PartOfSpeech::Interjection},
    {"phr", PartOfSpeech::Phrase},     {"phrase", PartOfSpeech::Phrase},
}};

// label() indexes this array by the enumerator's numeric value without a check, so the order has
// to follow PartOfSpeech and a new enumerator needs its own entry.
constexpr std::array<std::string_view, 12> labels{"n.",  "v.",    "adj.",  "adv.", "pron.", "prep.",
                                                  "conj.", "num.", "m.", "part.", "int.", "phr."};

}  // namespace

base::Result<Language, std::string> parse(std::string_view text) {
    return look_up(language_spellings, base::text::to_ascii_lower(base::text::trim(text)));
}

base::Result<PartOfSpeech, std::string> parse_part_of_speech(std::string_view text) {
    // Trimming first puts a dot that precedes trailing spaces at the end, where the loop sees it:
    // "Adj. " becomes "Adj", then "adj".
    text = base::text::trim(text);
    while (text.ends_with('.')) text.remove_suffix(1);
    return look_up(part_spellings, base::text::to_ascii_lower(text));
}

std::string_view label(PartOfSpeech part) { return labels[static_cast<std::size_t>(part)]; }

}  // namespace veltrana::core::language
