#pragma once
// How well a text continues the text before it, by the trigram model.
//
// The model works on words and the texts are raw characters, so both the
// context and each candidate are cut into vocabulary words by a small beam
// search: at every position the best few histories (the two words before)
// are extended by every vocabulary word starting there, up to eight
// characters long; a character no word starts with is passed as the unknown
// word. The context is searched once per call, and each candidate's search
// starts from the histories the context left.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::lm {

namespace trigram {
class TrigramModel;
}  // namespace trigram

// Scores candidate continuations of a context.
class ContinuationScorer {
public:
    virtual ~ContinuationScorer() = default;

    // One natural-log score per candidate, in the candidates' order: the
    // log-probability that the candidate follows the context; −∞ for a
    // candidate no segmentation reaches.
    virtual std::vector<double> score_continuations(std::string_view context,
                                                    std::span<const std::string> candidates) const = 0;

protected:
    ContinuationScorer() = default;
    ContinuationScorer(const ContinuationScorer&) = default;
    ContinuationScorer(ContinuationScorer&&) = default;
    ContinuationScorer& operator=(const ContinuationScorer&) = default;
    ContinuationScorer& operator=(ContinuationScorer&&) = default;
};

}  // namespace veltrana::lm

namespace veltrana::lm::trigram {

// Characters of the context's last line that take part.
inline constexpr std::size_t context_window = 12;
// Histories kept per position.
inline constexpr std::size_t beam_width = 8;
// Characters of the longest word tried.
inline constexpr std::size_t longest_word = 8;
// The log10 score of passing one character when the vocabulary has no
// "<unk>" (the shipped Chinese model has none): a little below the rarest
// words of such a vocabulary, about where an "<unk>" entry would sit. Scoring
// the character as whatever word happens to sort first would make the answer
// depend on the vocabulary's order; a much lower penalty would let one rare
// character outweigh everything else a candidate is ranked by.
inline constexpr double unknown_word_penalty = -7.0;

// One history of the search: the two words before the position and the
// log10 score of the words that led there. A word that is absent is the
// start of the text, or a character passed without a "<unk>" word.
struct SearchState {
    std::optional<std::uint32_t> older;
    std::optional<std::uint32_t> previous;
    double score = 0.0;

    bool same_history(const SearchState& other) const {
        return older == other.older && previous == other.previous;
    }
    friend bool operator==(const SearchState&, const SearchState&) = default;
};

// A text cut into characters (Unicode scalar values), each kept as its own
// UTF-8 bytes; positions are the indices between them. Bytes that are not
// UTF-8 are one unit per maximal invalid run, as lossy decoding counts them,
// so any text can be searched.
class Units {
public:
    Units() = default;
    explicit Units(std::string_view text) { append(text); }

    void append(std::string_view text);
    // Keeps the first `n` units (all when there are fewer).
    void truncate(std::size_t n);
    // Keeps the last `n` units (all when there are fewer).
    void keep_last(std::size_t n);

    std::size_t size() const { return bounds_.size() - 1; }
    bool empty() const { return size() == 0; }
    // Unit `i` (< size()).
    std::string_view unit(std::size_t i) const { return join(i, 1); }
    // Units first … first + count − 1 as one text (within size()).
    std::string_view join(std::size_t first, std::size_t count) const {
        return std::string_view(text_).substr(bounds_[first], bounds_[first + count] - bounds_[first]);
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    // bounds_[i] is where unit i starts; the last value is the text's end.
    std::vector<std::size_t> bounds_{0};
};

// Better-first order of scores: higher first, NaN last.
bool scores_higher(double a, double b);
// Sorts the states by score, highest first (equal scores keep their order),
// and keeps the first `limit`.
void keep_best(std::vector<SearchState>& states, std::size_t limit = beam_width);

// The states that reach the end of the units, in the order they arrived,
// starting from `states` at position `start`. A start beyond the units
// reaches nothing.
std::vector<SearchState> search(const TrigramModel& model, const Units& units, std::size_t start,
                                std::vector<SearchState> states);

// The work of ContinuationScorer::score_continuations for the model. With
// an empty context, or one ending in a line break, the candidates are
// scored from the start of a text.
std::vector<double> score_continuations(const TrigramModel& model, std::string_view context,
                                        std::span<const std::string> candidates);

}  // namespace veltrana::lm::trigram
