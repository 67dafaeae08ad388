#pragma once
// The language and word-class labels of glossaries, translations and the
// learning records. Their values arrive as text from configuration files,
// TSV records and cloud replies; the readers accept the spellings those
// sources use and hand a rejected text back, normalised, for the caller's
// message.

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace veltrana::core {

// Stored as the position.
enum class Language : std::uint8_t { Chinese, English, Japanese, Spanish, Vietnamese, German };

enum class PartOfSpeech : std::uint8_t {
    Noun,
    Verb,
    Adjective,
    Adverb,
    Pronoun,
    Preposition,
    Conjunction,
    Numeral,
    Measure,
    Particle,
    Interjection,
    Phrase,
};

}  // namespace veltrana::core

namespace veltrana::core::language {

// Trimmed, ASCII letters lowered, then one of zh zh-cn chinese, en english,
// ja jp japanese, es es-es spanish, vi vi-vn vietnamese, de german. The error
// is the trimmed, lowered text.
base::Result<Language, std::string> parse(std::string_view text);

// Trimmed, every final '.' removed, ASCII letters lowered, then one of n noun,
// v verb, adj, adv, pron, prep, conj, num, m mw, part, int interj, phr phrase.
// The error is the text after those steps.
base::Result<PartOfSpeech, std::string> parse_part_of_speech(std::string_view text);

// "n.", "v.", "adj.", ... "phr.".
std::string_view label(PartOfSpeech part);

}  // namespace veltrana::core::language
