#pragma once
// Spelling-correction candidates: one-edit variants of a typed word that read
// as pinyin, the preedit that marks what was typed wrongly, and the pair
// under which the user's typing errors are counted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-core/correction/edit.hpp"
#include "veltrana-core/engine/query/preedit_segment.hpp"
#include "veltrana-core/parser/parser.hpp"

namespace veltrana::core::correction {

// What the user typed wrongly: its position in the typed word and its text;
// none for an Insert, which removed nothing the user typed.
std::optional<std::pair<std::size_t, std::string>> marked_piece(const EditOp& edit);

struct Correction {
    std::string typed;
    std::string corrected;
    parser::SyllablePath syllables;
    EditOp edit;

    // The corrected syllables joined with "'", the wrongly typed letters
    // marked just before the letters that replace them.
    std::vector<engine::query::PreeditSegment> preedit_segments() const;
    // (typed part, wanted syllable) for the typing-error record, or none.
    std::optional<std::pair<std::string, std::string>> typo_pair(std::size_t corrected_length) const;

    friend bool operator==(const Correction&, const Correction&) = default;
};

namespace edit {

// Every single edit of the word that reads as pinyin.
std::vector<Correction> corrections(std::string_view word);
// Only the transpositions, filtered the same way.
std::vector<Correction> transposition_corrections(std::string_view word);
// Of those, the ones whose syllables are all complete, without parsing the
// others.
std::vector<Correction> complete_transposition_corrections(std::string_view word);
// The edits of a 4-to-24-letter word that parse; when one of them is
// strong, only the ones whose syllables are all complete.
std::vector<Correction> parsed_corrections(std::string_view word, const std::vector<Edit>& edits);
// The syllables of one edited text, or none.
std::optional<Correction> parse_variant(std::string_view word, const Edit& edit);

}  // namespace edit

}  // namespace veltrana::core::correction
