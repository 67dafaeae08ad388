/*
 * Owns the display, the renderer and the windows drawn with them, and routes work between them on
 * the UI thread. x11_windows opens the display, lets create build the windows and then starts the
 * tray. From there handle sends each command to its window, handle_events offers display events to
 * the windows in turn, and the timer pair drives the candidate animation. Only the candidate
 * window is required; the others may be null and are checked before use. The plain painter is
 * shared and loaded on demand.
 */
#include "ui/windows.hpp"

#include "ui/launch.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <cstdlib>
#include <filesystem>

#include "tessaline/text/font_library.hpp"

namespace veltrana::server::ui {

#define LOG_TARGET "ui"

namespace log = base::log;

base::Result<std::unique_ptr<ServerWindows>, std::string> ServerWindows::create(
    std::unique_ptr<display::Display> display, EventSinks sinks, std::unique_ptr<painter::RendererCell> renderer) {
    if (!renderer) renderer = std::make_unique<painter::RendererCell>();
    // Built before any window, because the windows are created from its display, sinks and
    // renderer members; the raw renderer pointer they receive stays valid as long as renderer_
    // does.
    std::unique_ptr<ServerWindows> windows(new ServerWindows(std::move(display), std::move(sinks), std::move(renderer)));
    auto candidate_window = candidates::CandidateWindow::create(*windows->display_, windows->sinks_.candidate_window,
                                                                windows->renderer_.get());
    // The one window failure that ends creation; each later one is logged and leaves a null
    // member, and that feature is then skipped.
    if (!candidate_window) return base::err(candidate_window.error());
    windows->candidates_ = std::move(*candidate_window);
    auto menu = candidates::CandidateMenuWindow::create(*windows->display_, windows->sinks_.candidate_window,
                                                        windows->renderer_.get());
    if (menu) {
        windows->menu_ = std::move(*menu);
    } else {
        VLOG_ERROR("ui::candidates", "建右键菜单窗口失败，右键候选不出菜单", log::field("error", menu.error()));
    }
    auto editor = CandidateEditor::create(*windows->display_, windows->sinks_.candidate_window);
    if (editor) {
        windows->editor_ = std::move(*editor);
    } else {
        VLOG_WARN("ui::candidate_editor", "候选编辑框窗口类注册失败", log::field("error", editor.error()));
    }
    auto symbol_panel = panel::SymbolPanel::create(*windows->display_, windows->sinks_.symbol_panel,
                                                   windows->renderer_.get());
    if (symbol_panel) {
        windows->panel_ = std::move(*symbol_panel);
    } else {
        VLOG_ERROR(LOG_TARGET, "建符号面板窗口失败，将不显示符号面板", log::field("error", symbol_panel.error()));
    }
    auto bar = status::StatusBar::create(*windows->display_, windows->sinks_.status_bar,
                                         [] { launch_settings_program(settings_program); }, windows->renderer_.get());
    if (bar) {
        windows->status_ = std::move(*bar);
    } else {
        VLOG_ERROR(LOG_TARGET, "建悬浮状态条失败，将不显示状态条", log::field("error", bar.error()));
    }
    return windows;
}

void ServerWindows::start_tray() {
    // Without a bus of the session's, GLib would start one through X
    // (autolaunch) for this process alone: no panel could see the icon.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // Either sign of a bus is enough: with no address set and XDG_RUNTIME_DIR at /run/user/1000,
    // the file /run/user/1000/bus decides. The error_code overload makes an unreadable path count
    // as absent instead of throwing.
    const bool bus = (address != nullptr && *address != '\0') ||
                     (runtime != nullptr && *runtime != '\0' && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec));
    if (!bus) {
        VLOG_INFO("ui::tray", "会话总线不在，不显示托盘图标");
        return;
    }
    std::optional<std::filesystem::path> folder;
    if (auto dirs = platform::UserDirs::locate()) folder = dirs->cache_dir() / "tray-icons";
    // The callback runs on the tray's own thread, so it captures nothing and touches no window; it
    // only launches programs or opens the page.
    tray_ = tray::EngineTray::start(std::move(folder), display_->prefers_dark(), [](std::int32_t id) {
        if (id == tray::menu_settings) launch_settings_program(settings_program);
        if (id == tray::menu_legacy_settings) launch_settings_program(legacy_settings_program);
        if (id == tray::menu_download_page) open_download_page();
    });
}

// The windows were given raw pointers to the renderer, so it is released after them. The display
// and the plain painter go later still, when the members themselves are destroyed, so both are
// alive while the windows close.
ServerWindows::~ServerWindows() {
    tray_.reset();
    status_.reset();
    panel_.reset();
    editor_.reset();
    menu_.reset();
    candidates_.reset();
    renderer_.reset();
}

// plain_failed_ keeps a failed font load from being repeated at each show, and callers pass the
// null result on to the windows. After a success the pointer stays valid for the object's life, as
// plain_ is set only once.
painter::PlainPainter* ServerWindows::plain_painter() {
    if (plain_) return &*plain_;
    if (plain_failed_) return nullptr;
    auto library = tessaline::FontLibrary::load("zh-CN");
    if (!library) {
        plain_failed_ = true;
        VLOG_ERROR("ui::painter", "字体库加载失败，候选窗口不显示", log::field("error", library.error().describe()));
        return nullptr;
    }
    plain_.emplace(tessaline::Fonts(std::move(*library)));
    return &*plain_;
}

void ServerWindows::handle(UiCommand command) {
    std::visit(
        [&](auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, command::ShowCandidates>) {
                if (menu_) menu_->hide();
                candidates_->set_frame(*c.view);
                candidates_->show(c.view->anchor, plain_painter());
            } else if constexpr (std::is_same_v<C, command::HideCandidates>) {
                if (menu_) menu_->hide();
                candidates_->hide();
            } else if constexpr (std::is_same_v<C, command::ShowCandidateMenu>) {
                // The menu takes its light or dark look from the view the candidate window holds,
                // together with the desktop's preference.
                const bool dark = candidates::uses_dark_appearance(candidates_->view().appearance,
                                                                   display_->prefers_dark());
                if (menu_) menu_->show(c.menu, plain_painter(), dark);
            } else if constexpr (std::is_same_v<C, command::HideCandidateMenu>) {
                if (menu_) menu_->hide();
            } else if constexpr (std::is_same_v<C, command::EditCandidate>) {
                if (editor_) editor_->open(c.edit, plain_painter());
            } else if constexpr (std::is_same_v<C, command::ShowSymbolPanel>) {
                if (panel_) panel_->show(*c.view, c.anchor);
            } else if constexpr (std::is_same_v<C, command::HideSymbolPanel>) {
                if (panel_) panel_->hide();
            } else if constexpr (std::is_same_v<C, command::ShowStatusBar>) {
                if (status_) status_->show(*c.state, plain_painter());
            } else if constexpr (std::is_same_v<C, command::HideStatusBar>) {
                if (status_) status_->hide();
            } else if constexpr (std::is_same_v<C, command::ApplyAppearance>) {
                appearance_ = c.appearance;
                // The windows use the new renderer from their next show.
                renderer_->apply(appearance_);
                if (panel_) panel_->reload_fonts();
            } else if constexpr (std::is_same_v<C, command::OpenSettings>) {
                launch_settings_program(settings_program);
            } else if constexpr (std::is_same_v<C, command::OpenLegacySettings>) {
                launch_settings_program(legacy_settings_program);
            } else if constexpr (std::is_same_v<C, command::OpenDownloadPage>) {
                open_download_page();
            } else {
                // Wrapping c in a UiCommand again is only a way to read its index; it may be moved
                // from, as nothing uses the command afterwards.
                VLOG_DEBUG(LOG_TARGET, "UI command without a window yet",
                           log::field("command", static_cast<std::uint64_t>(UiCommand(std::move(c)).index())));
            }
        },
        command);
}

void ServerWindows::follow_desktop_appearance() {
    const bool dark = display_->prefers_dark();
    VLOG_INFO(LOG_TARGET, "桌面深浅色已变", log::field("dark", dark));
    if (tray_) tray_->follow_appearance(dark);
    if (status_ && status_->shown()) status_->repaint(plain_painter());
    if (candidates_->shown()) candidates_->show(std::nullopt, plain_painter());
}

void ServerWindows::handle_events() {
    if (display_->take_appearance_change()) follow_desktop_appearance();
    for (const display::Event& event : display_->take_events()) {
        // The first window to claim an event ends the search, so the order is a priority: the
        // editor and the menu come before the candidate window.
        if (editor_ && editor_->on_event(event)) continue;
        if (menu_ && menu_->on_event(event)) continue;
        if (candidates_->on_event(event)) continue;
        if (panel_ && panel_->on_event(event)) continue;
        if (status_ && status_->on_event(event)) continue;
    }
}

std::optional<UiClock::time_point> ServerWindows::next_timer() const { return candidates_->next_frame(); }

void ServerWindows::run_timers(UiClock::time_point now) {
    // run_loop also gets here when a command or an event woke it early, so the due time is checked
    // again: a frame due in 10 ms is left for a later pass.
    if (const auto due = candidates_->next_frame(); due && *due <= now) candidates_->on_animation_timer();
}

// The display is opened inside the returned function, and so on the thread that calls it. Either
// error goes back to thread_body, which reports the start as failed; the tray is started only once
// the windows exist.
WindowsFactory x11_windows() {
    return [](EventSinks sinks) -> base::Result<std::unique_ptr<UiWindows>, std::string> {
        auto display = display::open_x11_display();
        if (!display) return base::err(display.error());
        auto windows = ServerWindows::create(std::move(*display), std::move(sinks));
        if (!windows) return base::err(windows.error());
        (*windows)->start_tray();
        return std::unique_ptr<UiWindows>(std::move(*windows));
    };
}

}  // namespace veltrana::server::ui
