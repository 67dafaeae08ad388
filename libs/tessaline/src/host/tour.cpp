// Driving a host without a window, the way a user would: elements are
// found by their keys, hovered, scrolled into view inside the page's
// "content" area, clicked, and the window is saved as numbered PNG files.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>

#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"

namespace tessaline::host {
using veltrana::base::err;

namespace {
// The text half of TourError for a key with no entry; hover, reveal and click all return it.
constexpr std::string_view not_found = "找不到元素";
// Distance a revealed element keeps from the top or bottom edge of the content area.
constexpr float margin = 40;
}  // namespace

std::string describe(const TourError& e) {
    if (const auto* s = std::get_if<std::string>(&e)) return *s;
    return std::get<Error>(e).describe();
}

// Reveal, click and screenshot all build their frames here, with the same arguments except for the
// current time.
Result<RenderedImage> Host::tour_frame() {
    return build_frame(2.0f, 1640, 1240, std::chrono::steady_clock::now());
}

// Aims at the centre of the element's rectangle: x 100 and width 60 give 130. No frame is built
// here, unlike in click_element.
veltrana::base::Result<void, TourError> Host::hover_element(ui::WidgetKey key) {
    const ui::KeyedNode* e = interaction_.find_entry(key);
    if (!e) return err(TourError(std::string(not_found)));
    handle_event(ui::input::PointerMoved{e->rect.x + e->rect.width * 0.5f, e->rect.y + e->rect.height * 0.5f});
    return {};
}

// Scrolls by one wheel event, just far enough to bring the element inside the margin. The area's
// key includes the current page number, so each page has its own area. Without such an area there
// is nothing to scroll and the call succeeds, even if the element itself does not exist.
veltrana::base::Result<void, TourError> Host::reveal_element(ui::WidgetKey key) {
    const ui::WidgetKey content_key = ui::key::Builder(0).text("content").number(app_->current_page()).finish();
    const ui::KeyedNode* area = interaction_.find_entry(content_key);
    if (!area) return {};
    const Rect a = area->rect;
    const ui::KeyedNode* e = interaction_.find_entry(key);
    // An element that starts left of the area lies outside it, so scrolling the area would not
    // help and the call counts as done.
    if (e && e->rect.x < a.x) return {};
    if (!e) return err(TourError(std::string(not_found)));
    const float c_top = a.y, c_bottom = a.y + a.height;
    const float e_top = e->rect.y, e_bottom = e->rect.y + e->rect.height;
    float delta = 0;
    // With an area from 100 to 700, an element ending at 720 gives 720 - 660 = 60, and one
    // starting at 110 and ending well inside gives 110 - 140 = -30. The bottom edge is tested
    // first, so it wins when an element crosses both margins.
    if (e_bottom > c_bottom - margin) delta = e_bottom - (c_bottom - margin);
    else if (e_top < c_top + margin) delta = e_top - (c_top + margin);
    else return {};
    // Wheel carries distances but no position, so the pointer is first put in the middle of the
    // area.
    handle_event(ui::input::PointerMoved{a.x + a.width * 0.5f, a.y + a.height * 0.5f});
    handle_event(ui::input::Wheel{0, delta});
    if (auto f = tour_frame(); !f) return err(TourError(f.error()));
    return {};
}

// Reveals the element, then looks it up afresh, since the reveal may have scrolled and built a new
// frame. The move has to come before the press: Interaction picks the pressed element from the
// hover path, and a release clicks if that element is still hovered.
veltrana::base::Result<void, TourError> Host::click_element(ui::WidgetKey key) {
    if (auto revealed = reveal_element(key); !revealed) return revealed;
    const ui::KeyedNode* e = interaction_.find_entry(key);
    if (!e) return err(TourError(std::string(not_found)));
    handle_event(ui::input::PointerMoved{e->rect.x + e->rect.width * 0.5f, e->rect.y + e->rect.height * 0.5f});
    handle_event(ui::input::PointerPressed{});
    handle_event(ui::input::PointerReleased{});
    if (auto f = tour_frame(); !f) return err(TourError(f.error()));
    return {};
}

// Cuts the content rectangle out of a frame whose bitmap may be larger. The sums are done in 64
// bits, so an origin and a size near the 32-bit maximum cannot wrap and slip past the checks.
veltrana::base::Result<Pixmap, TourError> Host::window_region(const RenderedImage& frame) {
    constexpr std::int64_t max = std::numeric_limits<std::int32_t>::max();
    const std::int64_t x = frame.origin_x, y = frame.origin_y;
    const std::int64_t w = frame.content_width, h = frame.content_height;
    if (w <= 0 || h <= 0 || x > max || y > max || w > max || h > max || x + w > max || y + h > max)
        return err(TourError(std::string("截图区域无效")));
    // The far edge is exclusive: origin 20 with width 100 fits a bitmap 120 wide, but not one 119
    // wide.
    if (x + w > frame.pixmap.width() || y + h > frame.pixmap.height())
        return err(TourError(std::string("截图区域超出位图")));
    auto out = Pixmap::make(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (!out) return err(TourError(out.error()));
    for (std::uint32_t r = 0; r < h; ++r)
        for (std::uint32_t c = 0; c < w; ++c)
            out->set_pixel(c, r, frame.pixmap.pixel(static_cast<std::uint32_t>(x) + c, static_cast<std::uint32_t>(y) + r));
    return std::move(*out);
}

veltrana::base::Result<void, TourError> Host::screenshot_region(ShotCounter& counter, std::string_view label) {
    auto frame = tour_frame();
    if (!frame) return err(TourError(frame.error()));
    auto region = window_region(*frame);
    if (!region) return err(region.error());
    // Counted once the frame and region exist but before encoding and writing, so a failure after
    // this point leaves a gap in the numbers.
    ++counter.count;
    char name[16];
    // At least two digits: 7 gives 07.png and 123 gives 123.png. Ten digits, the extension and the
    // terminator still fit the buffer.
    std::snprintf(name, sizeof name, "%02u.png", counter.count);
    const std::filesystem::path path = counter.folder / name;
    const std::string png = image::encode_png(*region);
    if (png.empty()) return err(TourError(std::string("PNG encoding failed")));
    // The bytes go to a neighbouring file that is renamed at the end, so a failed write leaves no
    // partial file under the numbered name.
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(png.data(), static_cast<std::streamsize>(png.size()));
        if (!out) return err(TourError("cannot write " + temporary.string()));
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) return err(TourError("cannot write " + path.string() + ": " + ec.message()));
    std::cout << path.string() << "：" << label << "\n" << std::flush;
    return {};
}

}  // namespace tessaline::host
