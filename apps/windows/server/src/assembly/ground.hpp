#pragma once
// The engine's ground data: the main dictionary, the English word list and
// the language models. Start-up's assembly reads them with these, and the
// watcher of a running engine reads them again with the same ones when one
// of their files is replaced, so that a file is judged alike either way.
// Nothing here logs: each caller says what a refusal costs it.

#include "assembly/assemble.hpp"
#include "assembly/inputs.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-lm/bigram_model.hpp"
#include "veltrana-lm/language_model.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace veltrana::server::assembly {

// The main dictionary at `path`; a file holding no entry is refused, as
// typing would go on with nothing but the extra dictionaries.
base::Result<dictionary::Dictionary, LoadError> load_main_dictionary(const std::filesystem::path& path);

// The English word list at `path`; a list holding no word is refused.
base::Result<dictionary::word_list::WordList, std::string> load_english_words(const std::filesystem::path& path);

// The bigram model of the source; null for a source of kind None.
base::Result<std::unique_ptr<lm::BigramModel>, std::string> load_bigram_model(const LmSource& source);

// The trigram model mapped once: the sentence search holds it, and the
// language model scores through the same mapping.
struct TrigramModels {
    std::shared_ptr<const lm::trigram::TrigramModel> search;
    std::unique_ptr<lm::LanguageModel> scoring;
};
base::Result<TrigramModels, std::string> map_trigram_models(const std::filesystem::path& path);

// Puts the main dictionary's word marks to use when they were made for the
// model the engine scores with, mapped by map_trigram_models from
// `model_path`: only a model file the manifest lists, which that mapping
// checked against it, is known to be the file the marks name. Otherwise
// (another model, a user's own, no marks) every word is asked of the model.
// Whether they are in use.
bool use_model_word_marks(core::engine::Engine& engine, const std::filesystem::path& model_path);

}  // namespace veltrana::server::assembly
