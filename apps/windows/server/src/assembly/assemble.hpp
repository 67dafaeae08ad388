#pragma once
// Turns the assembly inputs into one ready engine: the main dictionary, the
// learning store and the user's records, the extra dictionaries and aux-code
// tables, the English word list and pronunciations, the emoji tables and the
// language models with the vocabulary supplement of the trigram model.
//
// The main dictionary, the English word list and the bigram model are the
// engine's ground: when one of them cannot be read the assembly fails. Every
// other piece is logged and left out when it cannot be used.

#include "assembly/inputs.hpp"

#include "veltrana-core/emoji/table.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"

#include "veltrana-base/result.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <string>

namespace veltrana::server::assembly {

class LoadError {
public:
    enum class Kind : std::uint8_t { Dictionary, Glossary, LanguageModel };

    LoadError() = default;
    LoadError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind() const { return kind_; }
    // The underlying error's text.
    const std::string& detail() const { return detail_; }
    // "load dictionary: ", "load glossary: " or "load language model: " and
    // the underlying error's text.
    std::string to_string() const;

private:
    Kind kind_ = Kind::Dictionary;
    std::string detail_;
};

// A container when the file starts with the container magic, else the
// frequency text form.
base::Result<dictionary::word_list::WordList, dictionary::DictionaryError> open_word_list(
    const std::filesystem::path& path);

// The emoji table of a file; a bad line gives "emoji table line N: malformed
// entry".
base::Result<core::emoji::Table, std::string> load_emoji_table(const std::filesystem::path& path);

// The supplement cache's metadata version: the stamp of the trigram model
// and the main dictionary.
std::string supplement_fingerprint(const std::filesystem::path& trigram, const std::filesystem::path& dictionary);

// The platform's loaders hand out their own wrappers of the dictionary
// library's objects; the engine takes the objects themselves. A general
// dictionary answers exact lookups only.
std::vector<dictionary::Dictionary> engine_dictionaries(
    const std::vector<platform::extra_dictionaries::ExtraDictionary>& extras);
std::vector<std::shared_ptr<const core::engine::AuxCodeTable>> engine_aux_tables(
    const std::vector<std::shared_ptr<const platform::scheme::AuxCodeTable>>& tables);

base::Result<core::engine::Engine, LoadError> assemble_learning_data(AssemblyInputs inputs);

struct Assembled {
    core::engine::Engine engine;
    // Why the configured dictionary failed, when the sample stands in.
    std::optional<LoadError> first_failure;
};

// The assembly with the configured dictionary, and once more with the
// sample dictionary when that fails. Both failures are logged.
base::Result<Assembled, LoadError> assemble_with_fallback(const AssemblyInputs& inputs,
                                                          const std::filesystem::path& resources);

}  // namespace veltrana::server::assembly
