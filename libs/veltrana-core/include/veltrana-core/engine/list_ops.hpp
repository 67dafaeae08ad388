#pragma once
// Small list operations shared by the candidate query, the e-mail
// completion and the commit chain. Each takes a list, keeps its order and
// returns a new list; none keeps state.
//
// Their siblings live with their data: parser::syllable_spellings
// (parser.hpp), query::present_sources (english/words.hpp) and
// fuzzy::expand_custom (fuzzy.hpp).

#include "veltrana-core/candidate/candidate.hpp"

#include "veltrana-dictionary/aux_code_table.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::shortcut {

// Each text, in order, as a Shortcut candidate with no syllables, reading,
// translation or auxiliary code, whatever the text looks like.
std::vector<Candidate> to_candidates(std::vector<std::string> texts);

}  // namespace veltrana::core::shortcut

namespace veltrana::core::engine::query::phonetic {

// (list index, code) of every candidate that some table knows, numbering the
// candidates from `first`; the first table in list order that answers for a
// candidate gives its code and the later ones are not asked. `typed` is the
// code typed so far, handed to every table as it stands.
std::vector<std::pair<std::size_t, std::string>> first_aux_codes(
    std::span<const Candidate> candidates, std::size_t first,
    std::span<const std::shared_ptr<const dictionary::aux_code_table::AuxCodeTable>> tables, std::string_view typed);

}  // namespace veltrana::core::engine::query::phonetic

namespace veltrana::core::email {

// (rest to type, domain) of every domain, in list order, that is strictly
// longer than `typed` and begins with it byte for byte.
std::vector<std::pair<std::string, std::string_view>> matching_domains(std::span<const std::string_view> domains,
                                                                       std::string_view typed);

}  // namespace veltrana::core::email

namespace veltrana::core::engine::commit {

// For each index i from `from` up to, not including, `to`: the words from i
// to the last one joined without separators; i at the word count gives the
// empty text. An index past the word count also gives the empty text.
std::vector<std::string> chain_suffixes(std::span<const std::string> words, std::size_t from, std::size_t to);

}  // namespace veltrana::core::engine::commit
