/*
 * Joins a forward session, a tokenizer and a unit vocabulary into one model that scores candidate
 * texts and predicts characters for syllables. Each request is turned into inputs by input::build
 * and passed to the forward session. load, run, char_rows and warm_up hand errors to their caller,
 * while score_choices and decode_syllables log a failed pass and return an empty result, so that
 * the caller can go on without the model.
 */
#include "veltrana-neural/tavun/choice_model.hpp"

#include "tavun/onnx_forward.hpp"

#include "veltrana-core/engine/choice/ranker.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace veltrana::neural::tavun {

namespace json = base::json;
namespace log = base::log;

namespace {

#define CHOICE_MODEL_TARGET "veltrana_neural::tavun::choice_model"
// 64 MiB, the size limit handed to the read of the vocabulary file.
constexpr std::size_t max_vocab_bytes = 64u << 20;

}  // namespace

ChoiceModel::ChoiceModel(std::unique_ptr<ChoiceForward> forward, bpe::Tokenizer tokenizer, UnifiedVocab vocab)
    : tokenizer_(std::move(tokenizer)), forward_(std::move(forward)), units_(std::move(vocab)) {}

ChoiceModel::~ChoiceModel() = default;

// Opens the session, then reads the vocabulary and the tokenizer, and returns at the first
// failure. The model is put together only when all three exist, so a half-loaded one is never
// handed out.
base::Result<std::shared_ptr<ChoiceModel>, ModelError> ChoiceModel::load(const std::filesystem::path& folder,
                                                                         const std::string& runtime_library,
                                                                         unsigned intra_threads) {
    auto forward = ChoiceForward::open_session(folder, runtime_library, intra_threads);
    if (!forward) return base::err(std::move(forward).error());
    const auto vocab_path = folder / vocab_file;
    auto bytes = base::file::read_regular(vocab_path, max_vocab_bytes);
    if (!bytes) return base::err(ModelError::io(vocab_path.string(), bytes.error().os_message));
    auto vocab = parse_unified_vocab(*bytes);
    // The parser's error is plain text without a file name, so the path is added here.
    if (!vocab) return base::err(ModelError::json(vocab_path.string(), vocab.error()));
    auto tokenizer = bpe::Tokenizer::from_file(folder / tokenizer_file);
    if (!tokenizer) return base::err(std::move(tokenizer).error());
    return std::shared_ptr<ChoiceModel>(
        new ChoiceModel(std::move(*forward), std::move(*tokenizer), std::move(*vocab)));
}

base::Result<std::vector<float>, ModelError> ChoiceModel::run(std::string_view context,
                                                              std::span<const std::uint32_t> units,
                                                              std::span<const std::string> candidates) const {
    return forward_->logits(input::build(tokenizer_, context, units, candidates));
}

base::Result<std::vector<std::vector<float>>, ModelError> ChoiceModel::char_rows(
    std::string_view context, std::span<const std::uint32_t> units) const {
    // Character prediction has no candidates to compare, so a single empty one is passed. The span
    // points at this local, which therefore has to live through the whole call.
    const std::string empty;
    return forward_->char_logits(input::build(tokenizer_, context, units, std::span(&empty, 1)));
}

// Sends a tiny request with two candidates through run and drops the scores, so a session that
// cannot score shows its error here. The character output used by decode_syllables is not
// exercised.
base::Result<void, ModelError> ChoiceModel::warm_up() const {
    auto units = encode_text("ni");
    const std::array<std::string, 2> candidates = {"ni", "nin"};
    auto scores = run("", *units, candidates);
    if (!scores) return base::err(std::move(scores).error());
    return {};
}

std::optional<std::vector<std::uint32_t>> ChoiceModel::build_inputs(std::string_view typed,
                                                                    std::span<const std::string> syllables) const {
    return units_.encode_syllables(typed, syllables);
}

std::optional<std::vector<std::uint32_t>> ChoiceModel::encode_text(std::string_view text) const {
    return units_.encode_text(text);
}

// An empty result means the pass failed and the present order should stay. Check the size before
// pairing scores with choices.
std::vector<float> ChoiceModel::score_choices(std::string_view context, std::span<const std::uint32_t> units,
                                              std::span<const std::string> choices) const {
    auto scores = run(context, units, choices);
    if (!scores) {
        VLOG_WARN(CHOICE_MODEL_TARGET, "澄舟选词打分失败，本次不重排", log::field("error", scores.error().to_string()));
        return {};
    }
    return std::move(*scores);
}

// Returns one table of log probabilities per syllable, or null when there is nothing to decode, a
// syllable is unknown or the pass fails.
std::shared_ptr<const core::engine::choice::CharDistribution> ChoiceModel::decode_syllables(
    std::string_view context, std::span<const std::pair<std::string, bool>> syllables) const {
    const auto& chars = units_.chars();
    if (syllables.empty() || chars->empty()) return nullptr;
    std::vector<std::uint32_t> units;
    for (const auto& [text, complete] : syllables) {
        // Complete and partial syllables are separate units: "ni" marked complete is looked up as
        // "f:ni", and an unfinished "h" as "p:h". One unknown unit gives up the whole request,
        // because leaving it out would shift all later positions.
        auto id = units_.find((complete ? "f:" : "p:") + text);
        if (!id) return nullptr;
        units.push_back(*id);
    }
    auto rows = char_rows(context, units);
    if (!rows) {
        VLOG_WARN(CHOICE_MODEL_TARGET, "澄舟按音节出字失败，本次整句不用它", log::field("error", rows.error().to_string()));
        return nullptr;
    }
    // Row i must belong to syllable i, so a different number of rows makes the result unusable.
    if (rows->size() != syllables.size()) return nullptr;
    auto table = std::make_shared<core::engine::choice::CharDistribution>();
    for (std::vector<float>& row : *rows) {
        // The largest value is subtracted before exp, so for finite values no term exceeds 1 and
        // the sum cannot overflow through large logits.
        float m = -std::numeric_limits<float>::infinity();
        for (float x : row) m = std::max(m, x);
        float s = 0.0f;
        for (float x : row) s += std::exp(x - m);
        const float log_s = std::log(s);
        // Turns the row into log probabilities: a row of 2 and 2 has m = 2 and s = 2, so both
        // become about -0.693, the logarithm of one half.
        for (float& x : row) x = x - m - log_s;
        // The row's largest value, passing over NaN; -inf for an empty row.
        float top = -std::numeric_limits<float>::infinity();
        // Looks at the whole row, including columns that belong to no listed character, so this
        // value can be higher than every entry in by_char.
        for (float x : row) {
            if (x > top) top = x;
        }
        std::unordered_map<char32_t, float> by_char;
        for (const auto& [c, column] : *chars) {
            // Characters whose column lies outside the row are left out, so a lookup in the
            // finished table can miss.
            if (column < row.size()) by_char.emplace(c, row[column]);
        }
        // Both lists grow together, so an index means the same syllable in each.
        table->positions.push_back(std::move(by_char));
        table->reference.push_back(top);
    }
    return table;
}

}  // namespace veltrana::neural::tavun
