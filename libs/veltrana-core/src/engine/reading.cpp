/*
 * Works out tone-marked pinyin for a candidate and caps the senses of a translation. reading_of
 * walks the text from left to right, taking at each position the longest run that lookup_readings
 * finds in the dictionaries. Tones still zero after that are filled in one character at a time by
 * tone_of. Characters and syllables are paired by index throughout.
 */
#include "veltrana-core/engine/reading.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/zhuyin/tone.hpp"

#include "veltrana-dictionary/tones.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::engine::reading {

// Looks up the characters from start up to, but not including, end. The first entry with any
// nonzero tone wins, in dictionary order; an empty range or one past either span gives nullopt.
std::optional<RunTones> lookup_readings(std::span<const char32_t> chars, std::size_t start,
                                        std::span<const std::string> syllables,
                                        std::span<const dictionary::Dictionary* const> dictionaries,
                                        std::size_t end) {
    if (start >= end || end > chars.size() || end > syllables.size()) return std::nullopt;
    const std::size_t length = end - start;
    std::string word;
    for (std::size_t i = start; i < end; ++i) base::text::append_utf8(word, chars[i]);
    std::vector<dictionary::SyllablePattern> keys;
    keys.reserve(length);
    for (std::size_t i = start; i < end; ++i) keys.push_back({syllables[i], true});

    std::optional<RunTones> untoned;
    for (const dictionary::Dictionary* dictionary : dictionaries) {
        if (dictionary == nullptr) continue;
        for (const dictionary::EntryRef& entry : dictionary->entry_refs(keys)) {
            // The keys select by syllable, so words that sound alike come back too and are told
            // apart by their text.
            if (entry.word != word) continue;
            std::vector<std::uint8_t> tones = entry.tones.digits(length);
            if (std::any_of(tones.begin(), tones.end(), [](std::uint8_t t) { return t != 0; })) {
                return RunTones{end, std::move(tones)};
            }
            // Kept only as a fallback, since a later entry or dictionary may still supply tones.
            // It tells the caller that the run is a word even though its tones are unknown.
            untoned = RunTones{end, std::move(tones)};
        }
    }
    return untoned;
}

std::optional<RunTones> lookup_readings(std::span<const char32_t> chars, std::size_t start,
                                        std::span<const std::string> syllables, const Engine& engine,
                                        std::size_t end) {
    std::vector<const dictionary::Dictionary*> dictionaries;
    for (const DictionaryRef& ref : engine.dictionaries()) dictionaries.push_back(ref.dictionary);
    return lookup_readings(chars, start, syllables, dictionaries, end);
}

std::optional<std::vector<std::string>> reading_of(const Engine& engine, const Candidate& candidate) {
    if (!engine.show_tones || engine.zhuyin) return std::nullopt;
    if (candidate.kind != CandidateKind::Chinese && candidate.kind != CandidateKind::Cloud &&
        candidate.kind != CandidateKind::Sentence) {
        return std::nullopt;
    }
    // A shown traditional text is read as the simplified text it came from,
    // which is what the dictionaries hold.
    const std::string text = engine.traditional.learning_text(candidate.text);
    std::u32string chars;
    for (char32_t c : base::text::scalars(text)) chars.push_back(c);
    const std::vector<std::string> syllables = candidate.syllables.to_vector();
    const std::size_t n = chars.size();
    // The index pairing needs exactly one syllable per character, so a text with, say, three
    // characters and two syllables gets no reading.
    if (n == 0 || n != syllables.size()) return std::nullopt;

    std::vector<const dictionary::Dictionary*> dictionaries;
    for (const DictionaryRef& ref : engine.dictionaries()) dictionaries.push_back(ref.dictionary);
    std::vector<std::uint8_t> tones(n, 0);
    std::size_t p = 0;
    while (p < n) {
        std::size_t step_end = p + 1;
        if (n - p >= 2) {
            // Tries runs of eight characters down to two. With three characters left it tries 3,
            // then 2; if 2 matches, the last character is handled alone in the next round.
            for (std::size_t end = std::min(n, p + 8); end >= p + 2; --end) {
                if (auto found = lookup_readings(chars, p, syllables, dictionaries, end)) {
                    std::copy(found->second.begin(), found->second.end(), tones.begin() + static_cast<std::ptrdiff_t>(p));
                    step_end = end;
                    break;
                }
            }
        }
        for (std::size_t i = p; i < step_end; ++i) {
            // Only zeros are filled, so tones from a dictionary entry, which knows the whole word,
            // take precedence.
            if (tones[i] == 0) tones[i] = zhuyin::tone::tone_of(chars[i], syllables[i]);
        }
        // step_end is at least p + 1, so the walk advances even when no run is found.
        p = step_end;
    }
    std::vector<std::string> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(dictionary::pinyin::tone_marked(syllables[i], tones[i]));
    return out;
}

Translation make_translation(Language language, std::vector<Sense> senses) {
    // The excess is cut from the end, so the order of the senses decides which survive.
    if (senses.size() > max_senses) senses.resize(max_senses);
    return Translation{language, std::move(senses)};
}

}  // namespace veltrana::core::engine::reading
