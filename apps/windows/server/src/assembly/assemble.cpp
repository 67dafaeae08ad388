/*
 * Builds a ready engine from the assembly inputs, and tries once more with the sample dictionary
 * when the first pass fails. A pass opens the main dictionary first, and only that failure ends
 * it; a later piece that cannot be used is left out and the engine goes on. The engine travels by
 * move through the `with_` steps, so each result is assigned back, while the `set_` calls change
 * it in place. Order counts most for the trigram model: its supplement is built against the
 * dictionaries the engine already holds, before the model itself is handed over. Aux codes and
 * pronunciations are only registered here as loaders.
 */
#include "assembly/assemble.hpp"

#include "assembly/ground.hpp"
#include "assembly/paths.hpp"
#include "assembly/supplement.hpp"

#include "veltrana-core/emoji/builtin.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-learning/frequency_learner/files.hpp"
#include "veltrana-learning/frequency_learner/user_data_store.hpp"
#include "veltrana-learning/input_log_sink.hpp"
#include "veltrana-learning/panel_usage.hpp"
#include "veltrana-learning/usage_stats/recorder.hpp"
#include "veltrana-learning/vocabulary_book/recorder.hpp"
#include "veltrana-lm/bigram_model.hpp"
#include "veltrana-lm/language_model.hpp"
#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-platform/code_tables.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/model_words.hpp"
#include "veltrana-platform/pronunciations.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace veltrana::server::assembly {

namespace fs = std::filesystem;
namespace log = base::log;
using core::engine::Engine;
using dictionary::Dictionary;
using dictionary::word_list::WordList;

namespace {

// Runs from its construction, so it has to be declared just before the work it times.
class Stopwatch {
public:
    std::uint64_t ms() const {
        // The steady clock never runs backwards, so the difference is not negative and the cast to
        // unsigned cannot wrap. Part milliseconds are cut off: 1.9 ms reads as 1.
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Without user directories this gives a default-built learner, so the caller can wrap the result
// in a store either way.
learning::frequency_learner::FrequencyLearner load_learner(const std::optional<platform::UserDirs>& dirs) {
    if (!dirs) return {};
    return learning::frequency_learner::load_learning_files(dirs->learning_dir());
}

std::optional<WordList> load_pronunciations(const fs::path& path) {
    const auto table = platform::pronunciations::load(path);
    // The cast gives null both for a null table and for a wrapper of another kind, so one check
    // covers the two cases and the caller sees no list.
    const auto* real = dynamic_cast<const platform::scheme::RealWordList*>(table.get());
    if (real == nullptr) return std::nullopt;
    return real->get();
}

// The first table that loads becomes the base and later ones are merged into it in path order.
// With three paths of which the first is bad, the first is logged, the second becomes the base and
// the third is merged into it. With no path, or none that loads, the result is empty.
std::optional<core::emoji::Table> load_emoji_tables(const std::vector<fs::path>& paths) {
    std::optional<core::emoji::Table> merged;
    for (const fs::path& path : paths) {
        auto table = load_emoji_table(path);
        if (!table) {
            VLOG_WARN("veltrana_server::assembly", "emoji 表加载失败，跳过", log::field("error", table.error()),
                      log::field("path", path.string()));
            continue;
        }
        if (merged) {
            merged->merge(std::move(*table));
        } else {
            merged = std::move(*table);
        }
    }
    if (merged) VLOG_INFO("veltrana_server::assembly", "emoji table loaded", log::field("words", merged->name_count()));
    return merged;
}

// The bigram model, or none; a model that cannot be read leaves the
// sentence search to the other models rather than stopping the engine.
std::unique_ptr<lm::LanguageModel> bigram_model_of(const LmSource& source) {
    Stopwatch clock;
    auto model = assembly::load_bigram_model(source);
    if (!model) {
        VLOG_WARN("veltrana_server::assembly", "language model failed to load, sentences use the other models",
                  log::field("error", LoadError(LoadError::Kind::LanguageModel, model.error()).to_string()),
                  log::field("path", source.path.string()));
        return nullptr;
    }
    // A load can succeed and still hold a null pointer. That is passed on without a warning, and
    // the log below, which dereferences the model, must not be reached with it.
    if (!*model) return nullptr;
    VLOG_INFO("veltrana_server::assembly", "language model loaded", log::field("words", (*model)->word_table()),
              log::field("bigrams", (*model)->successor_table()), log::field("load_ms", clock.ms()));
    return std::move(*model);
}

// Whether the data build noted that the installation's model adds no word
// to the installation's dictionary: only for the very files the manifest
// lists (both were checked against it when they were read), and only when
// the note is the data build's too.
bool listed_by_data_build(const fs::path& model, const fs::path& dictionary) {
    constexpr std::size_t max_note_bytes = 4096;
    const auto model_entry = platform::data_manifest::listed_entry(model);
    const auto dictionary_entry = platform::data_manifest::listed_entry(dictionary);
    const fs::path note = supplement::listed_note_path(model);
    // All three files must be listed before the note is even read; otherwise the answer is no, and
    // the caller goes on to the cache or a build.
    if (!model_entry || !dictionary_entry || !platform::data_manifest::lists(note)) return false;
    auto text = base::file::read_regular(note, max_note_bytes);
    // The check runs on the bytes already in memory, so the text that is parsed next is exactly
    // the text that was verified. A second read could see a changed file.
    if (!text || !platform::data_manifest::verify_bytes(note, *text)) return false;
    return supplement::listed_note_names(*text, *model_entry, *dictionary_entry);
}

// The cached supplement when its stamp matches, else a new one (cached for
// the next start); none when it cannot be built. None to build when the
// data build found the model's words all in the dictionary.
std::optional<Dictionary> supplement_for(const Engine& engine, const lm::trigram::TrigramModel& model,
                                         const TrigramFiles& files, const fs::path& dictionary_path) {
    if (listed_by_data_build(files.model, dictionary_path)) {
        VLOG_INFO("veltrana_server::supplement", "词表里的词词库都有，不补词");
        // An empty dictionary here means there is nothing to add, which is a different answer from
        // the empty optional returned when the build fails.
        return Dictionary();
    }
    // Computed once and used twice: to judge the cached file, and as the version written into a
    // new one.
    const std::string fingerprint = supplement_fingerprint(files.model, dictionary_path);
    if (is_file(files.cache)) {
        auto cached = Dictionary::load(files.cache);
        // A cache that cannot be read, has no metadata or carries another version is not an error:
        // control falls through to the build, which then writes over it.
        if (cached && cached->metadata() && cached->metadata()->version == fingerprint) return std::move(*cached);
    }
    Stopwatch clock;
    // These pointers borrow the engine's own dictionaries, so the engine's list of extras must not
    // change until the build is done. One main and two extra dictionaries give three pointers, the
    // main one first.
    std::vector<const Dictionary*> dictionaries{&engine.main_dictionary};
    for (const Dictionary& extra : engine.extra_dictionaries) dictionaries.push_back(&extra);
    auto built = supplement::build_from_word_list(supplement::TrigramWords(model), dictionaries);
    if (!built) {
        VLOG_WARN("veltrana_server::assembly", "三元模型词表补词失败", log::field("error", built.error().fmt()));
        return std::nullopt;
    }
    VLOG_INFO("veltrana_server::model_words", "三元模型词表补词已生成", log::field("entries", built->slot_count()),
              log::field("build_ms", clock.ms()));
    format::file::Metadata metadata;
    metadata.name = "澄舟三元模型词表补词";
    metadata.license = "LGPL-2.1-or-later";
    // This is the value the cache check compares at the next start. Without it a good cache would
    // never match, and the supplement would be built every time.
    metadata.version = fingerprint;
    std::error_code ignored;
    // An error here needs no handling of its own: if the folder is missing, the write below fails
    // and logs it.
    fs::create_directories(files.cache.parent_path(), ignored);
    // The container is written beside the cache and renamed over it, so a
    // crash never leaves half a cache under its name.
    if (auto written = built->write_container(files.cache, metadata); !written) {
        VLOG_WARN("veltrana_server::model_words", "补词缓存写不了，下次启动重建", log::field("path", files.cache.string()),
                  log::field("error", written.error().fmt()));
    }
    // Returned whether or not the cache was written, so a read-only folder costs build time at the
    // next start but no words now.
    return std::move(*built);
}

}  // namespace

// Keeps the order of the extras but skips null entries and those of another kind, so three extras
// with one such entry give two dictionaries. Positions in the result need not match positions in
// the input.
std::vector<Dictionary> engine_dictionaries(const std::vector<platform::extra_dictionaries::ExtraDictionary>& extras) {
    std::vector<Dictionary> out;
    out.reserve(extras.size());
    for (const auto& extra : extras) {
        const auto* real = dynamic_cast<const platform::scheme::RealDictionary*>(extra.dictionary.get());
        if (real == nullptr) continue;
        Dictionary dictionary = real->get();
        // Set on the local object before it is moved into the result, so the wrapper, reached
        // through a pointer to const, is not changed.
        if (extra.general) dictionary.set_exact_only(true);
        out.push_back(std::move(dictionary));
    }
    return out;
}

// As with the dictionaries, null tables and other kinds are dropped without a log, and the order
// of the rest is kept.
std::vector<std::shared_ptr<const core::engine::AuxCodeTable>> engine_aux_tables(
    const std::vector<std::shared_ptr<const platform::scheme::AuxCodeTable>>& tables) {
    std::vector<std::shared_ptr<const core::engine::AuxCodeTable>> out;
    for (const auto& table : tables) {
        const auto* real = dynamic_cast<const platform::scheme::RealAuxCodeTable*>(table.get());
        // Shares ownership with the wrapper, which keeps the table alive.
        if (real != nullptr) out.emplace_back(table, &real->get());
    }
    return out;
}

std::string LoadError::to_string() const {
    // There is no default case, so a compiler can warn when a new kind has no text. The return
    // after the switch serves only a value outside the enumerators and gives the bare detail.
    switch (kind_) {
        case Kind::Dictionary:
            return "load dictionary: " + detail_;
        case Kind::Glossary:
            return "load glossary: " + detail_;
        case Kind::LanguageModel:
            return "load language model: " + detail_;
    }
    return detail_;
}

base::Result<WordList, dictionary::DictionaryError> open_word_list(const fs::path& path) {
    return WordList::load_file(path, WordList::TextForm::Frequency);
}

base::Result<core::emoji::Table, std::string> load_emoji_table(const fs::path& path) {
    auto text = base::file::read_regular(path, core::emoji::max_data_file_bytes);
    if (!text) return base::err(text.error().describe());
    // Verified before parsing, so a file that fails the manifest check never reaches the parser.
    if (auto same = platform::data_manifest::verify_bytes(path, *text); !same) return base::err(same.error());
    auto table = core::emoji::Table::from_file_text(*text);
    if (!table) return base::err(core::emoji::file_line_message(table.error()));
    return std::move(*table);
}

// Both the stored version and the one compared with it come from here, so a change to the inputs
// or their order makes existing caches stale, and they are rebuilt.
std::string supplement_fingerprint(const fs::path& trigram, const fs::path& dictionary) {
    return platform::model_words::source_stamp({trigram, dictionary});
}

base::Result<Engine, LoadError> assemble_learning_data(AssemblyInputs in) {
    Stopwatch dictionary_clock;
    // Done before any other loading, so a bad dictionary ends the pass early and the fallback
    // repeats little work.
    auto main = load_main_dictionary(in.dictionary_path);
    if (!main) return base::err(main.error());

    auto learner = load_learner(in.user_dirs);
    // The counts are logged here because the next statement moves both the dictionary and the
    // learner away.
    VLOG_INFO("veltrana_server::assembly", "dictionary and learning data loaded", log::field("entries", main->slot_count()),
              log::field("learned", learner.frequencies().size()), log::field("dictionary_ms", dictionary_clock.ms()));

    Engine engine = Engine::create(std::move(*main))
                        .with_user_data(std::make_unique<learning::frequency_learner::LearnerStore>(std::move(learner)));

    std::vector<fs::path> user_dictionary_folders;
    // Without user directories the engine gets no usage statistics, commit observer, vocabulary
    // book or input log, even when the input log is switched on, and the list of user dictionary
    // folders stays empty.
    if (in.user_dirs) {
        const fs::path records = in.user_dirs->records_dir();
        engine = std::move(engine)
                     .with_usage_stats(std::make_unique<learning::usage_stats::UsageStatsRecorder>(
                         learning::usage_stats::UsageStats::load(records)))
                     .with_commit_observer(std::make_unique<learning::panel_usage::PanelUsageRecorder>(
                         learning::panel_usage::PanelUsage::load(records)))
                     .with_vocabulary_book(std::make_unique<learning::vocabulary_book::VocabularyBookRecorder>(
                         learning::vocabulary_book::VocabularyBook::load(records / "user-vocab.tsv")));
        if (in.input_log) {
            const fs::path path = in.user_dirs->input_log_path();
            VLOG_INFO("veltrana_server::assembly", "input log enabled", log::field("path", path.string()));
            engine = std::move(engine).with_input_log(std::make_unique<learning::input_log::InputLogSinkAdapter>(
                learning::input_log::InputLog::open(path)));
        }
        const auto folders = in.user_dirs->dictionary_dirs();
        user_dictionary_folders.assign(folders.begin(), folders.end());
    }

    // Must come before the trigram block, because the supplement is built against the engine's
    // extra dictionaries as well as the main one.
    engine.set_extra_dictionaries(engine_dictionaries(
        platform::extra_dictionaries::load_all(in.generated_dicts, user_dictionary_folders, in.dictionaries)));
    engine.set_disabled_dictionary_list(in.dictionaries.disabled);
    engine.set_base_dictionary_enabled(in.dictionaries.base);

    platform::code_tables::AuxFolders aux_folders;
    aux_folders.builtin_codes = in.generated_codes;
    aux_folders.builtin_schemes = in.generated_schemes;
    if (in.user_dirs) {
        aux_folders.user_codes = in.user_dirs->custom_codes_dir();
        aux_folders.custom = in.user_dirs->custom_dir();
    }
    // Neither table serves plain pinyin typing: each is checked and read
    // when first needed, with the same checks and messages as at start.
    engine.set_aux_code_loader([aux_folders, config = in.aux_code] {
        // The folders and the configuration are captured by value, since the engine may call this
        // after the inputs of this function are gone.
        return engine_aux_tables(platform::code_tables::load_aux_table(aux_folders, config));
    });

    if (in.english_words) {
        // A broken word list costs the English candidates, not the engine.
        auto words = load_english_words(*in.english_words);
        if (words) {
            VLOG_INFO("veltrana_server::assembly", "english word list loaded", log::field("words", words->entry_count()));
            engine = std::move(engine).with_english_words(std::move(*words));
        } else {
            VLOG_WARN("veltrana_server::assembly", "english word list failed to load, no english candidates",
                      log::field("error", LoadError(LoadError::Kind::Dictionary, words.error()).to_string()),
                      log::field("path", in.english_words->string()));
        }
    }

    if (in.english_pronunciations) {
        // The path is copied into the loader for the same reason. A failed load gives an empty
        // optional.
        engine.set_pronunciations_loader([path = *in.english_pronunciations] { return load_pronunciations(path); });
    }

    // The built-in emoji, symbol and kaomoji tables come with it, also
    // without any table file.
    engine = std::move(engine).with_emoji_table(load_emoji_tables(in.emoji_tables));

    // Stays null until a trigram model supplies its scoring part, and that decides below whether
    // the bigram model is read at all.
    std::unique_ptr<lm::LanguageModel> model;
    // A configured model whose file is absent is passed over without a warning; only a file that
    // exists and fails to load is logged.
    if (in.trigram && is_file(in.trigram->model)) {
        Stopwatch clock;
        auto models = map_trigram_models(in.trigram->model);
        if (models) {
            VLOG_INFO("veltrana_server::assembly", "三元模型已加载", log::field("unigrams", models->search->vocab_size()),
                      log::field("trigrams", models->search->trigram_count()), log::field("load_ms", clock.ms()));
            // Has to run before the next line, which moves the search part into the engine: the
            // supplement reads its words through that same pointer.
            engine.set_supplement_dictionary(supplement_for(engine, *models->search, *in.trigram, in.dictionary_path));
            engine.set_trigram_search(std::move(models->search));
            model = std::move(models->scoring);
        } else {
            VLOG_WARN("veltrana_server::assembly", "三元模型加载失败，整句只用二元模型",
                      log::field("path", in.trigram->model.string()), log::field("error", models.error()));
        }
    }

    // The bigram model is read only where no trigram model scores: the
    // trigram model alone ranks at least as well, and the bigram file would
    // be held in memory whole beside it.
    if (!model) model = bigram_model_of(in.language_model);
    // The pointer may still be null here, when neither a trigram nor a bigram model could be used.
    engine = std::move(engine).with_language_model(std::move(model));
    if (in.trigram && use_model_word_marks(engine, in.trigram->model)) {
        VLOG_INFO("veltrana_server::assembly", "main dictionary marks the words the trigram model knows");
    }
    return engine;
}

// Each attempt works on its own copy of the inputs, because the assembly takes them by value and
// the retry needs them whole.
base::Result<Assembled, LoadError> assemble_with_fallback(const AssemblyInputs& inputs, const fs::path& resources) {
    auto first = assemble_learning_data(inputs);
    if (first) return Assembled{std::move(*first), std::nullopt};
    VLOG_ERROR("veltrana_server::assembly", "正式词库装配失败，回落样例词库", log::field("error", first.error().to_string()),
               log::field("dict", inputs.dictionary_path.string()));
    AssemblyInputs retry = inputs;
    // Only the dictionary path changes; every other input goes through the second pass as before.
    retry.dictionary_path = sample_dictionary(resources);
    auto second = assemble_learning_data(std::move(retry));
    if (!second) {
        VLOG_ERROR("veltrana_server::assembly", "sample dictionary failed to assemble too",
                   log::field("error", second.error().to_string()));
        // The caller gets the second error; the first one is only in the log by now.
        return base::err(std::move(second).error());
    }
    // The first error travels with the working engine, so a caller can tell that the sample
    // dictionary is in use. After a first-pass success that field is empty.
    return Assembled{std::move(*second), std::move(first).error()};
}

}  // namespace veltrana::server::assembly
