#pragma once
// The legacy settings window on the toolkit's host: the section navigation
// on the left, the selected page on the right, and the hand-over of
// messages (from input and from background jobs) to Settings::update.

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "panel/blocks.hpp"
#include "panel/state.hpp"
#include "tessaline/host/application.hpp"
#include "veltrana-settings-ui/raise_request.hpp"

namespace veltrana::panel {

inline constexpr std::string_view window_title = "岚栖旧版设置";

struct SectionEntry {
    std::string_view label;
    std::string_view key;
    Node (*page)(Ctx&, const Settings&);
};
// The ten sections in pane order.
std::span<const SectionEntry> sections();

// The element key of a section's navigation item and of the page's scroll area.
ui::WidgetKey nav_item_key(std::string_view section);
ui::WidgetKey content_key(std::string_view section);

// The root view: navigation pane and the selected section's page (the
// general page for an unknown key).
Node build_section_navigation(ui::FrameScene& f, const Settings& s, float scale, std::uint32_t width,
                              std::uint32_t height);

// Messages that jobs hand back from other threads, collected until the
// window's thread polls.
class MessageQueue {
public:
    void push(SettingsMessage m);
    std::vector<SettingsMessage> take();

private:
    std::mutex lock_;
    std::vector<SettingsMessage> items_;
};

class LegacyWindow : public tessaline::host::Application {
public:
    explicit LegacyWindow(Settings state, std::shared_ptr<MessageQueue> queue)
        : state_(std::move(state)), queue_(std::move(queue)) {}

    Settings& state() { return state_; }
    void set_waker(tessaline::host::Waker waker) override;
    tessaline::Result<NodeId> view(ui::FrameScene& scene, float scale, std::uint32_t width,
                                   std::uint32_t height) override;
    bool update(const ui::Message& message) override;
    bool poll() override;
    void set_system_theme(tessaline::host::Theme theme) override { dark_ = theme == tessaline::host::Theme::Dark; }
    std::optional<tessaline::host::WindowRequest> take_window_request() override { return raise_.take(); }

    // Callable from any thread, before or after the loop starts: brings the
    // window to the front (a second start of the program asks for it).
    std::function<void()> raise_handle() const { return raise_.handle(); }

private:
    Settings state_;
    std::shared_ptr<MessageQueue> queue_;
    bool dark_ = false;
    settings_ui::RaiseRequest raise_;
};

}  // namespace veltrana::panel
