#pragma once
// What one candidate query hands back to the engine session: the syllable
// paths of the typed text, the candidate list, and what the preedit needs.
// The frame building turns it into preedit text, styled segments and cursor
// positions counted in characters (Unicode scalar values) on every frame.
//
// Also three small operations other steps share: the tone agreement of a
// word with typed zhuyin tones and the check that drops unusable answers of
// a cloud question.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/candidate_list.hpp"
#include "veltrana-core/correction/result.hpp"
#include "veltrana-core/engine/query/preedit_segment.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine::query {

// The auxiliary code being typed and the character that started it.
struct AuxCodeInput {
    std::string code;
    char32_t key = U';';

    friend bool operator==(const AuxCodeInput&, const AuxCodeInput&) = default;
};

// The candidate window's preedit: segments and a cursor in characters.
struct CandidatePreedit {
    std::vector<PreeditSegment> segments;
    std::size_t cursor = 0;

    friend bool operator==(const CandidatePreedit&, const CandidatePreedit&) = default;
};

struct QueryResult {
    // Best first; empty when the input is not read as syllables.
    std::vector<parser::SyllablePath> paths;
    // In display order; the words far down are made when read.
    CandidateList candidates;
    // The text before the cursor that no syllable of the paths covers; the
    // whole text before the cursor for a result without paths.
    std::string tail;
    // The whole composition as typed.
    std::string composition_text;
    // The display form of the text after the cursor; empty at the end.
    std::string rest;
    // The syllable bar of nine-key input; empty for every other input.
    std::vector<std::string> syllable_choices;
    // The texts of the selections already held in the composition.
    std::string held;
    // When present the preedit shows the corrected syllables.
    std::optional<correction::Correction> correction;
    // The typed reading in display form, syllables separated by "'"; shown
    // in place of the path's syllables.
    std::optional<std::string> reading_display;
    // Shuangpin and zhuyin: per path, the display form of the reading it
    // was read from; empty otherwise. Selecting a path shows its reading.
    std::vector<std::string> path_readings;
    // The typed letters with the capitals typed with Shift.
    std::optional<std::string> capital_display;
    std::optional<AuxCodeInput> aux_code;
    // Keystroke start to lookup start, the lookup, ranking and assembly.
    std::chrono::nanoseconds parse_time{0};
    std::chrono::nanoseconds lookup_time{0};
    std::chrono::nanoseconds rank_time{0};
    // Index into `paths` of the path the preedit follows; past the end means
    // a path without syllables.
    std::size_t best_path = 0;
    // Byte offset into `composition_text`; clamped to its length when read.
    std::size_t cursor = 0;
    // Shuangpin, zhuyin and nine-key input: the cursor sits only before or
    // after the segments.
    bool block_cursor = false;
    // The host's preedit shows the raw typed keys.
    bool raw_text = false;
    // The candidate window's preedit shows the raw typed keys.
    bool raw_segments = false;

    // A result for a custom phrase whose code the query could not read:
    // `tail` is the text before the cursor, every list empty, every optional
    // absent, durations zero, best path 0.
    static QueryResult for_phrase_code(std::string_view composition_text, std::size_t cursor, bool block_cursor,
                                       bool raw_text, bool raw_segments, std::string_view before_cursor,
                                       std::string_view rest);

    // The host's preedit text and its cursor in characters.
    std::string preedit_text() const;
    std::size_t preedit_cursor() const;
    // The held selections (when any) followed by the main segments.
    std::vector<PreeditSegment> preedit_segments() const;
    // Cursor in characters into the concatenated segment texts.
    std::size_t segment_cursor() const;
    // The candidate window's preedit following the highlighted candidate,
    // given its toned reading syllables (Engine::reading_of) when it has one.
    CandidatePreedit preedit_for_candidate(std::optional<std::span<const std::string>> reading) const;
    // best_path = result::best_matching_path(paths, candidate).
    void update_best_path(const Candidate* candidate);
    // The preedit follows the path: best_path, and the path's reading when
    // the reading is per path.
    void select_path(std::size_t path);

    // The main segments, optionally with an override of the main text.
    std::vector<PreeditSegment> main_segments(std::optional<std::string_view> override_text = std::nullopt) const;
};

namespace result {

// Per path, over the first min(path, candidate syllables) positions: 2 for
// an equal syllable, 1 when the path's is a proper prefix of the
// candidate's. The first path with the greatest sum; 0 without a candidate,
// without candidate syllables or without paths.
std::size_t best_matching_path(std::span<const parser::SyllablePath> paths, const Candidate* candidate);

// The first path's syllables as typed joined with "'", then "'" and `text`
// when `text` is not empty ("'" only when something precedes it).
std::string joined_syllables(std::span<const parser::SyllablePath> paths, std::string_view text);
// The same in display spelling.
std::string joined_parse_text(std::span<const parser::SyllablePath> paths, std::string_view text);
// The syllable texts as typed, joined with `separator`.
std::string join_path_syllables(const parser::SyllablePath& path, std::string_view separator);
// The syllables in display spelling joined with "'".
std::string join_syllables(const parser::SyllablePath& path);

}  // namespace result

// How a word fares against the tones typed for it in zhuyin input, lower is
// better: each checked character adds 1 when the tone table allows its typed
// tone (or does not know the character or syllable) and 16 when it rules the
// tone out; saturating at 255. 0 when no tone was typed or the word's
// characters and its reading's syllables differ in number. `reading` is the
// dictionary reading, syllables separated by spaces. A typed neutral tone is
// checked on the first character only.
std::uint8_t tone_agreement(std::string_view word, std::string_view reading,
                            std::span<const sentence::viterbi::ToneMark> tones);

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::prediction {

// True when an answer of a cloud question is unusable: blank or equal to the
// question, as long as a question of 4+ characters, containing the first
// half of such a question, or a 3+-character answer asking back (什么, 怎么,
// 哪个, 是不是, 吗). Characters are counted, the answer trimmed.
bool question_check(std::string_view answer, std::string_view question);
// The answers for which question_check is false, in order.
std::vector<std::string> drop_failing_answers(std::vector<std::string> answers, std::string_view question);

}  // namespace veltrana::core::engine::prediction
