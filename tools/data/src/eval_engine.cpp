// eval-engine: the share of evaluation lines whose first candidate, after
// the whole pinyin is typed, is the expected text, through the engine's own
// candidate query with the installed dictionary, language model and English
// words (no user data, no models).
#include "command.hpp"
#include "common.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-lm/bigram_model.hpp"
#include "veltrana-lm/language_model.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include <chrono>
#include <cstdio>
#include <memory>

namespace veltrana::tools::data {
namespace {

using core::engine::Engine;

// Opens the data, builds one engine and uses it for the whole evaluation file. The score is
// printed but does not affect the exit code: 0 means that the run finished, and other codes come
// from bad arguments or files that could not be opened.
int run_eval_engine(std::span<const std::string_view> args) {
    constexpr std::string_view usage = "eval-engine DICT.vt LM.vt ENGLISH.vt|- NGRAM|- EVAL.tsv [ERRORS_OUT]";
    if (args.size() != 5 && args.size() != 6) return usage_error(usage);
    auto dict = dictionary::Dictionary::open_mapped(std::string(args[0]));
    if (!dict.ok()) return fail("eval-engine: %s", dict.error().fmt().c_str());
    auto bigram = lm::BigramModel::map(std::string(args[1]));
    if (!bigram.ok()) return fail("eval-engine: %s", bigram.error().to_string().c_str());
    std::unique_ptr<lm::LanguageModel> model = std::make_unique<lm::BigramModel>(std::move(*bigram));
    // With "-" the bigram model works alone. Otherwise it is moved into the interpolated model as
    // the second part beside the trigram model, with the weight 0.5, and model then owns both.
    if (args[3] != "-") {
        auto trigram = lm::trigram::TrigramModel::map(std::string(args[3]));
        if (!trigram.ok()) return fail("eval-engine: %s", trigram.error().to_string().c_str());
        model = std::make_unique<lm::InterpolatedModel>(std::make_unique<lm::trigram::TrigramModel>(std::move(*trigram)),
                                                        std::move(model), 0.5);
    }
    // The dictionary and the model move into the engine, so neither local may be used after this
    // point.
    Engine engine = Engine::create(std::move(*dict)).with_language_model(std::move(model));
    if (args[2] != "-") {
        auto words = dictionary::word_list::WordList::open_mapped(std::string(args[2]));
        if (!words.ok()) return fail("eval-engine: %s", words.error().fmt().c_str());
        // The builder call consumes the engine and returns a new one, so the result has to be
        // assigned back.
        engine = std::move(engine).with_english_words(std::move(*words));
    }
    auto text = read_whole_file(std::string(args[4]));
    if (!text) return fail("eval-engine: cannot read %s", std::string(args[4]).c_str());
    std::FILE* errors = nullptr;
    if (args.size() == 6) {
        errors = std::fopen(std::string(args[5]).c_str(), "w");
        if (!errors) return fail("eval-engine: cannot write %s", std::string(args[5]).c_str());
    }
    std::size_t lines = 0, exact = 0;
    double total_ms = 0.0;
    for_each_tsv_row(*text, [&](std::size_t, const std::vector<std::string_view>& cols) {
        if (cols.size() < 2) return;
        ++lines;
        // The engine is shared by the rows, so the composition is emptied first. Otherwise the
        // pinyin of the previous row would still stand before the new one.
        engine.composition = {};
        engine.begin_composition();
        // The cast keeps bytes above 127 from turning negative where char is signed.
        for (char c : cols[0]) engine.composition.insert_char(static_cast<unsigned char>(c));
        // The clock starts after the typing, so the reported time covers the candidate query
        // alone.
        const auto start = std::chrono::steady_clock::now();
        auto result = core::engine::query::query(engine);
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // No result and an empty candidate list both become an empty string, which counts as a
        // miss for a row that expects text.
        std::string first = result && !result->candidates.empty() ? result->candidates.front().text : std::string();
        if (first == cols[1]) {
            ++exact;
        } else if (errors) {
            // Misses are written as pinyin, expected text and first candidate, separated by TABs,
            // so the file can itself serve as an evaluation file: the third column is ignored.
            std::fprintf(errors, "%.*s\t%.*s\t%s\n", int(cols[0].size()), cols[0].data(), int(cols[1].size()),
                         cols[1].data(), first.c_str());
        }
    });
    if (errors) std::fclose(errors);
    // The tests on lines avoid dividing by zero when the file has no usable rows. One exact line
    // of four prints 25.0 %.
    std::printf("eval-engine: %zu lines, top-1 %.1f %%, %.2f ms per query\n", lines,
                lines ? 100.0 * double(exact) / double(lines) : 0.0, lines ? total_ms / double(lines) : 0.0);
    return 0;
}

const CommandRegistration reg{{"eval-engine", "DICT.vt LM.vt ENGLISH.vt|- NGRAM|- EVAL.tsv [ERRORS_OUT]", &run_eval_engine}};

}  // namespace
}  // namespace veltrana::tools::data
