/*
 * Turns the paths of the ground files into ready models, or into a refusal the caller can report.
 * Each loader follows the same order: compare the file with the manifest, open it, then (for the
 * dictionary and the word list) refuse one that opened but is empty. The trigram model is mapped
 * once and handed out twice, bare for the search and wrapped as a language model for scoring.
 * use_model_word_marks comes after these, once the engine holds both its main dictionary and its
 * language model, as it reads the two from there.
 */
#include "assembly/ground.hpp"

#include "veltrana-platform/data_manifest.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The language model's view of a trigram model that the sentence search
// holds too: one mapping of the file serves both, as neither changes it.
class SharedTrigramModel final : public lm::LanguageModel {
public:
    explicit SharedTrigramModel(std::shared_ptr<const lm::trigram::TrigramModel> model) : model_(std::move(model)) {}

    std::optional<double> pair_score(std::optional<std::string_view> previous, std::string_view word) const override {
        return model_->pair_score(previous, word);
    }
    std::optional<double> triple_score(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                       std::string_view word) const override {
        return model_->triple_score(older, previous, word);
    }
    void triple_scores(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                       std::span<const std::string_view> words, std::span<std::optional<double>> out) const override {
        model_->triple_scores(older, previous, words, out);
    }
    void triple_scores_after_each(std::span<const lm::WordsBefore> contexts, std::span<const std::string_view> words,
                                  std::span<std::optional<double>> out) const override {
        model_->triple_scores_after_each(contexts, words, out);
    }
    std::vector<std::string> successors(std::string_view word, std::size_t limit) const override {
        return model_->successors(word, limit);
    }
    bool is_empty() const override { return model_->is_empty(); }
    // Gives the wrapped model itself, so that use_model_word_marks can read its identity through
    // the engine's language model. The pointer is not an owner: it holds only while something
    // still shares the model.
    const lm::trigram::TrigramModel* numbered() const override { return model_.get(); }

private:
    // A share, not a reference: the mapping stays until both this view and the search's pointer
    // are gone, in whichever order they are dropped.
    std::shared_ptr<const lm::trigram::TrigramModel> model_;
};

}  // namespace

base::Result<Dictionary, LoadError> load_main_dictionary(const fs::path& path) {
    // A manifest mismatch, a failed load and an empty dictionary all carry the kind Dictionary;
    // only the text tells them apart.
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
    // Success with a null pointer: a caller has to test the pointer as well as the result before
    // it scores with it.
    if (source.kind == LmSource::Kind::None) return std::unique_ptr<lm::BigramModel>();
    if (auto same = verify_data_file(source.path); !same) return base::err(same.error());
    // The text form is two files, and the check above covered only the unigrams. A container
    // leaves bigram_path empty, so there is nothing more to verify for it.
    if (source.kind == LmSource::Kind::Text) {
        if (auto same = verify_data_file(source.bigram_path); !same) return base::err(same.error());
    }
    auto model = source.kind == LmSource::Kind::Container ? lm::BigramModel::map(source.path)
                                                          : lm::BigramModel::load(source.path, source.bigram_path);
    if (!model) return base::err(model.error().to_string());
    return std::make_unique<lm::BigramModel>(std::move(*model));
}

base::Result<TrigramModels, std::string> map_trigram_models(const fs::path& path) {
    // The manifest is asked first, the file mapped only when it agrees.
    if (auto same = verify_data_file(path); !same) return base::err(same.error());
    auto mapped = lm::trigram::TrigramModel::map(path);
    if (!mapped) return base::err(mapped.error().to_string());
    TrigramModels models;
    // The search's pointer is made first because the scoring view copies it; after the return the
    // model has two owners.
    models.search = std::make_shared<const lm::trigram::TrigramModel>(std::move(*mapped));
    models.scoring = std::make_unique<SharedTrigramModel>(models.search);
    return models;
}

bool use_model_word_marks(core::engine::Engine& engine, const fs::path& model_path) {
    Dictionary& main = engine.main_dictionary;
    // Reset before the checks, so that each early return leaves no identity behind from an earlier
    // call, such as that of a model since replaced.
    main.use_marks_for(0);
    const lm::trigram::TrigramModel* model = engine.language_model ? engine.language_model->numbered() : nullptr;
    const std::optional<dictionary::ModelFile> marked = main.marks_model_file();
    if (model == nullptr || !marked) return false;
    const std::optional<platform::data_manifest::Entry> entry = platform::data_manifest::listed_entry(model_path);
    // The manifest's size and digest stand for the model file here; both must equal what the marks
    // recorded, and a model the manifest does not list fails at once.
    if (!entry || dictionary::ModelFile{entry->size, entry->digest} != *marked) return false;
    // Ties the marks to the model the engine holds now. When the engine is given another model or
    // main dictionary, this function has to run again.
    main.use_marks_for(model->identity());
    return true;
}

}  // namespace veltrana::server::assembly
