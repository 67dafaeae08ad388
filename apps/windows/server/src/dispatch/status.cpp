#include "dispatch/status.hpp"

#include "dispatch/update.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/scheme/labels.hpp"

#include <cctype>

#define LOG_TARGET "veltrana_server::dispatch::status"

namespace veltrana::server::dispatch {

namespace fs = std::filesystem;
namespace log = base::log;
using platform::config::TraditionalVariant;

namespace {

void write_back(const DispatchState& state, std::string_view section, std::string_view key,
                const platform::config::PatchValue& value) {
    const auto path = status::config_path(state);
    if (!path) return;
    auto written = platform::config::set_value(*path, section, key, value);
    if (!written) {
        VLOG_WARN(LOG_TARGET, "写回配置失败", log::field("error", written.error().to_string()),
                  log::field("section", std::string(section)), log::field("key", std::string(key)));
    }
}

}  // namespace

namespace status {

std::string_view variant_name(TraditionalVariant variant) {
    switch (variant) {
        case TraditionalVariant::Off: return "off";
        case TraditionalVariant::Taiwan: return "taiwan";
        case TraditionalVariant::Hongkong: return "hongkong";
        case TraditionalVariant::Standard: return "standard";
    }
    return "off";
}

std::optional<fs::path> config_path(const DispatchState& state) { return state.reload.config_path; }

}  // namespace status

void DispatchState::write_back_bool(std::string_view section, std::string_view key, bool value) {
    write_back(*this, section, key, value);
}

void DispatchState::write_back_int(std::string_view section, std::string_view key, std::int64_t value) {
    write_back(*this, section, key, value);
}

void DispatchState::write_back_text(std::string_view section, std::string_view key, std::string_view value) {
    write_back(*this, section, key, std::string(value));
}

void DispatchState::refresh_status_bar() {
    if (!status_bar_wanted || !options.status_bar) {
        status_ui->hide_status_bar();
        return;
    }
    ui::StatusBarState bar;
    if (std::string label = platform::scheme::status_label(scheme, options.scheme); !label.empty()) {
        bar.scheme_label = std::move(label);
    }
    bar.scheme_labels = scheme_labels();
    bar.english = english;
    bar.vietnamese = vietnamese;
    bar.full_width = english ? options.english_full_width_punctuation : options.full_width_punctuation;
    bar.traditional = options.traditional;
    bar.position = options.status_bar_position;
    bar.size = options.status_bar_size;
    bar.appearance = options.appearance;
    status_ui->show_status_bar(bar);
}

void DispatchState::status_bar_action(ui::StatusBarAction action) {
    using Kind = ui::StatusBarAction::Kind;
    switch (action.kind) {
        case Kind::ToggleMode: {
            if (!options.english_mode) {
                VLOG_DEBUG(LOG_TARGET, "内置英文模式已关闭，状态条不切模式");
                return;
            }
            english = !english;
            vietnamese = false;
            if (options.remember_mode_per_app && mode_session) {
                if (auto it = sessions.find(*mode_session); it != sessions.end()) {
                    SessionInfo& info = it->second;
                    if (info.app && !info.app->empty()) {
                        app_modes[app_mode_key(*info.app)] = AppMode{english, vietnamese};
                    } else {
                        info.english = english;
                        info.vietnamese = vietnamese;
                    }
                }
            }
            VLOG_DEBUG(LOG_TARGET, "状态条：切换中英模式", log::field("english", english));
            break;
        }
        case Kind::TogglePunctuation: {
            bool& flag = english ? options.english_full_width_punctuation : options.full_width_punctuation;
            flag = !flag;
            VLOG_DEBUG(LOG_TARGET, "状态条：切换全角标点", log::field("english", english),
                       log::field("full_width", flag));
            write_back_bool("general", english ? "english_full_width_punctuation" : "full_width_punctuation", flag);
            break;
        }
        case Kind::OpenSymbolPanel:
            VLOG_DEBUG(LOG_TARGET, "状态条：打开符号面板");
            open_symbol_panel(mode_session);
            break;
        case Kind::Moved:
            options.status_bar_position = std::pair{action.x, action.y};
            write_back_int("status_bar", "x", action.x);
            write_back_int("status_bar", "y", action.y);
            break;
    }
    refresh_status_bar();
}

void DispatchState::toggle_traditional() {
    const TraditionalVariant current = engine.traditional.variant();
    TraditionalVariant next = TraditionalVariant::Off;
    if (current != TraditionalVariant::Off) {
        options.last_traditional = current;
        write_back_text("general", "last_traditional", status::variant_name(current));
        options.traditional = false;
    } else {
        next = options.last_traditional;
        options.traditional = next != TraditionalVariant::Off;
    }
    engine.set_traditional_variant(next);
    const std::string_view name = status::variant_name(next);
    write_back_text("general", "traditional_variant", name);
    VLOG_DEBUG(LOG_TARGET, "切换简繁输出", log::field("traditional", std::string(name)));
    // The status bar shows the output variant too.
    refresh_status_bar();
}

bool DispatchState::update_available() const {
    return reload.config_path && reload.update_checker &&
           reload.update_checker->available(update::settings_of(reload.update_settings)).has_value();
}

}  // namespace veltrana::server::dispatch
