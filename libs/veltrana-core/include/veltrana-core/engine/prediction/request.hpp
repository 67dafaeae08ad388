#pragma once
// The engine's side of the cloud predictor: whether the composition is worth
// a request, the request built from it and the text around the caret, the
// translation requests, and the replies taken back. Every request carries a
// number from the engine's prediction generation and is entered in the
// pending-request table; a reply counts only while its number is still in
// the table, so starting, cancelling, private mode and a new predictor all
// retire outdated replies by one rule.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/candidate_list.hpp"
#include "veltrana-core/engine/collaborators.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::prediction {

// The host's text around the caret.
struct CaretContext {
    // None when the host did not report it.
    std::optional<std::string> before;
    std::string after;
};

// A translation target: a fixed language, or none for the automatic choice.
using TargetChoice = std::optional<Language>;
inline constexpr TargetChoice automatic_target = std::nullopt;

struct TranslationSent {
    bool sent = false;
    // Meaningful only when sent.
    std::uint64_t sequence = 0;

    friend bool operator==(const TranslationSent&, const TranslationSent&) = default;
};

// The common request builder; none when no request was sent.
std::optional<std::uint64_t> build_candidates(Engine& engine, const CaretContext& caret,
                                              const CandidateList& candidates, bool force);
// An explicit request, whatever the automatic switch says.
std::optional<std::uint64_t> request_forced(Engine& engine, const CaretContext& caret,
                                            const CandidateList& candidates);
// The next accepted reply, filtered and converted to the output variant;
// translation replies for the side panel are handed to it and not answered.
std::optional<PredictReply> take_result(Engine& engine);

// Hands a request entered in the pending-request table to the predictor.
// A predictor whose thread has ended cannot answer: the entry goes, the
// cloud is switched off (the do-nothing predictor takes its place) and the
// answer is false.
bool submit(Engine& engine, PredictRequest request);

// How far a cloud word's reading may lie from typed letters: 0 below 4
// letters, then one more per 6 letters (apostrophes not counted).
std::uint64_t tolerance(std::string_view letters);
// A cloud word fits the letters: one whole syllable per character, within
// the tolerance.
bool keep_item(const PredictItem& item, std::string_view letters);
// The letters of a text under the active scheme: the pinyin of zhuyin keys,
// the expansion of shuangpin keys, else the text.
std::string scheme_letters(const Engine& engine, std::string_view text);
// Some character is one the active scheme does not type, and the text is
// no mode query.
bool has_foreign_input(const Engine& engine, std::string_view text);
// The composition up to the cursor is a question (and no custom phrase's
// code).
bool is_question_query(const Engine& engine);

// The two-letter code sent for a language.
std::string_view language_code(Language language);
// Chinese for text with kana or mostly Latin letters; otherwise the
// learning language, English when there is none.
Language detect_target(std::string_view text, std::optional<Language> learning);

}  // namespace veltrana::core::engine::prediction
