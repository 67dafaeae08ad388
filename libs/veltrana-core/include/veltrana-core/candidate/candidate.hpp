#pragma once
// One proposal of the candidate list, as every producer hands it to the
// engine session and as it travels inside the frame. The field order is the
// order of the serialised form.
//
// Only the record lives here so far; the comparisons the query code applies
// come with the candidate query.

#include "veltrana-core/language/labels.hpp"

#include "veltrana-platform/candidate_menu.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::core {

// Chinese, Code, English, Cloud, Shortcut, Custom, Emoji, Kaomoji, Symbol,
// Sentence, Generated: the order of the protocol's numbering, shared with the
// candidate menu.
using CandidateKind = platform::CandidateKind;

// One sense of a translation into the learning language.
struct Sense {
    std::optional<PartOfSpeech> part_of_speech;
    std::string text;
    std::optional<std::string> reading;
    std::optional<std::string> pronunciation;
    bool fresh = false;
};

// The senses of a text in one language (at most two are kept).
struct Translation {
    Language language = Language::English;
    std::vector<Sense> senses;
};

struct Candidate {
    std::string text;
    CandidateKind kind = CandidateKind::Chinese;
    // The page position a Custom candidate is pinned to; 0 for other kinds.
    std::uint64_t custom_position = 0;
    std::vector<std::string> syllables;
    std::optional<std::string> reading;
    std::optional<Translation> translation;
    std::optional<std::string> aux_code;
};

}  // namespace veltrana::core
