#include "veltrana-core/engine/held/next_word.hpp"

#include "veltrana-core/engine/commit/resegment.hpp"
#include "veltrana-core/engine/engine.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <vector>

namespace veltrana::core::engine::held {

bool is_dictionary_prefix(const PrefixContext& context, std::size_t k) {
    if (k == 0 || k > max_word_chars || k > context.chars.size() || k > context.syllables.size()) return false;
    std::string phrase;
    for (std::size_t i = 0; i < k; ++i) base::text::append_utf8(phrase, context.chars[i]);
    return context.engine.phrase_in_dictionaries(phrase, context.syllables.first(k));
}

namespace {

struct Word {
    std::string text;
    std::vector<std::string> syllables;
};

// The first word by the dictionaries alone, for a sentence whose pieces
// could not be recovered.
std::optional<Word> first_word_by_dictionaries(const Engine& engine, std::string_view text,
                                               std::span<const std::string> syllables) {
    std::vector<char32_t> chars;
    for (char32_t c : base::text::scalars(text)) chars.push_back(c);
    const std::size_t m = chars.size();
    if (m < 2 || m != syllables.size()) return std::nullopt;
    std::size_t k = 1;
    if (m > 2) {
        const PrefixContext context{chars, syllables, engine};
        for (std::size_t tried = std::min(m - 1, max_word_chars); tried >= 2; --tried) {
            if (is_dictionary_prefix(context, tried)) {
                k = tried;
                break;
            }
        }
    }
    Word word;
    for (std::size_t i = 0; i < k; ++i) base::text::append_utf8(word.text, chars[i]);
    word.syllables.assign(syllables.begin(), syllables.begin() + static_cast<std::ptrdiff_t>(k));
    return word;
}

}  // namespace

std::optional<std::string> next_word(Engine& engine, const Candidate& candidate) {
    if (!engine.hold_selections || candidate.kind != CandidateKind::Sentence) return std::nullopt;
    // The dictionaries and the re-segmentation work on the simplified text a
    // shown traditional sentence came from.
    const std::string text = engine.traditional.learning_text(candidate.text);

    std::optional<Word> word;
    if (auto pieces = commit::resegment_sentence(engine, text)) {
        if (pieces->size() < 2 || pieces->front().raw) return std::nullopt;
        word = Word{pieces->front().text, pieces->front().syllables};
    } else {
        word = first_word_by_dictionaries(engine, text, candidate.syllables.to_vector());
    }
    if (!word) return std::nullopt;

    Candidate chosen;
    chosen.kind = CandidateKind::Chinese;
    chosen.text = engine.traditional.convert_text(word->text);
    chosen.syllables = SyllableList(word->syllables);
    return engine.commit_text(chosen);
}

}  // namespace veltrana::core::engine::held
