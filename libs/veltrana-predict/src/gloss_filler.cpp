/*
 * Queues word glosses and, when the setting allows it, phrase translations for worker threads that
 * ask the chat service, so a caller can hand in work and collect the answers later. start checks
 * the key, builds one client and gives each thread its own State with a client and the worker ends
 * of two unbounded channels. The request methods push into one channel of a pair, and the take
 * methods drain the other. A send that fails is logged and its request is lost, since the caller
 * gets no return value.
 */
#include "veltrana-predict/gloss_filler.hpp"

#include "veltrana-predict/cloud_predictor.hpp"

#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_predict::gloss::cloud_gloss_filler"

namespace veltrana::predict {

namespace log = base::log;
namespace fs = std::filesystem;

base::Result<std::unique_ptr<CloudGlossFiller>, PredictError> CloudGlossFiller::start(
    const platform::config::PredictConfig& config, const std::optional<fs::path>& usage_file) {
    // The key comes first: a rejected configuration returns its error here, before a channel or a
    // thread exists.
    auto key = cloud::checked_key(config);
    if (!key) return base::err(std::move(key).error());
    ChatClient client(cloud::chat_settings(config), std::move(*key));
    // This has to precede the copy and the move of the client below, so that both workers start
    // from a client that already has the file.
    client.set_usage_file(usage_file);

    auto [gloss_tx, gloss_rx] = base::channel::unbounded<gloss::GlossRequest>();
    auto [glossed_tx, glossed_rx] = base::channel::unbounded<std::pair<core::Language, gloss::Gloss>>();
    {
        struct State {
            ChatClient client;
            base::channel::Receiver<gloss::GlossRequest> rx;
            base::channel::Sender<std::pair<core::Language, gloss::Gloss>> tx;
        };
        // A copy of the client shares what it learnt of the service.
        auto state = std::make_shared<State>(State{client, std::move(gloss_rx), std::move(glossed_tx)});
        // The body and both callbacks hold the state through the shared pointer, so the client and
        // the channel ends live on after start has returned, until the last holder is gone.
        auto body = [state] {
            gloss::GlossLoop loop(
                [state](const std::string& system, const std::string& user, const ReplyFormat& format) {
                    return state->client.complete(system, user, gloss::max_output_tokens, format);
                },
                [state](core::Language language, gloss::Gloss g) {
                    return static_cast<bool>(state->tx.send({language, std::move(g)}));
                });
            gloss::run(std::move(state->rx), loop);
        };
        if (!cloud::start_thread("veltrana-gloss", std::move(body))) {
            return base::err(PredictError::runtime("cannot start the thread veltrana-gloss"));
        }
    }

    // Made even when the setting is off, because the constructor takes the receiver either way. In
    // that case result_tx is dropped when start returns.
    auto [result_tx, result_rx] = base::channel::unbounded<phrase::PhraseTranslation>();
    std::optional<base::channel::Sender<phrase::PhraseRequest>> requests;
    if (config.vocabulary_translation) {
        auto [request_tx, request_rx] = base::channel::unbounded<phrase::PhraseRequest>();
        struct State {
            ChatClient client;
            base::channel::Receiver<phrase::PhraseRequest> rx;
            base::channel::Sender<phrase::PhraseTranslation> tx;
        };
        auto state = std::make_shared<State>(State{std::move(client), std::move(request_rx), std::move(result_tx)});
        auto body = [state] {
            phrase::PhraseLoop loop(
                [state](const std::string& system, const std::string& user, const ReplyFormat& format) {
                    return state->client.complete(system, user, phrase::max_output_tokens, format);
                },
                [state](phrase::PhraseTranslation t) { return static_cast<bool>(state->tx.send(std::move(t))); });
            phrase::run(std::move(state->rx), loop);
        };
        // The gloss thread is already running here. Returning drops gloss_tx and glossed_rx, the
        // caller's ends of its channels.
        if (!cloud::start_thread("veltrana-phrase", std::move(body))) {
            return base::err(PredictError::runtime("cannot start the thread veltrana-phrase"));
        }
        requests = std::move(request_tx);
    }
    VLOG_INFO(LOG_TARGET, "释义兜底已启用");
    return std::make_unique<CloudGlossFiller>(std::move(gloss_tx), std::move(glossed_rx), std::move(requests),
                                              std::move(result_rx));
}

void CloudGlossFiller::request_glosses(core::Language language, std::string_view word) {
    if (!gloss_requests_.send(gloss::GlossRequest{language, std::string(word)})) {
        VLOG_WARN(LOG_TARGET, "释义兜底线程已退出，请求被丢弃");
    }
}

std::vector<core::engine::GlossResult> CloudGlossFiller::take_glosses() {
    std::vector<core::engine::GlossResult> out;
    // Takes what is ready now and stops at the first empty read, so the vector is empty when
    // nothing has come back.
    while (auto next = gloss_results_.try_recv()) {
        out.push_back(core::engine::GlossResult{next->first, std::move(next->second.word),
                                                std::move(next->second.translation)});
    }
    return out;
}

void CloudGlossFiller::request_sentence_translation(core::Language language, std::string_view text) {
    // With vocabulary translation off there is no sender, and the request is ignored without a
    // warning.
    if (!phrase_requests_) return;
    if (!phrase_requests_->send(phrase::PhraseRequest{language, std::string(text)})) {
        VLOG_WARN(LOG_TARGET, "整段翻译线程已退出，请求被丢弃");
    }
}

std::vector<core::engine::SentenceTranslation> CloudGlossFiller::take_translations() {
    std::vector<core::engine::SentenceTranslation> out;
    while (auto next = phrase_results_.try_recv()) {
        out.push_back(core::engine::SentenceTranslation{next->language, next->text, next->translation});
    }
    return out;
}

}  // namespace veltrana::predict
