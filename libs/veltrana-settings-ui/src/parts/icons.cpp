/*
 * Draws the settings' check and chevron as three-point strokes whose coordinates and line width
 * are fractions of the square handed to paint, so one shape fits different sizes. Each accessor
 * builds its icon on the first call and hands out that same shared object afterwards.
 */
#include "veltrana-settings-ui/parts/icons.hpp"

#include <array>
#include <string_view>

#include "tessaline/canvas/canvas.hpp"
#include "tessaline/canvas/path.hpp"

namespace veltrana::settings_ui::icons {

namespace {

using tessaline::Canvas;
using tessaline::Color;

// An open stroke through three points given as fractions of the icon's square.
class Stroke final : public tessaline::Icon {
public:
    Stroke(std::string_view name, std::array<float, 6> points, float width)
        : name_(name), points_(points), width_(width) {}
    std::string_view name() const override { return name_; }
    void paint(Canvas& canvas, float x, float y, float size, Color color) const override {
        tessaline::Path::Builder b;
        // At x 10 and size 20 the check starts at 10 + 0.24 * 20 = 14.8, and its line is 0.14 * 20
        // = 2.8 thick.
        b.move_to(x + points_[0] * size, y + points_[1] * size);
        b.line_to(x + points_[2] * size, y + points_[3] * size);
        b.line_to(x + points_[4] * size, y + points_[5] * size);
        if (auto p = std::move(b).finish()) canvas.stroke_path(*p, width_ * size, color);
    }

private:
    // Not an owned copy: the characters must outlive the icon, as the string literals passed below
    // do.
    std::string_view name_;
    std::array<float, 6> points_;
    float width_;
};

}  // namespace

std::shared_ptr<const tessaline::Icon> check_mark() {
    static const auto icon =
        std::make_shared<const Stroke>("check", std::array{0.24f, 0.52f, 0.42f, 0.70f, 0.76f, 0.32f}, 0.14f);
    return icon;
}

std::shared_ptr<const tessaline::Icon> chevron_down() {
    static const auto icon =
        std::make_shared<const Stroke>("chevron-down", std::array{0.15f, 0.35f, 0.5f, 0.7f, 0.85f, 0.35f}, 0.15f);
    return icon;
}

}  // namespace veltrana::settings_ui::icons
