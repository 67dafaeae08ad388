#pragma once
// Ranking of shape-code matches: the words found for a typed code are ordered
// by whether their code was typed in full, by how often the user chose them
// under this code, and by a language-model score, each word once.

#include "veltrana-core/candidate/candidate.hpp"

#include "veltrana-dictionary/code_table.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::ranking {

// One code match as the ranking takes it; the texts view the code tables.
struct CodeMatchRecord {
    dictionary::code_table::CodeMatch match;
    // The byte length of the typed code.
    std::size_t covered = 0;
    // Subtracted from the log-probability; the code query passes 0.
    double penalty = 0.0;
    // The user's decayed count of the word.
    std::uint32_t use_count = 0;
};

// What a scoring's adjustment reads: the generation of the user's n-gram
// data (0 without any) and the bits of each blend setting, kept apart, so
// that only the same values are equal.
struct AdjustTicket {
    std::uint64_t generation = 0;
    std::array<std::uint64_t, 4> blend{};

    friend bool operator==(const AdjustTicket&, const AdjustTicket&) = default;
};

// What the ranking reads of the engine: the user's counts and the word's
// log-probability in the committed-word context.
class CodeScoring {
public:
    virtual ~CodeScoring() = default;
    // The user's decayed count of the word.
    virtual std::uint32_t use_count(std::string_view word) const = 0;
    // How often the user chose `word` for `input`.
    virtual std::uint32_t count_under_input(std::string_view input, std::string_view word) const = 0;
    // False only when count_under_input answers 0 for every input and word,
    // so that the ranking can leave the choice scores out.
    virtual bool has_input_choices() const { return true; }
    // False only when count_under_input answers 0 for this input and every
    // word.
    virtual bool has_choices_under(std::string_view /*input*/) const { return has_input_choices(); }
    // The language model's score of the word after the committed words, or
    // none when the model does not know it.
    virtual std::optional<double> context_score(std::string_view word) const = 0;
    // context_score of each word into `scores`, as many: for a ranking asking
    // hundreds of words at once, which then pays for reaching the model's
    // scores once rather than once a word.
    virtual void context_scores(std::span<const std::string_view> words,
                                std::span<std::optional<double>> scores) const {
        for (std::size_t i = 0; i < words.size() && i < scores.size(); ++i) scores[i] = context_score(words[i]);
    }
    // Whether a word whose dictionary hit says the model lacks it
    // (EntryRef::model_lacks) may be scored as unknown without asking: only
    // when the dictionary's marks were made for this scoring's model.
    virtual bool takes_model_marks() const { return false; }
    // The user's n-gram adjustment of a log-probability (identity when the
    // store keeps no n-gram data).
    virtual double adjust(std::string_view word, double log_probability) const = 0;
    // False only when adjust returns every log-probability as it is, so that
    // the ranking can leave it out.
    virtual bool adjusts() const { return true; }
    // A number standing for every answer context_score gives and for the
    // context adjust reads: scorings that give the same number score every
    // word alike, so that a ranking of the same records may be reused when
    // their adjust_ticket is the same too. None when the scoring cannot tell.
    virtual std::optional<std::uint64_t> scores_ticket() const { return std::nullopt; }
    // What adjust reads besides that context: equal tickets (under equal
    // scores tickets) adjust every log-probability alike. None when the
    // scoring cannot tell; the empty ticket when adjust changes nothing.
    virtual std::optional<AdjustTicket> adjust_ticket() const {
        return adjusts() ? std::nullopt : std::optional<AdjustTicket>(AdjustTicket{});
    }
};

// The words score ln(frequency + 1) − ln_total − 4 when the model does not
// know them.
inline constexpr double unknown_word_offset = 4.0;

// At most `limit` matches, best first, each word once. `typed` is the code
// without apostrophes; `ln_total` the natural logarithm of the table's total
// frequency (at least 1).
std::vector<CodeMatchRecord> rank_code_matches(std::vector<CodeMatchRecord> matches, std::size_t limit,
                                               std::string_view typed, const CodeScoring& scoring,
                                               double ln_total);
// The same with the engine's counts, language model and n-gram blend
// (query::EngineScoring of the phonetic ranking).
std::vector<CodeMatchRecord> rank_code_matches(std::vector<CodeMatchRecord> matches, std::size_t limit,
                                               std::string_view typed, const engine::Engine& engine,
                                               double ln_total);

// One Code candidate per match: the word as text, nothing else.
std::vector<Candidate> code_candidates(std::span<const CodeMatchRecord> matches);

}  // namespace veltrana::core::ranking
