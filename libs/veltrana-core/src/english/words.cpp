/*
 * Finds English words for typed letters and puts them in the order the user sees. lookup_words
 * fills one result list in three stages: the exact word, then completions, then close matches for
 * likely typos. Each of the last two goes through append_ranked, which sorts its own batch, adapts
 * capitals with match_case and skips what is already listed, so a later stage never overtakes an
 * earlier one. Lookups use lowered text; the text as typed is kept for match_case.
 */
#include "veltrana-core/english/words.hpp"

#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <tuple>

namespace veltrana::core::english {

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_lower_letters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// `shorter` is `longer` with one element removed.
template <class View>
bool one_removed(View longer, View shorter) {
    // Needs longer to have exactly one element more, which keeps i + 1 within range. For "hello"
    // and "helo" the loop stops at i = 3, and both remainders are "o".
    std::size_t i = 0;
    while (i < shorter.size() && longer[i] == shorter[i]) ++i;
    return longer.substr(i + 1) == shorter.substr(i);
}

template <class View>
bool close_match_in(View word, View typed) {
    // At equal length, i is the first difference. Either the rest agrees after one replaced
    // letter, or two neighbours are swapped: "form" and "from" differ at i = 1, the letters match
    // crosswise and "m" is left on both sides.
    if (word.size() == typed.size()) {
        std::size_t i = 0;
        while (i < word.size() && word[i] == typed[i]) ++i;
        if (i == word.size()) return true;
        if (word.substr(i + 1) == typed.substr(i + 1)) return true;
        return i + 1 < word.size() && word[i] == typed[i + 1] && word[i + 1] == typed[i] &&
               word.substr(i + 2) == typed.substr(i + 2);
    }
    if (word.size() == typed.size() + 1) return one_removed(word, typed);
    if (word.size() + 1 == typed.size()) return one_removed(typed, word);
    return false;
}

}  // namespace

std::string match_case(std::string_view stored, std::string_view typed) {
    // Without a leading capital the stored spelling stands, including any capitals of its own. For
    // a stored "hello", "H" and "He" give "Hello", while "HE" gives "HELLO".
    if (typed.empty() || typed[0] < 'A' || typed[0] > 'Z') return std::string(stored);
    bool has_lower = std::any_of(typed.begin(), typed.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    // A lone capital, or a capital followed by lower case, raises only the
    // first letter; capitals throughout raise the whole word.
    if (typed.size() > 1 && !has_lower) return base::text::to_ascii_upper(stored);
    if (stored.empty()) return {};
    // The first character may take several bytes, so it is decoded whole before it is raised.
    base::text::Decoded first = base::text::decode_utf8(stored, 0);
    std::string out = base::text::full_upper(first.scalar);
    out.append(stored.substr(first.length));
    return out;
}

namespace edit {

bool close_match(std::string_view word, std::string_view typed) {
    if (is_ascii(word) && is_ascii(typed)) return close_match_in(word, typed);
    // Non-ASCII text is compared by character; by bytes, one changed letter could look like two or
    // more edits.
    std::u32string w = base::text::decode_utf32(word);
    std::u32string t = base::text::decode_utf32(typed);
    return close_match_in(std::u32string_view(w), std::u32string_view(t));
}

}  // namespace edit

CloseMatches::CloseMatches(const Sources& sources, std::string_view lowered_typed)
    : sources_(sources), typed_(lowered_typed), typed_ascii_(is_ascii(lowered_typed)) {}

std::optional<EnglishMatch> CloseMatches::next() {
    // source_ and entry_ keep the place between calls, so each call resumes behind the last match.
    // entry_ starts over with every new list.
    for (; source_ < sources_.size(); ++source_, entry_ = 0) {
        const WordList& list = *sources_[source_];
        auto entries = list.entries();
        while (entry_ < entries.size()) {
            const auto e = entries[entry_++];
            std::string_view code = list.entry_code(e);
            // Against ASCII letters a close match is at most one character,
            // so at most four bytes, longer, and one byte shorter.
            if (typed_ascii_ && (code.size() + 1 < typed_.size() || code.size() > typed_.size() + 4)) continue;
            // Codes that begin with the typed text are the word itself or its completions, which
            // lookup_words gathers separately.
            if (code.starts_with(typed_) || !edit::close_match(code, typed_)) continue;
            return EnglishMatch{list.entry_word(e), e.frequency};
        }
    }
    return std::nullopt;
}

std::optional<EnglishMatch> next_close_match(CloseMatches& walk) { return walk.next(); }

void append_ranked(UseCount use_count, std::size_t limit, std::string_view typed, std::vector<EnglishMatch> matches,
                   std::vector<std::string>& results) {
    // The limit is for the whole result list, including what earlier stages put there.
    if (results.size() >= limit || matches.empty()) return;
    // The use count is asked once per match, not once per comparison.
    struct Keyed {
        std::uint32_t uses;
        EnglishMatch match;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(matches.size());
    for (const EnglishMatch& m : matches) keyed.push_back({use_count(m.text), m});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Uses and frequency are swapped between the sides, so higher values come first, while the
        // text sorts upwards. A word used 3 times with frequency 10 precedes an unused one with
        // frequency 900.
        return std::tuple(b.uses, b.match.frequency, a.match.text) < std::tuple(a.uses, a.match.frequency, b.match.text);
    });
    for (const Keyed& k : keyed) {
        if (results.size() >= limit) break;
        std::string text = match_case(k.match.text, typed);
        // Compared after the case change, since different stored words can become equal: "May" and
        // "may" both turn into "MAY" for "MA".
        if (std::find(results.begin(), results.end(), text) == results.end()) results.push_back(std::move(text));
    }
}

std::vector<std::string> lookup_words(UseCount use_count, const Sources& sources, std::string_view typed,
                                      std::size_t limit) {
    std::vector<std::string> results;
    if (typed.empty() || limit == 0) return results;
    const std::string lowered = base::text::to_ascii_lower(typed);

    for (const WordList* list : sources) {
        if (auto stored = list->word_text(lowered)) {
            results.push_back(match_case(*stored, typed));
            break;
        }
    }

    std::vector<EnglishMatch> completions;
    for (const WordList* list : sources) {
        for (const auto& e : list->collect_extensions(lowered)) completions.push_back({list->entry_word(e), e.frequency});
    }
    append_ranked(use_count, limit, typed, std::move(completions), results);

    // Short input is close to too many words, and the walk goes through the entries of all the
    // lists, so it runs only for four or more plain letters with room left.
    if (lowered.size() > 3 && is_lower_letters(lowered) && results.size() < limit) {
        std::vector<EnglishMatch> near;
        CloseMatches walk(sources, lowered);
        while (auto m = next_close_match(walk)) near.push_back(*m);
        append_ranked(use_count, limit, typed, std::move(near), results);
    }
    return results;
}

bool has_word_beginning_with(const Sources& sources, std::string_view lowered) {
    return std::any_of(sources.begin(), sources.end(),
                       [&](const WordList* list) { return look_up_code(*list, lowered).begins_a_code; });
}

CodeLookup look_up_code(const WordList& list, std::string_view lowered) {
    CodeLookup out;
    // The first code not below the text. Extensions sort directly behind their prefix, so this one
    // entry answers both questions: with "cat" and "cater" listed, "cate" lands on "cater", which
    // begins with it but is not the word.
    const std::size_t i = list.lower_bound(lowered);
    if (i >= list.entry_count()) return out;
    const dictionary::word_list::WordListEntry entry = list.entry(i);
    const std::string_view code = list.entry_code(entry);
    out.begins_a_code = code.starts_with(lowered);
    if (code == lowered) out.word = list.entry_word(entry);
    return out;
}

}  // namespace veltrana::core::english

namespace veltrana::core::engine::query {

// Missing lists are left out here, so the loops over sources can dereference every pointer.
english::Sources present_sources(const english::WordList* personal, const english::WordList* builtin) {
    english::Sources out;
    if (personal) out.push_back(personal);
    if (builtin) out.push_back(builtin);
    return out;
}

}  // namespace veltrana::core::engine::query
