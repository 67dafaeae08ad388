#pragma once
// The settings window on the toolkit's host: the App, the frame view and
// the message hand-over. The pages modules install the real root view
// through PageHooks::root_view; until one is installed the window shows a
// sidebar with the page names and an empty page.

#include <functional>
#include <memory>

#include "settings/app.hpp"
#include "tessaline/host/application.hpp"
#include "veltrana-settings-ui/raise_request.hpp"

namespace veltrana::settings {

// Element keys shared with the pages and the screenshot tour.
tessaline::ui::WidgetKey nav_key(Page page);
tessaline::ui::WidgetKey content_key(Page page);
tessaline::ui::WidgetKey search_key();

class SettingsWindow : public tessaline::host::Application {
public:
    explicit SettingsWindow(App app) : app_(std::move(app)) {}

    App& app() { return app_; }
    const App& app() const { return app_; }

    void prepare(tessaline::Fonts& fonts) override;
    void set_waker(tessaline::host::Waker waker) override;
    void start() override;
    void focused() override;
    tessaline::Result<tessaline::NodeId> view(tessaline::ui::FrameScene& scene, float scale, std::uint32_t width,
                                              std::uint32_t height) override;
    bool update(const tessaline::ui::Message& message) override;
    bool poll() override;
    void set_system_theme(tessaline::host::Theme theme) override;
    std::optional<tessaline::ui::WidgetKey> highlight() const override;
    std::uint64_t current_page() const override { return static_cast<std::uint64_t>(app_.page); }
    std::optional<tessaline::host::WindowRequest> take_window_request() override;

    // Callable from any thread, before or after the loop starts: brings the
    // window to the front (a second start of the program asks for it).
    std::function<void()> raise_handle();

private:
    App app_;
    settings_ui::RaiseRequest raise_;
};

// The window's frame without the page modules: sidebar and page title.
tessaline::Result<tessaline::NodeId> fallback_root(tessaline::ui::FrameScene& scene, const App& app, float scale,
                                                   std::uint32_t width, std::uint32_t height);

}  // namespace veltrana::settings
