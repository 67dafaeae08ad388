#pragma once
// The engine's windows on a display, as the UI thread drives them: the
// commands of the dispatch go to the window they concern, the display's
// events to the window they happened in.

#include "ui/candidate_editor.hpp"
#include "ui/candidates/candidate_window.hpp"
#include "ui/candidates/menu.hpp"
#include "ui/display/display.hpp"
#include "ui/painter/plain.hpp"
#include "ui/painter/renderer_cell.hpp"
#include "ui/panel/symbol_panel.hpp"
#include "ui/status/status_bar.hpp"
#include "ui/thread/ui_thread.hpp"
#include "ui/tray/engine_tray.hpp"

#include <memory>
#include <optional>

namespace veltrana::server::ui {

class ServerWindows final : public UiWindows {
public:
    // An error when not even the candidate window can be made.
    // `renderer`: the theme renderer's cell; the default looks themes up in
    // the user's theme folder and loads the installed fonts.
    static base::Result<std::unique_ptr<ServerWindows>, std::string> create(
        std::unique_ptr<display::Display> display, EventSinks sinks,
        std::unique_ptr<painter::RendererCell> renderer = nullptr);
    ~ServerWindows() override;

    void handle(UiCommand command) override;
    int event_fd() const override { return display_->connection_fd(); }
    int second_event_fd() const override { return display_->appearance_fd(); }
    void handle_events() override;
    std::optional<UiClock::time_point> next_timer() const override;
    void run_timers(UiClock::time_point now) override;

    display::Display& display() { return *display_; }
    candidates::CandidateWindow& candidate_window() { return *candidates_; }
    // None when they could not be made.
    status::StatusBar* status_bar() { return status_.get(); }
    candidates::CandidateMenuWindow* candidate_menu() { return menu_.get(); }
    CandidateEditor* candidate_editor() { return editor_.get(); }
    panel::SymbolPanel* symbol_panel() { return panel_.get(); }
    const Appearance& appearance() const { return appearance_; }
    // The panel's tray icon, where the session has a bus with a watcher.
    void start_tray();
    painter::RendererCell& renderer() { return *renderer_; }

private:
    ServerWindows(std::unique_ptr<display::Display> display, EventSinks sinks,
                  std::unique_ptr<painter::RendererCell> renderer)
        : display_(std::move(display)), sinks_(std::move(sinks)), renderer_(std::move(renderer)) {}
    // The fonts of the plain drawing, loaded on first use; none when no
    // font can be loaded (the candidate window then shows nothing).
    painter::PlainPainter* plain_painter();
    // The desktop turned light or dark: the tray's picture follows, and the
    // shown windows that follow the desktop are painted again.
    void follow_desktop_appearance();

    std::unique_ptr<display::Display> display_;
    EventSinks sinks_;
    // Before the windows that draw with it, so that it outlives them.
    std::unique_ptr<painter::RendererCell> renderer_;
    std::unique_ptr<candidates::CandidateWindow> candidates_;
    std::unique_ptr<status::StatusBar> status_;
    std::unique_ptr<candidates::CandidateMenuWindow> menu_;
    std::unique_ptr<CandidateEditor> editor_;
    std::unique_ptr<panel::SymbolPanel> panel_;
    std::unique_ptr<tray::EngineTray> tray_;
    std::optional<painter::PlainPainter> plain_;
    bool plain_failed_ = false;
    Appearance appearance_;
};

// Opens the X display on the UI thread and makes the windows on it. No
// display is an error: the engine then runs without windows.
WindowsFactory x11_windows();

}  // namespace veltrana::server::ui
