#include "dispatch/reload/reload.hpp"
#include "dispatch/rescore/loader.hpp"
#include "dispatch/rescore/models.hpp"
#include "dispatch/state.hpp"
#include "startup/engine_settings.hpp"

#include "veltrana-base/log/log.hpp"

#include <memory>
#include <utility>

namespace veltrana::server::dispatch {

namespace log = base::log;

namespace {

// The queued model work is sent once the last key is this old, so that fast
// typing makes one request rather than one per key.
constexpr auto send_delay = std::chrono::milliseconds(30);
// A cycle whose answers are later than this is abandoned.
constexpr auto give_up_time = std::chrono::seconds(2);

// The query once more, with the models' answers, in place of the list shown.
void show_reranked(DispatchState& s, Clock::time_point now) {
    auto result = s.engine.query();
    if (!result) return;
    if (!s.composed.has_layout() || !s.composed.query) return;
    QueryLayout& shown = *s.composed.query;
    CandidateLayout layout(std::move(result->candidates), s.options.page_size, s.options.cloud_slots);
    // Cloud candidates placed before keep their place.
    if (!shown.layout.extras().empty()) layout.set_extras(shown.layout.extras(), shown.layout.extras_first());
    shown.layout = std::move(layout);
    shown.result = std::make_shared<QueryResult>(std::move(*result));
    s.present();
    s.requests_sent_at = s.engine.flush_model_requests() ? std::optional<Clock::time_point>(now) : std::nullopt;
    s.trigger_at.reset();
}

}  // namespace

void DispatchState::set_rescore_config(rescore::ModelSettings settings, rescore::ModelPaths paths) {
    model_paths = std::move(paths);
    model_settings = settings;
    engine.choice_tier = static_cast<std::uint8_t>(settings.tavun_tier);
    if (settings.enabled) request_model_load();
}

void DispatchState::request_model_load() {
    if (model_load) return;
    const bool rescoring = engine.rescore_worker && engine.rescore_worker->scorer;
    if (rescoring || engine.choice_worker) return;
    auto spec = rescore::models::select_model(model_paths, model_settings.name);
    if (!spec) {
        VLOG_INFO("veltrana_server::dispatch::rescore", "没有本地模型文件，不重排");
        return;
    }
    model_load = rescore::loader::spawn_loader(std::move(*spec), {},
                                               [waker = engine.model_waker] { (void)waker.wake(); });
}

void DispatchState::collect_model_load() {
    if (!model_load) return;
    std::optional<rescore::LoadResult> result;
    if (model_load->take(result) == rescore::ModelLoad::State::Running) return;
    model_load.reset();
    if (!result) return;  // the loader ended without a result
    if (!*result) {
        VLOG_WARN("veltrana_server::dispatch::rescore", "本地模型加载失败，不重排", log::field("error", result->error()));
        return;
    }
    rescore::LoadedModel loaded = std::move(**result);
    if (loaded.kind == rescore::LoadedModel::Kind::Choice) {
        engine.set_choice_model(std::move(loaded.choice));
    } else {
        engine.set_rescoring_model(std::move(loaded.rescoring));
    }
    // The input log shows from here on that the model is in use.
    engine.log_session_start(startup::server_version, startup::server_platform);
}

void rescore::poll(DispatchState& s, Clock::time_point now) {
    s.collect_model_load();

    if (s.engine.composition.empty() || !s.selection_translation.closed()) {
        s.trigger_at.reset();
        s.requests_sent_at.reset();
    } else {
        if (s.trigger_at && now - *s.trigger_at >= send_delay) {
            s.trigger_at.reset();
            s.requests_sent_at = s.engine.flush_model_requests() ? std::optional<Clock::time_point>(now) : std::nullopt;
        }
        if (s.requests_sent_at) {
            if (s.engine.collect_model_results()) {
                s.trigger_at.reset();
                s.requests_sent_at.reset();
                // Never move the candidate under the user's eyes.
                if (s.highlight < s.options.page_size && !s.navigated) show_reranked(s, now);
            } else if (now - *s.requests_sent_at > give_up_time) {
                // Later answers still reach the engine's caches.
                VLOG_DEBUG("veltrana_server::dispatch::rescore", "等本地整句模型超时，本轮不重排");
                s.trigger_at.reset();
                s.requests_sent_at.reset();
            }
        }
    }

    Debounce& hint = s.key_hint_debounce;
    if (hint.deadline && now >= *hint.deadline) {
        hint.fired = true;
        hint.deadline.reset();
        if (!s.engine.composition.empty()) s.present();
    }

    reload::check_for_changes(s, now);
}

}  // namespace veltrana::server::dispatch
