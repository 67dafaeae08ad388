/*
 * Turns the App's pending window request into the form the toolkit host reads. Taking a request
 * hands it over to the host, so each one is acted on once.
 */
#include "clipboard_app/view/panel_window.hpp"

#include <algorithm>

namespace veltrana::clipboard_app::view {

std::optional<tessaline::host::WindowRequest> host_request(const WindowRequest& request) {
    using Kind = tessaline::host::WindowRequest::Kind;
    switch (request.kind) {
    case WindowRequest::Kind::Hide: return tessaline::host::WindowRequest{Kind::Hide};
    case WindowRequest::Kind::None: return std::nullopt;
    case WindowRequest::Kind::Show: break;
    }
    // Clamping comes before the cast because a negative size would wrap to a huge unsigned one: -5
    // becomes 1, and 20000 becomes 16384.
    const auto extent = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 1, 16384)); };
    tessaline::host::WindowRequest out{Kind::Show};
    out.start_x = request.start.x;
    out.start_y = request.start.y;
    out.x = request.rect.x;
    out.y = request.rect.y;
    out.width = extent(request.rect.width);
    out.height = extent(request.rect.height);
    out.scale = request.scale;
    return out;
}

std::optional<tessaline::host::WindowRequest> PanelWindow::take_window_request() {
    // The App holds one request: a newer one replaced any earlier.
    return host_request(app_.take_window_request());
}

}  // namespace veltrana::clipboard_app::view
