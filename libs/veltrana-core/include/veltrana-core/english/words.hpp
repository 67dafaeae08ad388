#pragma once
// English words for typed letters: the word the letters spell, the words
// they begin, and words one slip of the finger away, with the user's capitals
// carried over (typed Hello shows Hello, HELLO shows HELLO, iphone shows the
// stored iPhone).

#include "veltrana-dictionary/word_list.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::english {

using dictionary::word_list::WordList;

// The English word sources that are present, in the order they are asked:
// the user's personal list first, then the engine's built-in list.
using Sources = std::vector<const WordList*>;

// How often the user chose a word (the decayed count of the learning
// records); 0 for an unknown word.
using UseCount = base::FunctionRef<std::uint32_t(std::string_view word)>;

// A word found for the typed text. The text borrows from its word list.
struct EnglishMatch {
    std::string_view text;
    std::uint32_t frequency = 0;
};

// The stored word with the typed word's capitals.
std::string match_case(std::string_view stored, std::string_view typed);

namespace edit {
// A Damerau distance of at most one between `word` and `typed`, counted in
// characters: equal, one substituted, two neighbours exchanged, one extra or
// one missing.
bool close_match(std::string_view word, std::string_view typed);
}  // namespace edit

// Walks the entries of the sources in order and yields, one by one, those
// whose code is a close match of the lower-cased typed word without
// beginning with it. The sources and the typed text must outlive the walk.
class CloseMatches {
public:
    CloseMatches(const Sources& sources, std::string_view lowered_typed);
    std::optional<EnglishMatch> next();

private:
    const Sources& sources_;
    std::string_view typed_;
    bool typed_ascii_ = false;
    std::size_t source_ = 0;
    std::size_t entry_ = 0;
};
std::optional<EnglishMatch> next_close_match(CloseMatches& walk);

// Sorts `matches` (stable: higher use count, higher frequency, then text in
// byte order) and appends them, with `match_case` applied, to `results`
// until it holds `limit` texts, skipping texts it already holds.
void append_ranked(UseCount use_count, std::size_t limit, std::string_view typed, std::vector<EnglishMatch> matches,
                   std::vector<std::string>& results);
void append_ranked(const engine::Engine& engine, std::size_t limit, std::string_view typed,
                   std::vector<EnglishMatch> matches, std::vector<std::string>& results);

// At most `limit` texts: the exact word, completions, then (for more than
// three letters a to z) near misses.
std::vector<std::string> lookup_words(UseCount use_count, const Sources& sources, std::string_view typed,
                                      std::size_t limit);
std::vector<std::string> lookup_words(const engine::Engine& engine, const Sources& sources, std::string_view typed,
                                      std::size_t limit);

// Some source holds a word whose code begins with `lowered` (the code itself
// included).
bool has_word_beginning_with(const Sources& sources, std::string_view lowered);

// The word of one list whose code is `lowered`, and whether any code of the
// list begins with it (the code itself included): both from one search.
struct CodeLookup {
    std::optional<std::string_view> word;
    bool begins_a_code = false;
};
CodeLookup look_up_code(const WordList& list, std::string_view lowered);

}  // namespace veltrana::core::english

namespace veltrana::core::engine::query {

// The English word sources present: the personal list, then the engine's.
english::Sources present_sources(const english::WordList* personal, const english::WordList* builtin);

}  // namespace veltrana::core::engine::query
