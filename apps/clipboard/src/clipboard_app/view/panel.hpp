#pragma once
// The panel as a toolkit application: every frame is rebuilt from the App
// (the search bar with its kind filter, the history cards side by side, or
// the item editor) and every action on it goes back to the App as a
// Message. The search and editor fields keep their caret here, the App
// keeps their text.

#include <cstdint>
#include <functional>
#include <string>

#include "clipboard_app/app.hpp"
#include "clipboard_app/view/palette.hpp"
#include "veltrana-clipboard-sync/peers.hpp"
#include "tessaline/host/application.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/edit.hpp"

namespace veltrana::clipboard_app::view {

class PanelView final : public tessaline::host::Application {
public:
    PanelView(App& app, std::function<std::int64_t()> now_ms) : app_(app), now_ms_(std::move(now_ms)) {}

    tessaline::Result<tessaline::NodeId> view(tessaline::ui::FrameScene& scene, float scale, std::uint32_t width,
                                              std::uint32_t height) override;
    bool update(const tessaline::ui::Message& message) override;
    void set_system_theme(tessaline::host::Theme theme) override { dark_ = theme == tessaline::host::Theme::Dark; }
    // The family table with the code family.
    void prepare(tessaline::Fonts& fonts) override;

    void set_dark(bool dark) { dark_ = dark; }
    bool dark() const { return dark_; }
    std::uint64_t accent_pair() const { return accent_pair_; }
    // The desktop's accent pair (light colour low, dark colour high).
    void set_accent_pair(std::uint64_t pair) { accent_pair_ = pair; }
    void set_system_accent(std::optional<tessaline::Color> accent) override {
        accent_pair_ = accent_pair_or_default(accent);
    }
    // The window lets a translucent backdrop show through the background.
    void set_backdrop(bool backdrop) { backdrop_ = backdrop; }
    // The selected card: the host scrolls it into view whenever the
    // selection moves to another card.
    std::optional<tessaline::ui::WidgetKey> highlight() const override;

private:
    App& app_;
    std::function<std::int64_t()> now_ms_;
    tessaline::text_field::TextFieldState search_;
    tessaline::text_field::TextFieldState editor_;
    tessaline::text_field::TextFieldState device_name_;
    tessaline::text_field::TextFieldState address_;
    tessaline::text_field::TextFieldState code_;
    bool devices_loaded_ = false;

    tessaline::Result<tessaline::NodeId> devices_page(tessaline::ui::FrameScene& scene, float scale);
    tessaline::Result<tessaline::NodeId> context_menu(tessaline::ui::FrameScene& scene, float scale);
    bool editor_loaded_ = false;
    std::uint16_t mono_family_ = 0;
    // The host's, for the search bar's measures; set by prepare.
    tessaline::Fonts* fonts_ = nullptr;
    bool dark_ = false;
    std::uint64_t accent_pair_ = default_accent_pair();
    bool backdrop_ = false;

    tessaline::widgets::UiMetrics metrics(float scale) const;
};

// A paired device's line under its name: connected, connecting, or not
// reachable with when it was last seen (Unix milliseconds).
std::string contact_caption(const clipboard_sync::PairedDevice& device, std::int64_t now_ms);

}  // namespace veltrana::clipboard_app::view
