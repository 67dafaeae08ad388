/*
 * Finds the words of a model's word list that the dictionaries lack and builds a small extra
 * dictionary of them. build_from_word_list leads the way: a cheap pass first asks whether anything
 * is missing at all; if so, words found in both the list and the main dictionary give a line from
 * model score to log frequency, and the dictionaries' own entries give each character's likely
 * syllables. Both are then applied to the missing words, whose entries are written as text and
 * parsed. The note functions write and recognise a record that one model has nothing to add to one
 * dictionary.
 */
#include "assembly/supplement.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace veltrana::server::supplement {

namespace log = base::log;

namespace {

// The characters of valid UTF-8 text as byte slices; none for invalid text.
std::optional<std::vector<std::string_view>> characters(std::string_view text) {
    // The slices point into `text`, which has to outlive them. Empty text gives an empty list,
    // which is not the same as the none of invalid text.
    std::vector<std::string_view> chars;
    for (std::size_t pos = 0; pos < text.size();) {
        const base::text::Decoded d = base::text::decode_utf8(text, pos);
        if (!d.valid) return std::nullopt;
        chars.push_back(text.substr(pos, d.length));
        pos += d.length;
    }
    return chars;
}

// The basic block of Han characters and its extension A. A character outside both, such as U+3007,
// keeps its word from being a candidate.
bool is_han(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }

// `count` means something only when the answer is true. An empty word answers true with a count of
// 0, so the caller has to test the length itself.
bool all_han(std::string_view word, std::size_t& count) {
    count = 0;
    for (std::size_t pos = 0; pos < word.size();) {
        // Every character of the ranges is three bytes led by E3 to E9,
        // which limit the second byte to no more than 80 to BF: read here
        // without the general decoder, as the first start asks this of
        // every word of the model.
        const auto lead = static_cast<unsigned char>(word[pos]);
        // The length test keeps the two reads below inside the word; a sequence cut off at the end
        // goes to the general decoder instead.
        if (lead >= 0xE3 && lead <= 0xE9 && word.size() - pos >= 3) {
            const auto second = static_cast<unsigned char>(word[pos + 1]);
            const auto third = static_cast<unsigned char>(word[pos + 2]);
            if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) return false;
            // Joins the payload bits, four from the lead and six from each following byte: E4 B8
            // AD gives 0x4000 + 0xE00 + 0x2D = 0x4E2D.
            const auto c = static_cast<char32_t>(((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu));
            if (!is_han(c)) return false;
            ++count;
            pos += 3;
            continue;
        }
        const base::text::Decoded d = base::text::decode_utf8(word, pos);
        if (!d.valid || !is_han(d.scalar)) return false;
        ++count;
        pos += d.length;
    }
    return true;
}

// Empty parts are kept, so there is always one part more than there are spaces; char_readings_of
// compares this number with the number of characters.
std::vector<std::string_view> split_spaces(std::string_view key) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = key.find(' ', start);
        parts.push_back(key.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return parts;
}

}  // namespace

std::uint32_t TrigramWords::word_count() const { return model_.vocab_size(); }
std::string_view TrigramWords::word(std::uint32_t index) const { return model_.word(index); }
double TrigramWords::score(std::uint32_t index) const { return model_.word_score(index); }

namespace {

bool is_candidate(std::string_view word) {
    std::size_t chars = 0;
    // all_han has to come first, as it fills the count that the length tests read.
    return all_han(word, chars) && chars >= 2 && chars <= 8;
}

}  // namespace

// The candidates are looked up as views of the source in a table of their
// indices, so that the usual answer (a word model made from these
// dictionaries lacks nothing) costs a pass over the dictionaries' words and
// no copy of any.
bool every_candidate_listed(const WordSource& source, std::span<const Dictionary* const> dictionaries) {
    std::vector<std::string_view> words;
    const std::uint32_t count = source.word_count();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view word = source.word(i);
        if (is_candidate(word)) words.push_back(word);
    }
    if (words.empty()) return true;
    // Marks a free place. No index can equal it: there are at most 2^32 - 1 words, so the last
    // index is one less.
    constexpr std::uint32_t empty = std::numeric_limits<std::uint32_t>::max();
    // A power of two lets the mask replace a division, and at least twice the number of words
    // keeps half the table free, so that each probe ends at a free place. Five words give 16
    // places and the mask 15.
    std::size_t capacity = 1;
    while (capacity < 2 * words.size()) capacity *= 2;
    const std::size_t mask = capacity - 1;
    const std::hash<std::string_view> hash;
    std::vector<std::uint32_t> table(capacity, empty);
    for (std::uint32_t i = 0; i < words.size(); ++i) {
        std::size_t p = hash(words[i]) & mask;
        while (table[p] != empty) p = (p + 1) & mask;
        table[p] = i;
    }
    std::vector<bool> listed(words.size(), false);
    // Counts each index down once. Without the test of `listed` below, a word found in two
    // dictionaries would be counted twice, and the answer could be true while another word is
    // still missing.
    std::size_t unlisted = words.size();
    for (const Dictionary* dict : dictionaries) {
        for (std::size_t s = 0; s < dict->slot_count(); ++s) {
            const std::string_view word = dict->word_text(dict->slot_at(s));
            // Probes from the hash's place to the first free one, wrapping at the end. It does not
            // stop at a match, since an equal word may lie further on.
            for (std::size_t p = hash(word) & mask; table[p] != empty; p = (p + 1) & mask) {
                // A word the source holds twice is marked at each place.
                if (words[table[p]] != word || listed[table[p]]) continue;
                listed[table[p]] = true;
                if (--unlisted == 0) return true;
            }
        }
    }
    return false;
}

std::filesystem::path listed_note_path(const std::filesystem::path& model) {
    std::filesystem::path out = model;
    // "zh.ngram" becomes "zh.listed.tsv" in the same folder.
    out.replace_extension("listed.tsv");
    return out;
}

std::string listed_note_text(const platform::data_manifest::Entry& model,
                             const platform::data_manifest::Entry& dictionary) {
    // The order matters: listed_note_names expects the model first and the dictionary second.
    const platform::data_manifest::Entry entries[] = {model, dictionary};
    return platform::data_manifest::format(
        entries,
        "# Every word of two to eight Han characters of the first file is a word of the second:\n"
        "# no supplement is built from the first for the second.\n");
}

bool listed_note_names(std::string_view text, const platform::data_manifest::Entry& model,
                       const platform::data_manifest::Entry& dictionary) {
    const auto entries = platform::data_manifest::parse(text);
    // Text that does not parse, another number of entries or a changed entry all give false, so a
    // note counts only for the very pair it was written for.
    return entries && entries->size() == 2 && (*entries)[0] == model && (*entries)[1] == dictionary;
}

std::vector<Candidate> collect_candidates(const WordSource& source) {
    std::vector<Candidate> candidates;
    const std::uint32_t count = source.word_count();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view word = source.word(i);
        // The word is copied here, unlike in every_candidate_listed, so the candidates do not
        // depend on the source's storage.
        if (is_candidate(word)) candidates.push_back({std::string(word), source.score(i)});
    }
    return candidates;
}

// Each point has the model's score as x and the natural logarithm of the main dictionary's
// frequency as y, so 1000 becomes about 6.91. A frequency of 0 is skipped because its logarithm is
// minus infinity and would spoil the fit.
std::vector<Point> overlap_pairs(std::span<const Candidate> candidates, const MainWords& main_words) {
    std::vector<Point> pairs;
    for (const Candidate& c : candidates) {
        const auto it = main_words.find(c.word);
        if (it == main_words.end() || it->second == 0) continue;
        pairs.push_back({c.score, std::log(static_cast<double>(it->second))});
    }
    return pairs;
}

std::optional<Line> fit_line(std::span<const Point> pairs) { return dictionary::supplement::fit_line(pairs); }

// Tells whether known words laid end to end give the whole word. With five characters ABCDE and AB
// and CDE known, reachable[2] is set by AB and reachable[5] by CDE from there, so the answer is
// true. With only AB and CD known, reachable[4] is set but reachable[5] is not, and the word
// counts as missing.
bool is_composed(std::string_view word, const Known& known) {
    // reachable[k]: the first k characters split into known words of at
    // least two characters each.
    std::vector<std::size_t> bounds{0};
    for (std::size_t pos = 0; pos < word.size();) {
        const base::text::Decoded d = base::text::decode_utf8(word, pos);
        // At least one byte is stepped over, so the loop ends whatever length the decoder reports.
        pos += std::max<std::size_t>(d.length, 1);
        bounds.push_back(pos);
    }
    const std::size_t m = bounds.size() - 1;
    if (m < 2 || known.empty()) return false;
    std::vector<bool> reachable(m + 1, false);
    reachable[0] = true;
    for (std::size_t k = 2; k <= m; ++k) {
        // `j + 2 <= k` keeps each piece to two characters or more; otherwise known single
        // characters could make up nearly any word.
        for (std::size_t j = 0; j + 2 <= k && !reachable[k]; ++j) {
            if (reachable[j] && known.contains(word.substr(bounds[j], bounds[k] - bounds[j]))) reachable[k] = true;
        }
    }
    return reachable[m];
}

// Combines the likely syllables of each character into at most four readings. A single character
// without a known syllable, or invalid text, gives no reading at all, and the caller then leaves
// the word out.
std::vector<std::string> readings_of(std::string_view word, const CharReadings& readings) {
    constexpr std::size_t max_readings = 4;
    // One empty reading to start from: the loop extends what is there, so an empty list would stay
    // empty.
    std::vector<std::string> result{std::string()};
    const auto chars = characters(word);
    if (!chars) return {};
    for (std::string_view ch : *chars) {
        const auto it = readings.find(ch);
        if (it == readings.end()) return {};
        std::vector<std::pair<std::string_view, std::uint64_t>> syllables(it->second.begin(), it->second.end());
        std::uint64_t total = 0;
        for (const auto& [syllable, weight] : syllables) total += weight;
        // Heaviest first; equal weights go by the syllable's text, so the result does not hang on
        // the order in the map.
        std::sort(syllables.begin(), syllables.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        // The heaviest syllable is kept whatever its share. front() relies on char_readings_of,
        // which makes a character's entry only together with a syllable.
        std::vector<std::string_view> kept{syllables.front().first};
        for (std::size_t i = 1; i < syllables.size(); ++i) {
            // The others need a quarter of the total: of the weights 70, 25 and 5 the first two
            // stay. With five equal weights each has only a fifth, so just the first is kept.
            if (static_cast<double>(syllables[i].second) >= 0.25 * static_cast<double>(total)) {
                kept.push_back(syllables[i].first);
            }
        }
        std::vector<std::string> next;
        for (const std::string& reading : result) {
            for (std::string_view syllable : kept) {
                // The break leaves only the inner loop, but later readings meet the same test and
                // add nothing. With four readings and two syllables for the next character, the
                // first two readings fill all four places and the other two are dropped.
                if (next.size() == max_readings) break;
                next.push_back(reading.empty() ? std::string(syllable) : reading + " " + std::string(syllable));
            }
        }
        result = std::move(next);
    }
    return result;
}

std::uint32_t frequency_of(const Line& line, double score) {
    // Undoes the logarithm taken in overlap_pairs: slope 1, intercept 2 and score 3 give e^5,
    // about 148.4, so 148.
    const double value = std::round(std::exp(line.slope * score + line.intercept));
    constexpr double max = std::numeric_limits<std::uint32_t>::max();
    if (!(value >= 1)) return 1;  // NaN too
    // Tested before the cast, since converting a double beyond the integer's range is undefined.
    if (value >= max) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

namespace {

// Character → syllable weights from every entry whose reading has one
// syllable per character; words of several characters weigh four times as
// much, as their readings are surer.
CharReadings char_readings_of(std::span<const Dictionary* const> dictionaries) {
    CharReadings char_readings;
    for (const Dictionary* dict : dictionaries) {
        for (const dictionary::DictionaryEntry entry : dict->entries()) {
            const auto chars = characters(dict->word_text(entry.slot));
            if (!chars || chars->empty()) continue;
            const std::vector<std::string_view> syllables = split_spaces(entry.key);
            // Syllables are matched to characters by position, so an entry whose numbers differ
            // cannot say which belongs to which.
            if (syllables.size() != chars->size()) continue;
            // Widened before the addition, so the largest frequency does not wrap to 0; the added
            // 1 lets an entry of frequency 0 still count. A frequency of 9 weighs 10 for a single
            // character and 40 in a longer word.
            const std::uint64_t base = static_cast<std::uint64_t>(entry.slot.frequency) + 1;
            const std::uint64_t weight = chars->size() > 1 ? base * 4 : base;
            for (std::size_t i = 0; i < chars->size(); ++i) {
                auto& per_char = char_readings[std::string((*chars)[i])];
                per_char[std::string(syllables[i])] += weight;
            }
        }
    }
    return char_readings;
}

}  // namespace

base::Result<Dictionary, DictionaryError> build_from_word_list(const WordSource& source,
                                                               std::span<const Dictionary* const> dictionaries) {
    if (dictionaries.empty()) return Dictionary();
    if (every_candidate_listed(source, dictionaries)) {
        // Nothing to add: the sets, the fitted line and the readings below
        // would be made for nothing.
        VLOG_INFO("veltrana_server::supplement", "词表里的词词库都有，不补词");
        return Dictionary();
    }
    Known known;
    MainWords main_words;
    for (std::size_t d = 0; d < dictionaries.size(); ++d) {
        const Dictionary& dict = *dictionaries[d];
        for (const dictionary::DictionaryEntry entry : dict.entries()) {
            const std::string_view word = dict.word_text(entry.slot);
            known.emplace(word);
            // Only the first dictionary sets the scale of the frequencies; the others just add to
            // the known words.
            if (d == 0) {
                const std::uint32_t frequency = entry.slot.frequency;
                auto [it, inserted] = main_words.try_emplace(std::string(word), frequency);
                // A word may have an entry for each reading; the greatest frequency stands for it,
                // so 30 and 200 give 200.
                if (!inserted) it->second = std::max(it->second, frequency);
            }
        }
    }

    const std::vector<Candidate> candidates = collect_candidates(source);
    const std::vector<Point> pairs = overlap_pairs(candidates, main_words);
    const std::optional<Line> line = supplement::fit_line(std::span<const Point>(pairs));
    // Without a line a score cannot be turned into a frequency comparable with the main
    // dictionary's, so no word is added.
    if (!line) {
        VLOG_WARN("veltrana_server::supplement", "词表与主词库重合太少，不补词", log::field("pairs", pairs.size()));
        return Dictionary();
    }

    // Points into `candidates`, which has to stay unchanged until the text is written.
    std::vector<const Candidate*> missing;
    for (const Candidate& c : candidates) {
        if (!known.contains(c.word) && !is_composed(c.word, known)) missing.push_back(&c);
    }
    // Some candidate was unlisted, or the first check would have returned; here each such word
    // turned out to be made up of known words.
    if (missing.empty()) {
        // A word list made from these dictionaries: the readings of every
        // character would be gathered for nothing.
        VLOG_INFO("veltrana_server::supplement", "词表里的词词库都有，不补词",
                  log::field("candidates", candidates.size()));
        return Dictionary();
    }

    const CharReadings char_readings = char_readings_of(dictionaries);
    std::string text;
    std::size_t added = 0;
    for (const Candidate* c : missing) {
        const std::vector<std::string> readings = readings_of(c->word, char_readings);
        if (readings.empty()) continue;
        // Worked out once for the word: all its readings get the same frequency.
        const std::string frequency = std::to_string(frequency_of(*line, c->score));
        for (const std::string& reading : readings) {
            // One line for each reading: the word, its syllables parted by spaces, and the
            // frequency, with tabs between.
            text += c->word;
            text += '\t';
            text += reading;
            text += '\t';
            text += frequency;
            text += '\n';
        }
        ++added;
    }
    VLOG_INFO("veltrana_server::supplement", "从词表补出的词", log::field("words", added),
              log::field("slope", line->slope), log::field("intercept", line->intercept));
    // The text is empty when no missing word had a reading. An error from the parser goes to the
    // caller as it is.
    return Dictionary::parse_text(text);
}

}  // namespace veltrana::server::supplement
