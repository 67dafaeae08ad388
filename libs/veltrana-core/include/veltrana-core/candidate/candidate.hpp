#pragma once
// One proposal of the candidate list, as every producer hands it to the
// engine session and as it travels inside the frame to the text service and
// the candidate window. The field names, their order and the names of the
// kinds are part of the pipe protocol, so the record is kept flat and in the
// order of its serialised form.
//
// Producers fill the record directly. The record defines no equality: the
// query code compares candidates only in the ways below, each where its step
// says so.

#include "veltrana-core/candidate/syllable_list.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-core/parser/parser.hpp"

#include "veltrana-platform/candidate_menu.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core {

// Chinese, Code, English, Cloud, Shortcut, Custom, Emoji, Kaomoji, Symbol,
// Sentence, Generated, numbered 0 to 10: the protocol's numbering, shared
// with the candidate menu. Nothing may be inserted between them.
using CandidateKind = platform::CandidateKind;

inline constexpr std::size_t candidate_kind_count = 11;

// The variant name the protocol writes for a kind ("Chinese" … "Generated").
std::string_view kind_name(CandidateKind kind);
// The kind of a variant name, byte for byte; none for any other text.
std::optional<CandidateKind> kind_from_name(std::string_view name);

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
    // Provided, so that a candidate made in a list (`emplace_back()`) starts
    // from the member defaults alone: the implicit constructor would first
    // zero the whole record, and a query makes several hundred a keystroke.
    // It also makes the record no aggregate: no designated initialisers.
    Candidate() noexcept {}

    // What the list shows and what is committed.
    std::string text;
    CandidateKind kind = CandidateKind::Chinese;
    // The payload of `kind`: the page position a Custom candidate is pinned
    // to (1, 2, 3 … in phrase order). Every other kind carries none and
    // leaves it 0; it is serialised with the kind, not as a field of its own.
    std::uint64_t custom_position = 0;
    // One spelling per typed syllable, no apostrophes; empty for candidates
    // that stand for no typed syllables. A sentence with an English tail has
    // the raw tail as one more element.
    SyllableList syllables;
    // A pronunciation, description or the text an extra was found under.
    std::optional<std::string> reading;
    // Always absent when a candidate is made; filled later by the glossary or
    // the cloud translation.
    std::optional<Translation> translation;
    // The shape code shown beside a Chinese word.
    std::optional<std::string> aux_code;
};

namespace candidate {

// A Custom candidate pinned to `position`; every other field at its default.
Candidate custom(std::string text, std::uint64_t position);

// The kind alone: Custom at position 1 and at position 3 are the same kind.
inline bool is_kind(const Candidate& candidate, CandidateKind kind) { return candidate.kind == kind; }

// Byte-for-byte equal texts.
bool same_text(const Candidate& a, const Candidate& b);
// Same number of syllables, each byte-equal; two empty lists are the same.
bool same_syllables(const Candidate& a, const Candidate& b);
// A Chinese candidate whose syllables, position by position, equal the
// complete typed syllables and begin with the incomplete ones (compared in
// canonical spelling). An empty list covers only an empty list.
bool covers(const Candidate& candidate, std::span<const parser::Syllable> typed);

// The index of the first candidate whose text is `text`, or none.
std::optional<std::size_t> find_text(std::span<const Candidate> list, std::string_view text);

}  // namespace candidate

}  // namespace veltrana::core
