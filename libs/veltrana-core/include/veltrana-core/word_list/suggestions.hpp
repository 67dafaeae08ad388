#pragma once
// Words that begin with what is being typed, for the Vietnamese key handling:
// up to a limit, from the first text and then, when that leaves room, from a
// second form of the same word.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary::word_list {
class WordList;
}

namespace veltrana::core::word_list {

using dictionary::word_list::WordList;

// At most `limit` words whose code begins with `text` in Unicode lower case,
// in the list's code order. A text of fewer than two characters gives none:
// one letter would match a large part of the list.
std::vector<std::string> prefix_words(const WordList& list, std::string_view text, std::size_t limit);

// prefix_words of `first`; then, while fewer than `limit` and when `second`
// differs from `first`, the words of `second` that are not there yet. Repeats
// are dropped, not replaced, so the answer may stay short of the limit.
std::vector<std::string> suggestions(const WordList& list, std::string_view first, std::string_view second,
                                     std::size_t limit);

}  // namespace veltrana::core::word_list
