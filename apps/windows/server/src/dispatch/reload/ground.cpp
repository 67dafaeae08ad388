// The ground data read again while the engine runs: the main dictionary,
// the English word list and the language models, through the same loaders
// start-up uses. A file that cannot be read is refused and the engine keeps
// what it holds; a mapping cut short under it already reads as zeros.

#include "dispatch/reload/reload.hpp"

#include "assembly/ground.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/memory.hpp"

#include <utility>

namespace veltrana::server::dispatch::reload {

namespace fs = std::filesystem;
namespace log = base::log;

std::vector<fs::path> GroundFiles::model_paths() const {
    std::vector<fs::path> out;
    if (bigram_model.kind != assembly::LmSource::Kind::None) out.push_back(bigram_model.path);
    if (bigram_model.kind == assembly::LmSource::Kind::Text) out.push_back(bigram_model.bigram_path);
    if (trigram_model) out.push_back(*trigram_model);
    return out;
}

namespace {

void refused(std::string_view part, const fs::path& file, const std::string& error) {
    VLOG_WARN("veltrana_server::dispatch::reload", "主数据文件换了但读不了，继续用原来的", log::field("part", part),
              log::field("file", file.string()), log::field("error", error));
}

void reloaded(std::string_view part, const fs::path& file) {
    VLOG_INFO("veltrana_server::dispatch::reload", "主数据文件已重新读取", log::field("part", part),
              log::field("file", file.string()));
}

std::optional<GroundData::Models> reload_models(const GroundFiles& files) {
    GroundData::Models models;
    std::unique_ptr<lm::LanguageModel> trigram;
    if (files.trigram_model) {
        auto mapped = assembly::map_trigram_models(*files.trigram_model);
        if (!mapped) {
            refused("language models", *files.trigram_model, mapped.error());
            return std::nullopt;
        }
        models.trigram_search = std::move(mapped->search);
        trigram = std::move(mapped->scoring);
    }
    if (trigram) {
        // As at start-up: no bigram model beside a trigram model.
        models.model = std::move(trigram);
        return models;
    }
    auto bigram = assembly::load_bigram_model(files.bigram_model);
    if (!bigram) {
        refused("language models", files.bigram_model.path, bigram.error());
        return std::nullopt;
    }
    models.model = std::move(*bigram);
    return models;
}

void install_ground_data(DispatchState& s, GroundData data) {
    const GroundFiles& files = s.reload.data_locations.ground;
    if (data.main_dictionary) {
        s.engine.set_main_dictionary(std::move(*data.main_dictionary));
        reloaded("main dictionary", files.main_dictionary);
    }
    if (data.english_words) {
        s.engine.set_english_words(std::move(*data.english_words));
        reloaded("english words", *files.english_words);
    }
    if (data.models) {
        // The search first: the model's setter empties the caches both fill.
        s.engine.set_trigram_search(std::move(data.models->trigram_search));
        s.engine.set_language_model(std::move(data.models->model));
        for (const fs::path& path : files.model_paths()) reloaded("language models", path);
    }
    // Marks belong to one dictionary and one mapping of the model: a new
    // either one starts without them, and every word would be asked of the
    // model until the next start.
    if ((data.main_dictionary || data.models) && files.trigram_model) {
        assembly::use_model_word_marks(s.engine, *files.trigram_model);
    }
    // The replaced data is gone: its heap goes back, as after start-up.
    platform::memory::release_free_memory();
}

}  // namespace

namespace state {

GroundData reload_ground_data(const GroundFiles& files, GroundParts parts) {
    GroundData out;
    if (parts.main_dictionary) {
        auto main = assembly::load_main_dictionary(files.main_dictionary);
        if (main) {
            out.main_dictionary = std::move(*main);
        } else {
            refused("main dictionary", files.main_dictionary, main.error().detail());
        }
    }
    if (parts.english_words && files.english_words) {
        auto words = assembly::load_english_words(*files.english_words);
        if (words) {
            out.english_words = std::move(*words);
        } else {
            refused("english words", *files.english_words, words.error());
        }
    }
    if (parts.models) out.models = reload_models(files);
    return out;
}

}  // namespace state

void start_ground_reload(DispatchState& s, GroundParts parts) {
    ReloadState& watch = s.reload;
    // A load still running goes with its result: what it was to read is
    // read by this one.
    parts |= watch.ground_loading;
    auto pending = background::start<GroundData>(
        load_thread, [files = watch.data_locations.ground, parts] { return state::reload_ground_data(files, parts); },
        waker_of(s.engine));
    if (pending) {
        watch.ground_load.emplace(std::move(*pending));
        watch.ground_loading = parts;
        return;
    }
    watch.ground_load.reset();
    watch.ground_loading = {};
    install_ground_data(s, state::reload_ground_data(watch.data_locations.ground, parts));
}

void collect_ground_load(DispatchState& s) {
    ReloadState& watch = s.reload;
    if (!watch.ground_load) return;
    std::optional<GroundData> loaded;
    if (watch.ground_load->take(loaded) == background::Pending<GroundData>::State::Running) return;
    watch.ground_load.reset();
    watch.ground_loading = {};
    if (loaded) install_ground_data(s, std::move(*loaded));
}

}  // namespace veltrana::server::dispatch::reload
