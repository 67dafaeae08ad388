#pragma once
// What the assembly of the engine is given: the data files found in the
// installation and the user's folders, and the configuration sections it
// needs. Start-up fills it once; each assembly attempt takes a copy.

#include "veltrana-core/language/labels.hpp"
#include "veltrana-platform/config/aux_code.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/config/dictionaries.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::assembly {

// Where the bigram model comes from.
struct LmSource {
    enum class Kind : std::uint8_t { None, Container, Text };
    Kind kind = Kind::None;
    // The container, or the unigram file of the text form.
    std::filesystem::path path;
    // The bigram file of the text form.
    std::filesystem::path bigram_path;

    static LmSource none() { return {}; }
    static LmSource container(std::filesystem::path path) { return {Kind::Container, std::move(path), {}}; }
    static LmSource text(std::filesystem::path unigrams, std::filesystem::path bigrams) {
        return {Kind::Text, std::move(unigrams), std::move(bigrams)};
    }
    friend bool operator==(const LmSource&, const LmSource&) = default;
};

// "lm.vt" in the folder when it is a file; else "lm-unigram.tsv" and
// "lm-bigram.tsv" when both are; else none.
LmSource lm_source(const std::filesystem::path& folder);

// The trigram model and where the supplement built from its words is cached.
struct TrigramFiles {
    std::filesystem::path model;
    std::filesystem::path cache;
};

struct AssemblyInputs {
    std::filesystem::path dictionary_path;
    std::vector<std::filesystem::path> emoji_tables;
    platform::config::DictionariesConfig dictionaries;
    platform::config::AuxCodeConfig aux_code;
    std::optional<std::filesystem::path> en_zh_glossary;
    std::optional<std::filesystem::path> english_words;
    std::optional<std::filesystem::path> english_pronunciations;
    std::optional<std::filesystem::path> generated_dicts;
    std::optional<std::filesystem::path> generated_codes;
    std::optional<std::filesystem::path> generated_schemes;
    std::optional<platform::UserDirs> user_dirs;
    std::optional<core::Language> learning_language;
    std::optional<std::filesystem::path> learning_glossary;
    LmSource language_model;
    // Only with user folders: the user's downloaded model, else the one the
    // installation carries.
    std::optional<TrigramFiles> trigram;
    bool input_log = true;
};

// The inputs and what start-up keeps of their search.
struct FoundInputs {
    AssemblyInputs inputs;
    // The resource folder everything was looked for in.
    std::filesystem::path resources;
    // The dictionary the first attempt uses (kept for the "ready" line).
    std::filesystem::path dictionary_path;
    std::optional<std::filesystem::path> schemes_folder;
};

// Fills the inputs from the resource folder (platform::resources::
// resource_folder), the user folders (none when they cannot be located;
// created when they can) and the configuration. VELTRANA_DICT and
// VELTRANA_GLOSSARY redirect the main dictionary and the learning-language
// glossary. The installation's ground files that are missing are logged with
// what stands in for them.
FoundInputs find_inputs(const std::filesystem::path& resources, const std::optional<platform::UserDirs>& user_dirs,
                        const platform::config::Config& config);

}  // namespace veltrana::server::assembly
