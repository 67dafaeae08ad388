/*
 * Suggests words whose codes start with a typed text, trying a second text when the first leaves
 * room.
 */
#include "veltrana-core/word_list/suggestions.hpp"

#include "veltrana-dictionary/word_list.hpp"

#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::word_list {

std::vector<std::string> prefix_words(const WordList& list, std::string_view text, std::size_t limit) {
    std::vector<std::string> out;
    // A single character would match too broadly to be looked up, so it gives no words.
    if (limit == 0 || base::text::count_scalars(text) < 2) return out;
    const std::string prefix = base::text::to_lower(text);
    const auto entries = list.entries();
    // Relies on entries being sorted by code: matches lie together from the lower bound on, and
    // the first mismatch ends them.
    for (std::size_t i = list.lower_bound(prefix); i < entries.size() && out.size() < limit; ++i) {
        if (!list.entry_code(entries[i]).starts_with(prefix)) break;
        out.emplace_back(list.entry_word(entries[i]));
    }
    return out;
}

std::vector<std::string> suggestions(const WordList& list, std::string_view first, std::string_view second,
                                     std::size_t limit) {
    if (limit == 0) return {};
    std::vector<std::string> words = prefix_words(list, first, limit);
    if (words.size() < limit && second != first) {
        // Words dropped as duplicates are not replaced, so the result can stay below the limit.
        for (std::string& word : prefix_words(list, second, limit - words.size())) {
            if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
        }
    }
    return words;
}

}  // namespace veltrana::core::word_list
