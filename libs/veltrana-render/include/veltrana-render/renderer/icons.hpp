#pragma once
// The built-in vector icons themes draw without image files, and the icon
// of a key's root. Each is geometry drawn anew at the pixel size asked for,
// in one colour, into a small private raster that is then blended onto the
// canvas at whole pixels.

#include <memory>
#include <string_view>

#include "tessaline/scene/content.hpp"
#include "veltrana-render/keyboard/root.hpp"
#include "veltrana-render/theme/node.hpp"

namespace veltrana::render::renderer::icons {

// An eight-tooth outlined gear with an inner ring.
class Gear final : public tessaline::Icon {
public:
    std::string_view name() const override { return "Gear"; }
    void paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const override;
};

// A stroked X.
class Close final : public tessaline::Icon {
public:
    std::string_view name() const override { return "Close"; }
    void paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const override;
};

// An outlined cloud.
class Cloud final : public tessaline::Icon {
public:
    std::string_view name() const override { return "Cloud"; }
    void paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const override;
};

// "<", or ">" when `right`.
class Chevron final : public tessaline::Icon {
public:
    explicit Chevron(bool right) : right_(right) {}
    bool right() const { return right_; }
    std::string_view name() const override {
        return right_ ? "Chevron { right: true }" : "Chevron { right: false }";
    }
    void paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const override;

private:
    bool right_;
};

// A root's outline, its shown box (or the whole design square) centred in
// the icon square.
class RootIcon final : public tessaline::Icon {
public:
    explicit RootIcon(std::shared_ptr<const keyboard::root::RootGlyph> glyph) : glyph_(std::move(glyph)) {}
    const std::shared_ptr<const keyboard::root::RootGlyph>& glyph() const { return glyph_; }
    std::string_view name() const override { return "RootIcon"; }
    void paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const override;

private:
    std::shared_ptr<const keyboard::root::RootGlyph> glyph_;
};

// The one shared instance of each named icon, made on first use.
std::shared_ptr<const tessaline::Icon> gear();
std::shared_ptr<const tessaline::Icon> close();
std::shared_ptr<const tessaline::Icon> cloud();
std::shared_ptr<const tessaline::Icon> chevron(bool right);
// The instance an icon node names.
std::shared_ptr<const tessaline::Icon> builtin(theme::IconName name);

}  // namespace veltrana::render::renderer::icons
