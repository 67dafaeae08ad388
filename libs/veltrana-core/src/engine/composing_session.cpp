// The boundaries of typing sessions in the input log, the scheme label
// those records carry, and the host application in front.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/text/script.hpp"
#include "veltrana-core/engine/reading.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace veltrana::core::engine {

namespace {


}  // namespace

// Zhuyin is asked first, so it hides a shuangpin layout that is also set. Plain pinyin alone gives
// an empty label; the word "pinyin" appears only when joined to a code scheme, as in "pinyin+" and
// the scheme's name. With the phonetic side off, the code scheme's name stands alone.
std::string Engine::scheme_label() const {
    std::string phonetic;
    if (zhuyin) {
        phonetic = "zhuyin";
    } else if (shuangpin_layout) {
        phonetic = shuangpin_layout->name;
    }
    if (!code_scheme) return phonetic;
    if (!phonetic_enabled) return code_scheme->name;
    return (phonetic.empty() ? std::string("pinyin") : phonetic) + "+" + code_scheme->name;
}

void Engine::log_session_start(std::string_view version, std::string_view platform) {
    // Runs ahead of the suppression test, so it happens even when no session record is written,
    // and anything it logs stands before that record.
    flush_passthrough();
    if (input_log_suppressed) return;
    const bool model = rescore_worker.has_value() || choice_worker.has_value();
    input_log->append("session", nlohmann::json{{"v", 1},
                                                {"version", std::string(version)},
                                                {"platform", std::string(platform)},
                                                {"model", model},
                                                {"scheme", scheme_label()}});
}

void Engine::finish_session() {
    commit_chain.reset();
    pair_state = punctuation::PairState{};
    edit_snapshots.clear();
    flush_passthrough();
    // The buffer is flushed whatever the settings are; the conditions inside decide only whether
    // the finished sentence is also sent for translation.
    if (auto sentence = sentence_buffer.flush(*vocabulary)) {
        const std::optional<Language> language = learning_translator->language();
        if (language && !private_mode && !input_log_suppressed && gloss_fallback->enabled() && text::has_cjk_ideograph(*sentence)) {
            gloss_fallback->request_sentence_translation(*language, *sentence);
        }
    }
    if (committed_since_session) {
        // Cleared before suppression is looked at: a suppressed session still uses up its break,
        // and none is written late for it.
        committed_since_session = false;
        if (!input_log_suppressed) {
            nlohmann::json fields = nlohmann::json::object();
            // An unknown host is written as an explicit null, so the "app" key is present in every
            // break record.
            fields["app"] = host_app ? nlohmann::json(*host_app) : nlohmann::json(nullptr);
            input_log->append("break", fields);
        }
    }
}

void Engine::set_app_name(std::optional<std::string> name) {
    // The history must get its copy first, because the next line moves the string out of name. No
    // name reaches the history as an empty string, while host_app keeps the absence.
    history.set_app(name.value_or(std::string()));
    host_app = std::move(name);
}

std::optional<std::vector<std::string>> Engine::reading_of(const Candidate& candidate) const {
    return reading::reading_of(*this, candidate);
}

}  // namespace veltrana::core::engine
