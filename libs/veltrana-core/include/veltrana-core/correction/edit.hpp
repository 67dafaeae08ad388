#pragma once
// Single edits of a typed word (the raw material of spelling correction) and
// the edit distance between two texts.

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::correction {

enum class EditKind : std::uint32_t { Substitute = 0, Delete = 1, Insert = 2, Transpose = 3 };

// What one edit did to the typed word; positions are byte indexes into it.
struct EditOp {
    EditKind kind = EditKind::Substitute;
    // Substitute: the replaced character; Delete: the removed one;
    // Transpose: the first of the two, as typed. Unused for Insert.
    char32_t first = 0;
    // Transpose: the second typed character.
    char32_t second = 0;
    // Substitute, Delete: the character's place; Insert: the place the letter
    // goes before (the word's length when appended); Transpose: the first's.
    std::uint64_t position = 0;

    friend bool operator==(const EditOp&, const EditOp&) = default;
};

struct Edit {
    EditOp op;
    std::string text;  // the edited word

    friend bool operator==(const Edit&, const Edit&) = default;
};

namespace edit {

// What an edit did and the edited word, which lives only for the call.
using EditVisit = base::FunctionRef<void(const EditOp&, std::string_view)>;

// Transpositions, substitutions, deletions, insertions, in that order and
// unfiltered: equal texts reached by different edits are all kept.
std::vector<Edit> single_edit_variants(std::string_view word);
// The same edits handed one by one to `visit`, each made in one buffer, for
// a caller that keeps few of them.
void for_each_single_edit(std::string_view word, EditVisit visit);
// The transpositions alone, the first group of single_edit_variants.
std::vector<Edit> transposition_variants(std::string_view word);

}  // namespace edit

// Levenshtein distance byte by byte (no transpositions).
std::size_t edit_distance(std::string_view a, std::string_view b);
// edit_distance(a, b) <= 1, in one pass and without a table.
bool within_one_edit(std::string_view a, std::string_view b);

}  // namespace veltrana::core::correction
