/*
 * Decides which data files the engine will be assembled from, by asking only whether they exist;
 * their contents are judged later by the loaders. find_inputs settles the main dictionary, then
 * creates the user's folders, then looks for the glossaries, since these may lie among the
 * downloads. Where a file has several possible places or forms, the first one present wins and the
 * rest are not looked at. The missing files are logged last, from the filled inputs.
 */
#include "assembly/inputs.hpp"

#include "assembly/glossary.hpp"
#include "assembly/paths.hpp"

#include "veltrana-base/log/log.hpp"

#include <cstdlib>

namespace veltrana::server::assembly {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

// The value is copied at once, because the text getenv points to may change with the environment.
// A variable that is set but empty still counts as set.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<TrigramFiles> trigram_files(const fs::path& resources, const platform::UserDirs& dirs) {
    const fs::path relative = fs::path("tavun-ngram") / "zh.ngram";
    const fs::path user_model = dirs.models_dir() / relative;
    // replace_extension changes the path in place, hence the copy. It swaps ".ngram" for
    // ".words.vt", so the cache of "zh.ngram" is "zh.words.vt" beside it.
    if (is_file(user_model)) return TrigramFiles{user_model, fs::path(user_model).replace_extension("words.vt")};
    // The installation's model is read-only data: its word cache goes to the
    // user's cache folder instead of beside it.
    const fs::path bundled = resources / "data" / "generated" / relative;
    if (is_file(bundled)) {
        return TrigramFiles{bundled, dirs.cache_dir() / "tavun-ngram" / "zh.words.vt"};
    }
    return std::nullopt;
}

// The installation's ground files that are missing, each logged with what
// stands in: without them typing still works, but worse, and nobody would
// know why.
void log_missing_data(const fs::path& resources, const AssemblyInputs& in, bool dictionary_redirected) {
    const fs::path generated = resources / "data" / "generated";
    // One warning covers the whole folder; going on would add a warning for each file in it.
    if (!is_folder(generated)) {
        VLOG_WARN("veltrana_server::assembly",
                  "安装数据目录不在：只有样例词库，没有英文词、语言模型、附加词库和编码表",
                  log::field("path", generated.string()));
        return;
    }
    // The fallback is recognised by its path. The flag is needed too: a redirect may name the
    // sample dictionary itself, and then nothing is missing.
    if (!dictionary_redirected && in.dictionary_path == sample_dictionary(resources)) {
        VLOG_WARN("veltrana_server::assembly", "main dictionary missing, the sample dictionary stands in",
                  log::field("path", (generated / "dict.vt").string()));
    }
    if (!in.english_words) {
        VLOG_WARN("veltrana_server::assembly", "english word list missing, no english candidates",
                  log::field("path", (generated / "english.vt").string()));
    }
    if (in.language_model.kind == LmSource::Kind::None) {
        VLOG_WARN("veltrana_server::assembly", "language model missing, sentences use the other models",
                  log::field("path", (generated / "lm.vt").string()));
    }
}

}  // namespace

LmSource lm_source(const fs::path& folder) {
    const fs::path container = folder / "lm.vt";
    if (is_file(container)) return LmSource::container(container);
    const fs::path unigrams = folder / "lm-unigram.tsv";
    const fs::path bigrams = folder / "lm-bigram.tsv";
    // The two text files are useful only together: unigrams without bigrams count as no model.
    if (is_file(unigrams) && is_file(bigrams)) return LmSource::text(unigrams, bigrams);
    return LmSource::none();
}

FoundInputs find_inputs(const fs::path& resources, const std::optional<platform::UserDirs>& user_dirs,
                        const platform::config::Config& config) {
    FoundInputs found;
    found.resources = resources;
    AssemblyInputs& in = found.inputs;

    in.learning_language = learning_language(config.general);

    const std::optional<std::string> redirected = env("VELTRANA_DICT");
    if (redirected) {
        // Taken as given, without asking whether the file exists: a wrong redirect does not fall
        // back to the installation's dictionary here.
        in.dictionary_path = fs::path(*redirected);
    } else if (auto generated = generated_file(resources, "dict.vt")) {
        in.dictionary_path = std::move(*generated);
    } else {
        in.dictionary_path = sample_dictionary(resources);
    }
    found.dictionary_path = in.dictionary_path;

    // Stays empty without user folders, and the glossary searches below then have no downloads to
    // look in.
    std::optional<fs::path> downloads;
    if (user_dirs) {
        user_dirs->ensure_created();
        downloads = user_dirs->downloads_dir();
    }

    if (in.learning_language) {
        std::optional<fs::path> glossary;
        if (auto value = env("VELTRANA_GLOSSARY")) {
            glossary = fs::path(*value);
        } else {
            glossary = find_glossary(resources, downloads, *in.learning_language);
        }
        // This also tests a redirected path. If VELTRANA_GLOSSARY names no file, there is no
        // learning glossary, and the usual places are not searched instead.
        if (glossary && is_file(*glossary)) in.learning_glossary = std::move(glossary);
    }

    in.generated_dicts = generated_folder(resources, "dicts");
    in.generated_codes = generated_folder(resources, "codes");
    // Looked for whatever the learning language is, even when that is off.
    in.en_zh_glossary = find_glossary(resources, downloads, core::Language::Chinese);
    in.english_words = generated_file(resources, "english.vt");
    in.english_pronunciations = generated_file(resources, "english-ipa.vt");
    in.emoji_tables = emoji_list_paths(resources);
    in.language_model = lm_source(resources / "data" / "generated");
    in.generated_schemes = schemes_folder(resources);
    found.schemes_folder = in.generated_schemes;

    in.dictionaries = config.dictionaries;
    in.aux_code = config.aux_code;
    in.user_dirs = user_dirs;
    in.input_log = config.general.input_log;
    // Even the installation's model needs the user's folders, as its word cache is written there;
    // without them no trigram model is used.
    if (user_dirs) in.trigram = trigram_files(resources, *user_dirs);
    // Must stay after the lines above: it reads the dictionary path, the word list and the
    // language model, and would report them missing if they were not filled yet.
    log_missing_data(resources, in, redirected.has_value());
    return found;
}

}  // namespace veltrana::server::assembly
