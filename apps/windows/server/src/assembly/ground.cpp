#include "assembly/ground.hpp"

#include "veltrana-platform/data_manifest.hpp"

#include <utility>

namespace veltrana::server::assembly {

namespace fs = std::filesystem;
using dictionary::Dictionary;
using dictionary::word_list::WordList;

namespace {

// Files of the installation are checked against the data build's manifest
// before they are mapped; the refusal names the file.
base::Result<void, std::string> verify_data_file(const fs::path& path) {
    auto same = platform::data_manifest::verify_file(path);
    if (!same) return base::err(path.string() + ": " + same.error());
    return {};
}

}  // namespace

base::Result<Dictionary, LoadError> load_main_dictionary(const fs::path& path) {
    if (auto same = verify_data_file(path); !same) return base::err(LoadError(LoadError::Kind::Dictionary, same.error()));
    auto main = Dictionary::load(path);
    if (!main) return base::err(LoadError(LoadError::Kind::Dictionary, main.error().fmt()));
    if (main->slot_count() == 0) {
        return base::err(LoadError(LoadError::Kind::Dictionary, path.string() + ": holds no entries"));
    }
    return std::move(*main);
}

base::Result<WordList, std::string> load_english_words(const fs::path& path) {
    if (auto same = verify_data_file(path); !same) return base::err(same.error());
    auto opened = open_word_list(path);
    if (!opened) return base::err(opened.error().fmt());
    if (opened->entry_count() == 0) return base::err(path.string() + ": holds no words");
    return std::move(*opened);
}

base::Result<std::unique_ptr<lm::BigramModel>, std::string> load_bigram_model(const LmSource& source) {
    if (source.kind == LmSource::Kind::None) return std::unique_ptr<lm::BigramModel>();
    if (auto same = verify_data_file(source.path); !same) return base::err(same.error());
    if (source.kind == LmSource::Kind::Text) {
        if (auto same = verify_data_file(source.bigram_path); !same) return base::err(same.error());
    }
    auto model = source.kind == LmSource::Kind::Container ? lm::BigramModel::map(source.path)
                                                          : lm::BigramModel::load(source.path, source.bigram_path);
    if (!model) return base::err(model.error().to_string());
    return std::make_unique<lm::BigramModel>(std::move(*model));
}

base::Result<TrigramModels, std::string> map_trigram_models(const fs::path& path) {
    // Checked once for both mappings.
    if (auto same = verify_data_file(path); !same) return base::err(same.error());
    auto search = lm::trigram::TrigramModel::map(path);
    if (!search) return base::err(search.error().to_string());
    auto scoring = lm::trigram::TrigramModel::map(path);
    if (!scoring) return base::err(scoring.error().to_string());
    TrigramModels models;
    models.search = std::make_shared<const lm::trigram::TrigramModel>(std::move(*search));
    models.scoring = std::make_unique<lm::trigram::TrigramModel>(std::move(*scoring));
    return models;
}

std::unique_ptr<lm::LanguageModel> combined_language_model(std::unique_ptr<lm::LanguageModel> trigram,
                                                           std::unique_ptr<lm::LanguageModel> bigram) {
    if (trigram && bigram) return std::make_unique<lm::InterpolatedModel>(std::move(trigram), std::move(bigram), 0.5);
    return trigram ? std::move(trigram) : std::move(bigram);
}

}  // namespace veltrana::server::assembly
