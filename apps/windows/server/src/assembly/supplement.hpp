#pragma once
// Words the trigram model knows and the dictionaries lack, made typable: each
// gets a frequency calibrated against the main dictionary and the readings
// its characters have in the dictionaries. The result is an ordinary
// dictionary, built from text lines.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/error.hpp"
#include "veltrana-dictionary/supplement.hpp"
#include "veltrana-dictionary/text_hash.hpp"

#include "veltrana-platform/data_manifest.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::lm::trigram {
class TrigramModel;
}

namespace veltrana::server::supplement {

using dictionary::Dictionary;
using dictionary::DictionaryError;

// The vocabulary of a word model: word bytes (not necessarily UTF-8) and a
// score per index.
class WordSource {
public:
    virtual ~WordSource() = default;
    virtual std::uint32_t word_count() const = 0;
    virtual std::string_view word(std::uint32_t index) const = 0;
    virtual double score(std::uint32_t index) const = 0;
};

// The trigram model's vocabulary with its unigram scores.
class TrigramWords final : public WordSource {
public:
    explicit TrigramWords(const lm::trigram::TrigramModel& model) : model_(model) {}
    std::uint32_t word_count() const override;
    std::string_view word(std::uint32_t index) const override;
    double score(std::uint32_t index) const override;

private:
    const lm::trigram::TrigramModel& model_;
};

struct Candidate {
    std::string word;
    double score = 0;
};

// Character → syllable → weight.
using CharReadings = dictionary::TextMap<dictionary::TextMap<std::uint64_t>>;
using MainWords = dictionary::TextMap<std::uint32_t>;
using Known = dictionary::TextSet;
using Line = dictionary::supplement::Line;
using Point = dictionary::supplement::Point;

// Valid UTF-8 words of 2 to 8 Han characters (U+4E00..U+9FFF, U+3400..U+4DBF),
// in index order.
std::vector<Candidate> collect_candidates(const WordSource& source);
// (score, ln frequency) of the candidates the main dictionary holds with a
// frequency above 0.
std::vector<Point> overlap_pairs(std::span<const Candidate> candidates, const MainWords& main_words);
// Least squares of y on x: none below 100 pairs or when every x is equal.
std::optional<Line> fit_line(std::span<const Point> pairs);
// The word splits wholly into known words of two characters or more.
bool is_composed(std::string_view word, const Known& known);
// At most four readings, the likeliest first; empty when a character has no
// reading.
std::vector<std::string> readings_of(std::string_view word, const CharReadings& readings);
// e^(slope·score + intercept), rounded, within 1..4294967295.
std::uint32_t frequency_of(const Line& line, double score);

// Whether every candidate of the source is a word of one of the
// dictionaries. Then the supplement over them is empty, and stays empty with
// any further dictionary.
bool every_candidate_listed(const WordSource& source, std::span<const Dictionary* const> dictionaries);

// The data build's note that every candidate of an installation model is a
// word of the installation's main dictionary: "zh.listed.tsv" beside
// "zh.ngram", naming both files with their manifest entries. The engine
// takes it for the files it names only, so a user's own model or dictionary
// is checked as ever.
std::filesystem::path listed_note_path(const std::filesystem::path& model);
// The note's text for the two files' entries.
std::string listed_note_text(const platform::data_manifest::Entry& model,
                             const platform::data_manifest::Entry& dictionary);
// Whether the note's text names exactly these two entries.
bool listed_note_names(std::string_view text, const platform::data_manifest::Entry& model,
                       const platform::data_manifest::Entry& dictionary);

// The supplement over the source's words and the dictionaries (the main one
// first). Too little overlap with the main dictionary gives an empty one,
// and so does a word list with no word the dictionaries lack (made from
// them), without gathering the characters' readings for nothing.
base::Result<Dictionary, DictionaryError> build_from_word_list(const WordSource& source,
                                                               std::span<const Dictionary* const> dictionaries);

}  // namespace veltrana::server::supplement
