#pragma once
// The panel as the toolkit host's application: the panel's views, the
// signals the background threads queued (drained on every wake-up), the
// App's show and hide requests in the host's terms, and the end of the run
// when the listener has ended.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "clipboard_app/app.hpp"
#include "clipboard_app/command_line.hpp"
#include "clipboard_app/view/panel.hpp"
#include "tessaline/host/application.hpp"

namespace veltrana::clipboard_app::view {

class PanelWindow final : public tessaline::host::Application {
public:
    PanelWindow(App& app, base::channel::Receiver<Signal>& signals, std::function<std::int64_t()> now_ms,
                ThemeOverride theme, const std::atomic<bool>& finished, std::function<void(tessaline::host::Waker)> on_waker)
        : app_(app),
          signals_(signals),
          panel_(app, std::move(now_ms)),
          theme_(theme),
          finished_(finished),
          on_waker_(std::move(on_waker)) {
        if (theme_ != ThemeOverride::None) panel_.set_dark(theme_ == ThemeOverride::Dark);
    }

    void prepare(tessaline::Fonts& fonts) override { panel_.prepare(fonts); }
    void set_waker(tessaline::host::Waker waker) override { on_waker_(std::move(waker)); }
    tessaline::Result<tessaline::NodeId> view(tessaline::ui::FrameScene& scene, float scale, std::uint32_t width,
                                              std::uint32_t height) override {
        return panel_.view(scene, scale, width, height);
    }
    bool update(const tessaline::ui::Message& message) override { return panel_.update(message); }
    bool poll() override { return app_.drain(signals_); }
    void set_system_theme(tessaline::host::Theme theme) override {
        if (theme_ == ThemeOverride::None) panel_.set_system_theme(theme);
        if (on_desktop_theme_) on_desktop_theme_(theme == tessaline::host::Theme::Dark);
    }
    // Told of the desktop's light or dark, whatever the panel shows (the
    // tray's picture follows the desktop's panel).
    void on_desktop_theme(std::function<void(bool dark)> told) { on_desktop_theme_ = std::move(told); }
    // The accent follows the desktop even under a fixed light or dark.
    void set_system_accent(std::optional<tessaline::Color> accent) override { panel_.set_system_accent(accent); }
    const PanelView& panel() const { return panel_; }
    // Another window took the focus: the panel hides without taking it back.
    void focus_lost() override { app_.focus_lost(); }
    std::optional<tessaline::host::WindowRequest> take_window_request() override;
    bool finished() const override { return finished_.load(); }

private:
    App& app_;
    base::channel::Receiver<Signal>& signals_;
    PanelView panel_;
    ThemeOverride theme_;
    const std::atomic<bool>& finished_;
    std::function<void(tessaline::host::Waker)> on_waker_;
    std::function<void(bool)> on_desktop_theme_;
};

// The host's form of the App's request; none for none.
std::optional<tessaline::host::WindowRequest> host_request(const WindowRequest& request);

}  // namespace veltrana::clipboard_app::view
