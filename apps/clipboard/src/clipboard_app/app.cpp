#include "clipboard_app/app.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/overloaded.hpp"

#define LOG_TARGET "veltrana_clipboard::app"

namespace veltrana::clipboard_app {

namespace log = base::log;

App::App(RunInput input, std::function<std::int64_t()> now_ms)
    : store_(std::move(input.store)),
      database_(std::move(input.database)),
      settings_(std::move(input.listener.settings)),
      fixed_edge_(input.edge),
      edge_(input.edge.value_or(settings_.edge)),
      now_ms_(std::move(now_ms)) {}

bool App::drain(base::channel::Receiver<Signal>& signals) {
    bool handled = false;
    while (auto signal = signals.try_recv()) {
        handle(std::move(*signal));
        handled = true;
    }
    return handled;
}

void App::handle(Signal signal) {
    std::visit(base::Overloaded{
                   [&](Captured& captured) { record(captured.content); },
                   [&](SettingsChanged& changed) { apply(std::move(changed.settings)); },
               },
               signal);
}

void App::record(const clipboard::ClipContent& content) {
    auto recorded = store_.record(content, now_ms_());
    if (!recorded) {
        VLOG_WARN(LOG_TARGET, "clipboard record failed", log::field("error", recorded.error().to_string()));
        return;
    }
    ++recorded_;
}

void App::apply(clipboard::ClipboardSettings settings) {
    settings_ = std::move(settings);
    auto limited = store_.enforce_limit(settings_.history_limit, now_ms_());
    if (!limited)
        VLOG_WARN(LOG_TARGET, "clipboard limit change failed", log::field("error", limited.error().to_string()));
    if (!fixed_edge_) edge_ = settings_.edge;
}

}  // namespace veltrana::clipboard_app
