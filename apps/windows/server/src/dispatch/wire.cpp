/*
 * Converts candidates, translations, senses and preedit segments between the engine's records and
 * the wire's, in both directions. Enumerations are cast by number, which the compile-time checks
 * at the top make possible, and records are rebuilt field by field, the larger ones through the
 * conversions of the smaller. The to_wire overloads copy from a const record and move the strings
 * out of one that is given up; from_wire only copies. menu_view cuts a candidate of either side
 * down to what the menu takes.
 */
#include "dispatch/wire.hpp"

#include <type_traits>
#include <utility>

namespace veltrana::server::dispatch {

namespace {

namespace query = core::engine::query;

// The casts below are sound only while both sides number every value alike;
// a value added or moved on one side must stop the build here.
template <class A, class B>
constexpr bool same_number(A a, B b) {
    // Compares the underlying numbers, since enumerators of two different scoped enumerations
    // cannot be compared directly.
    return static_cast<std::underlying_type_t<A>>(a) == static_cast<std::underlying_type_t<B>>(b);
}

// Equal underlying types keep the casts from narrowing a value or changing its sign. Each line
// after this one pins the single pair it names, so a new language needs a line of its own; the
// same holds for the two groups below.
static_assert(std::is_same_v<std::underlying_type_t<core::Language>, std::underlying_type_t<wire::Language>>);
static_assert(same_number(core::Language::Chinese, wire::Language::Chinese));
static_assert(same_number(core::Language::English, wire::Language::English));
static_assert(same_number(core::Language::Japanese, wire::Language::Japanese));
static_assert(same_number(core::Language::Spanish, wire::Language::Spanish));
static_assert(same_number(core::Language::Vietnamese, wire::Language::Vietnamese));
static_assert(same_number(core::Language::German, wire::Language::German));

static_assert(std::is_same_v<std::underlying_type_t<core::PartOfSpeech>, std::underlying_type_t<wire::PartOfSpeech>>);
static_assert(same_number(core::PartOfSpeech::Noun, wire::PartOfSpeech::Noun));
static_assert(same_number(core::PartOfSpeech::Verb, wire::PartOfSpeech::Verb));
static_assert(same_number(core::PartOfSpeech::Adjective, wire::PartOfSpeech::Adjective));
static_assert(same_number(core::PartOfSpeech::Adverb, wire::PartOfSpeech::Adverb));
static_assert(same_number(core::PartOfSpeech::Pronoun, wire::PartOfSpeech::Pronoun));
static_assert(same_number(core::PartOfSpeech::Preposition, wire::PartOfSpeech::Preposition));
static_assert(same_number(core::PartOfSpeech::Conjunction, wire::PartOfSpeech::Conjunction));
static_assert(same_number(core::PartOfSpeech::Numeral, wire::PartOfSpeech::Numeral));
static_assert(same_number(core::PartOfSpeech::Measure, wire::PartOfSpeech::Measure));
static_assert(same_number(core::PartOfSpeech::Particle, wire::PartOfSpeech::Particle));
static_assert(same_number(core::PartOfSpeech::Interjection, wire::PartOfSpeech::Interjection));
static_assert(same_number(core::PartOfSpeech::Phrase, wire::PartOfSpeech::Phrase));

static_assert(std::is_same_v<std::underlying_type_t<query::SegmentKind>, std::underlying_type_t<wire::SegmentKind>>);
static_assert(same_number(query::SegmentKind::Typed, wire::SegmentKind::Typed));
static_assert(same_number(query::SegmentKind::Rest, wire::SegmentKind::Rest));
static_assert(same_number(query::SegmentKind::Corrected, wire::SegmentKind::Corrected));
static_assert(same_number(query::SegmentKind::AuxCode, wire::SegmentKind::AuxCode));

// Both sides name the menu's enumeration, so kinds pass through as they are.
static_assert(std::is_same_v<core::CandidateKind, wire::CandidateKind>);

}  // namespace

// These casts keep the number as it is, so to_wire and from_wire undo each other.
wire::Language to_wire(core::Language language) { return static_cast<wire::Language>(language); }
wire::PartOfSpeech to_wire(core::PartOfSpeech part) { return static_cast<wire::PartOfSpeech>(part); }
wire::SegmentKind to_wire(query::SegmentKind kind) { return static_cast<wire::SegmentKind>(kind); }

core::Language from_wire(wire::Language language) { return static_cast<core::Language>(language); }
core::PartOfSpeech from_wire(wire::PartOfSpeech part) { return static_cast<core::PartOfSpeech>(part); }
query::SegmentKind from_wire(wire::SegmentKind kind) { return static_cast<query::SegmentKind>(kind); }

// The records are built with designated initialisers, which must follow the
// declaration order: a field reordered or added on the wire side fails to
// compile here instead of going out in the wrong place.

namespace {

// One body for the copying and the moving conversions: `Source` is a const
// lvalue reference when the engine's record is only read, and a plain type
// when it is given up, so its strings are then moved rather than copied.
template <class Source>
wire::Sense sense_to_wire(Source&& sense) {
    std::optional<wire::PartOfSpeech> part;
    if (sense.part_of_speech) part = to_wire(*sense.part_of_speech);
    // Forwarding the same record several times is sound here: std::forward is only a cast, and
    // each use moves out just the one member it names. `fresh` and the members not yet named stay
    // readable.
    return wire::Sense{
        .part_of_speech = part,
        .text = std::forward<Source>(sense).text,
        .reading = std::forward<Source>(sense).reading,
        .pronunciation = std::forward<Source>(sense).pronunciation,
        .fresh = sense.fresh,
    };
}

// Takes the same two forms of `Source` as sense_to_wire and passes the choice on to each sense.
template <class Source>
wire::Translation translation_to_wire(Source&& translation) {
    std::vector<wire::Sense> senses;
    senses.reserve(translation.senses.size());
    for (auto& sense : translation.senses) {
        // The loop variable is an lvalue even when the translation is given up, so without the
        // explicit std::move the senses would be copied. For a const translation, the first branch
        // keeps them untouched.
        if constexpr (std::is_lvalue_reference_v<Source>) {
            senses.push_back(sense_to_wire(sense));
        } else {
            senses.push_back(sense_to_wire(std::move(sense)));
        }
    }
    return wire::Translation{.language = to_wire(translation.language), .senses = std::move(senses)};
}

// The translation comes in separately and already converted, because the callers take it from
// different places; the candidate's own `translation` is not read here.
template <class Source>
wire::Candidate candidate_to_wire(Source&& candidate, std::optional<wire::Translation> translation) {
    return wire::Candidate{
        .text = std::forward<Source>(candidate).text,
        .kind = candidate.kind,
        .custom_position = candidate.custom_position,
        .syllables = candidate.syllables.to_vector(),
        .reading = std::forward<Source>(candidate).reading,
        .translation = std::move(translation),
        .aux_code = std::forward<Source>(candidate).aux_code,
    };
}

}  // namespace

wire::Sense to_wire(const core::Sense& sense) { return sense_to_wire(sense); }
wire::Translation to_wire(const core::Translation& translation) { return translation_to_wire(translation); }
wire::Candidate to_wire(const core::Candidate& candidate) {
    std::optional<wire::Translation> translation;
    if (candidate.translation) translation = translation_to_wire(*candidate.translation);
    return candidate_to_wire(candidate, std::move(translation));
}

wire::Candidate to_wire(core::Candidate&& candidate) {
    std::optional<wire::Translation> translation;
    // The translation is moved out first, and candidate_to_wire then moves only the other members,
    // so nothing is read after it has been given up. The caller's candidate should not be read for
    // its strings afterwards.
    if (candidate.translation) translation = translation_to_wire(std::move(*candidate.translation));
    return candidate_to_wire(std::move(candidate), std::move(translation));
}

// Uses the given translation in place of the candidate's own, even when it is none: a candidate
// that has a translation then goes out without one. The candidate is copied, so a shared list can
// stay as it is while the translation's strings are moved.
wire::Candidate to_wire(const core::Candidate& candidate, std::optional<core::Translation>&& translation) {
    std::optional<wire::Translation> moved;
    if (translation) moved = translation_to_wire(std::move(*translation));
    return candidate_to_wire(candidate, std::move(moved));
}

wire::PreeditSegment to_wire(const query::PreeditSegment& segment) {
    return wire::PreeditSegment{.text = segment.text, .kind = to_wire(segment.kind)};
}

// Copies each candidate, leaving the caller's list as it was; the overload below empties it.
wire::CandidateList to_wire(std::span<const core::Candidate> candidates) {
    wire::CandidateList list;
    list.items.reserve(candidates.size());
    for (const core::Candidate& candidate : candidates) list.items.push_back(to_wire(candidate));
    return list;
}

wire::CandidateList to_wire(std::vector<core::Candidate>&& candidates) {
    wire::CandidateList list;
    list.items.reserve(candidates.size());
    for (core::Candidate& candidate : candidates) list.items.push_back(to_wire(std::move(candidate)));
    // The parameter is only a reference, so the caller's vector still holds the moved-from
    // candidates at this point. Clearing it leaves an empty list instead of items with unspecified
    // text.
    candidates.clear();
    return list;
}

std::vector<wire::PreeditSegment> to_wire(std::span<const query::PreeditSegment> segments) {
    std::vector<wire::PreeditSegment> out;
    out.reserve(segments.size());
    for (const query::PreeditSegment& segment : segments) out.push_back(to_wire(segment));
    return out;
}

// Builds an owned copy and leaves the wire record unchanged. A part of speech that is absent stays
// absent and is not turned into a default value.
core::Sense from_wire(const wire::Sense& sense) {
    std::optional<core::PartOfSpeech> part;
    if (sense.part_of_speech) part = from_wire(*sense.part_of_speech);
    return core::Sense{
        .part_of_speech = part,
        .text = sense.text,
        .reading = sense.reading,
        .pronunciation = sense.pronunciation,
        .fresh = sense.fresh,
    };
}

// The senses keep their order, and an empty list gives a translation without senses.
core::Translation from_wire(const wire::Translation& translation) {
    std::vector<core::Sense> senses;
    senses.reserve(translation.senses.size());
    for (const wire::Sense& sense : translation.senses) senses.push_back(from_wire(sense));
    return core::Translation{.language = from_wire(translation.language), .senses = std::move(senses)};
}

core::Candidate from_wire(const wire::Candidate& candidate) {
    std::optional<core::Translation> translation;
    if (candidate.translation) translation = from_wire(*candidate.translation);
    // Filled by assignment and not by designated initialisers, so a field added to the candidate
    // has to be added here by hand.
    core::Candidate out;
    out.text = candidate.text;
    out.kind = candidate.kind;
    out.custom_position = candidate.custom_position;
    // The wire side carries the syllables as a plain vector; this is the counterpart of to_vector
    // in candidate_to_wire.
    out.syllables = core::SyllableList(candidate.syllables);
    out.reading = candidate.reading;
    out.translation = std::move(translation);
    out.aux_code = candidate.aux_code;
    return out;
}

query::PreeditSegment from_wire(const wire::PreeditSegment& segment) {
    return query::PreeditSegment{.text = segment.text, .kind = from_wire(segment.kind)};
}

// Copies only the kind and the text; reading, translation, syllables and codes are left behind.
// The overload below does the same for a wire candidate, so both sides give the menu equal items.
platform::Candidate menu_view(const core::Candidate& candidate) {
    return platform::Candidate{.kind = candidate.kind, .text = candidate.text};
}

platform::Candidate menu_view(const wire::Candidate& candidate) {
    return platform::Candidate{.kind = candidate.kind, .text = candidate.text};
}

}  // namespace veltrana::server::dispatch
