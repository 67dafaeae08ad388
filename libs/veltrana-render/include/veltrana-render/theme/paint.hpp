#pragma once
// The paint values of a theme: fills (colour, gradients, image), gradient
// stops, borders, carets, shadows and effect lists, with their readers.
// Nothing is range-checked: negative widths, blurs or scales, stops outside
// 0-1 and empty stop lists are passed to the renderer as written.

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "veltrana-render/theme/values.hpp"

namespace veltrana::render::theme {

// A gradient stop: a colour, with a position when written as a pair.
struct StopSpec {
    ColorSpec color;
    std::optional<float> position;

    friend bool operator==(const StopSpec&, const StopSpec&) = default;
};

struct LinearFill {
    float angle = 0;
    std::vector<StopSpec> stops;
    friend bool operator==(const LinearFill&, const LinearFill&) = default;
};

struct RadialFill {
    std::array<float, 2> radial{};
    std::vector<StopSpec> stops;
    friend bool operator==(const RadialFill&, const RadialFill&) = default;
};

struct ImageFill {
    std::string image;  // the asset's path as written, relative to the theme folder
    std::optional<std::array<float, 4>> slice;
    float scale = 1;
    friend bool operator==(const ImageFill&, const ImageFill&) = default;
};

// Tried in the order linear, radial, image, colour.
struct FillSpec {
    std::variant<LinearFill, RadialFill, ImageFill, ColorSpec> value;

    const ColorSpec* color() const { return std::get_if<ColorSpec>(&value); }
    friend bool operator==(const FillSpec&, const FillSpec&) = default;
};

struct BorderSpec {
    float width = 0;
    ColorSpec color;
    friend bool operator==(const BorderSpec&, const BorderSpec&) = default;
};

struct CaretSpec {
    float width = 0;
    ColorSpec color;
    friend bool operator==(const CaretSpec&, const CaretSpec&) = default;
};

struct ShadowSpec {
    float x = 0;
    float y = 0;
    float blur = 0;
    float spread = 0;
    ColorSpec color;
    friend bool operator==(const ShadowSpec&, const ShadowSpec&) = default;
};

struct EffectSpec {
    enum class Kind : std::uint8_t { DropShadow, InnerShadow };
    Kind kind = Kind::DropShadow;
    ShadowSpec shadow;
    friend bool operator==(const EffectSpec&, const EffectSpec&) = default;
};

// The colours a fill holds, for the check of undefined variables: a colour
// fill gives itself, a gradient each stop's colour in order, an image none.
std::vector<ColorSpec> fill_colors(const FillSpec& fill);

// ---- readers ------------------------------------------------------------------------

// The four forms tried in turn; else the untagged FillSpec message.
Read<FillSpec> read_fill(const Content& node);
// [colour, position], [position, colour] or a colour; else the untagged StopSpec message.
Read<StopSpec> read_stop(const Content& node);
// {"width","color"} or [width, colour].
Read<BorderSpec> read_border(const Content& node);
Read<CaretSpec> read_caret(const Content& node);
// {"x","y","blur","spread","color"} or the same by position.
Read<ShadowSpec> read_shadow(const Content& node);

// Where an effect stands decides whether a numeric "type" selects a kind by
// position: inside a node's box it does, in the effect lists of the status,
// keyboard and panel sections it is refused as no variant identifier.
enum class EffectTag : std::uint8_t { NameOnly, NameOrIndex };
// An object tagged by "type", or an array with the tag first.
Read<EffectSpec> read_effect(const Content& node, EffectTag tag = EffectTag::NameOnly);
// A JSON array of effects (null and other values refused as "a sequence").
Read<std::vector<EffectSpec>> read_effects(const Content& node, EffectTag tag = EffectTag::NameOnly);

}  // namespace veltrana::render::theme
