#pragma once
// The style record of one layout node: the part of CSS flexbox and grid that
// the toolkit's views use, nothing more. Lengths are f32 canvas pixels;
// sizes are border-box sizes (padding and border count inside a given width).

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaline::layout {

template <class T>
struct Size {
    T width{};
    T height{};
    friend bool operator==(const Size&, const Size&) = default;
};

template <class T>
struct Edges {
    T left{};
    T right{};
    T top{};
    T bottom{};
    friend bool operator==(const Edges&, const Edges&) = default;
};

struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A length or automatic.
struct Dimension {
    bool automatic = true;
    float value = 0;
    static constexpr Dimension length(float v) { return {false, v}; }
    static constexpr Dimension auto_() { return {true, 0}; }
    std::optional<float> resolved() const { return automatic ? std::nullopt : std::optional<float>(value); }
    friend bool operator==(const Dimension&, const Dimension&) = default;
};

enum class Display : std::uint8_t { Flex, Grid, None };
enum class Position : std::uint8_t { Static, Relative, Absolute, Fixed };
enum class FlexDirection : std::uint8_t { Row, Column };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap };

// Alignment of items inside their line or grid area (align-items,
// align-self, justify-items, justify-self). Auto on a self property means
// "take the container's items value"; Auto on an items property is CSS
// normal, which stretches.
enum class Align : std::uint8_t { Auto, Start, End, Center, Stretch };

// Distribution of free space between lines, items or tracks (justify-content,
// align-content). Normal is CSS normal: start for flex items, stretch for
// flex lines and for auto-sized grid tracks.
enum class Distribute : std::uint8_t { Normal, Start, End, Center, Stretch, SpaceBetween, SpaceAround, SpaceEvenly };

// One grid track: minmax(min, max). min is auto or a length; max is auto, a
// length or a fraction of the leftover space (fr).
struct Track {
    enum class Max : std::uint8_t { Auto, Length, Fraction };
    Dimension min = Dimension::auto_();
    Max max_kind = Max::Auto;
    float max = 0;
    static constexpr Track minmax_auto() { return {}; }
    static constexpr Track minmax(Dimension min, Max kind, float max) { return {min, kind, max}; }
    static constexpr Track length(float v) { return {Dimension::length(v), Max::Length, v}; }
    static constexpr Track fr(float f) { return {Dimension::auto_(), Max::Fraction, f}; }
    friend bool operator==(const Track&, const Track&) = default;
};

// A grid line: auto, or a line number (1 is the first line, -1 the last
// line of the explicit grid).
struct GridLine {
    std::int32_t line = 0;  // 0 means auto
    static constexpr GridLine auto_() { return {0}; }
    static constexpr GridLine at(std::int32_t n) { return {n}; }
    bool is_auto() const { return line == 0; }
    friend bool operator==(const GridLine&, const GridLine&) = default;
};

struct GridPlacement {
    GridLine start;
    GridLine end;
    friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

struct Style {
    Display display = Display::Flex;
    Position position = Position::Relative;
    Edges<Dimension> inset{Dimension::auto_(), Dimension::auto_(), Dimension::auto_(), Dimension::auto_()};
    Size<Dimension> size{Dimension::auto_(), Dimension::auto_()};
    Size<Dimension> min_size{Dimension::auto_(), Dimension::auto_()};
    Size<Dimension> max_size{Dimension::auto_(), Dimension::auto_()};
    Edges<Dimension> margin{Dimension::length(0), Dimension::length(0), Dimension::length(0), Dimension::length(0)};
    Edges<float> padding;
    Edges<float> border;
    Size<float> gap;  // width: the gap between columns, height: between rows

    Align align_items = Align::Auto;
    Align align_self = Align::Auto;
    Align justify_items = Align::Auto;
    Align justify_self = Align::Auto;
    Distribute justify_content = Distribute::Normal;
    Distribute align_content = Distribute::Normal;

    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    float flex_grow = 0;
    float flex_shrink = 1;
    Dimension flex_basis = Dimension::auto_();

    std::vector<Track> grid_template_columns;
    std::vector<Track> grid_template_rows;
    std::vector<Track> grid_auto_rows;     // implicit rows cycle through these; empty means auto
    std::vector<Track> grid_auto_columns;  // the same for implicit columns
    GridPlacement grid_row;
    GridPlacement grid_column;

    friend bool operator==(const Style&, const Style&) = default;
};

// Where a node ended up: its border box relative to its parent's border box,
// and its margins as used (automatic margins resolved).
struct Layout {
    Point location;
    Size<float> size;
    Edges<float> margin;
    friend bool operator==(const Layout&, const Layout&) = default;
};

// The room offered on one axis: a number of pixels, or a sizing under the
// min-content or max-content constraint.
struct AvailableSpace {
    enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0;
    static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0}; }
    static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
    bool is_definite() const { return kind == Kind::Definite; }
    std::optional<float> as_definite() const { return is_definite() ? std::optional<float>(value) : std::nullopt; }
    friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

}  // namespace tessaline::layout
