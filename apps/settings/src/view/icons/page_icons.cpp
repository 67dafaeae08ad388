#include "view/icons/page_icons.hpp"

#include <array>
#include <string_view>

#include "tessaline/canvas/canvas.hpp"

namespace veltrana::settings::view::icons {

namespace {

using P = GridPoint;

void line(IconPen& pen, std::initializer_list<P> points) { pen.polyline(std::span<const P>(points.begin(), points.size())); }

void same_frame(IconPen& pen) { pen.rounded_rect(1.25f, 2.25f, 13.5f, 11.5f, 2, false); }

template <class E>
constexpr std::uint8_t byte(E e) { return static_cast<std::uint8_t>(e); }

void draw_icon(std::uint8_t icon, IconPen& pen);

constexpr std::array<std::string_view, 15> names{
    "keyboard", "candidates", "language",   "appearance", "command",      "phrases", "dictionary", "cloud",
    "stats",    "vocabulary", "advanced",   "experimental", "about",      "search",  "translate",
};

class SidePainter final : public tessaline::Icon {
public:
    explicit SidePainter(std::uint8_t icon) : icon_(icon) {}
    std::string_view name() const override { return names[icon_]; }
    void paint(tessaline::Canvas& canvas, float x, float y, float size, tessaline::Color color) const override {
        IconPen pen(x, y, size);
        draw_icon(icon_, pen);
        for (const auto& p : pen.strokes) canvas.stroke_path_round(p, 1.5f * pen.unit(), color);
        for (const auto& p : pen.fills) canvas.fill_path(p, color);
    }

private:
    std::uint8_t icon_;
};

void draw_icon(std::uint8_t icon, IconPen& pen) {
    switch (icon) {
        case byte(Page::Input):
            pen.rounded_rect(1.25f, 3.75f, 13.5f, 8.5f, 1.75f, false);
            for (float x : {4.0f, 6.67f, 9.33f, 12.0f}) pen.circle(x, 6.5f, 0.7f, true);
            line(pen, {{5, 9.5f}, {11, 9.5f}});
            break;
        case byte(Page::Candidates):
            pen.rounded_rect(1.75f, 2.75f, 12.5f, 10.5f, 2, false);
            pen.rounded_rect(4, 6, 5.5f, 2.5f, 1, true);
            line(pen, {{4, 10.75f}, {11.5f, 10.75f}});
            break;
        case byte(Page::Language):
            line(pen, {{2, 5.25f}, {13.5f, 5.25f}});
            line(pen, {{10.75f, 2.5f}, {13.5f, 5.25f}, {10.75f, 8}});
            line(pen, {{14, 10.75f}, {2.5f, 10.75f}});
            line(pen, {{5.25f, 8}, {2.5f, 10.75f}, {5.25f, 13.5f}});
            break;
        case byte(Page::Appearance): {
            pen.circle(8, 8, 6.5f, false);
            const CurveSegment half[] = {{11.588f, 1.5f, 14.5f, 4.412f, 14.5f, 8},
                                         {14.5f, 11.588f, 11.588f, 14.5f, 8, 14.5f}};
            if (auto p = pen.curve(8, 1.5f, half, true)) pen.fills.push_back(std::move(*p));
            break;
        }
        case byte(Page::Shortcuts):
            for (auto [cx, cy] : {std::pair{4.25f, 4.25f}, {11.75f, 4.25f}, {4.25f, 11.75f}, {11.75f, 11.75f}}) {
                pen.circle(cx, cy, 2, false);
            }
            line(pen, {{6.25f, 4.25f}, {6.25f, 11.75f}});
            line(pen, {{9.75f, 4.25f}, {9.75f, 11.75f}});
            line(pen, {{4.25f, 6.25f}, {11.75f, 6.25f}});
            line(pen, {{4.25f, 9.75f}, {11.75f, 9.75f}});
            break;
        case byte(Page::Phrases):
            line(pen, {{4, 13.5f}, {4, 11.5f}, {3, 11.5f}, {1.75f, 10.25f}, {1.75f, 3.75f}, {3, 2.5f}, {13, 2.5f},
                       {14.25f, 3.75f}, {14.25f, 10.25f}, {13, 11.5f}, {7, 11.5f}, {4, 13.5f}});
            line(pen, {{4.75f, 5.75f}, {11.25f, 5.75f}});
            line(pen, {{4.75f, 8.25f}, {9, 8.25f}});
            break;
        case byte(Page::Dictionaries):
            line(pen, {{8, 4}, {8, 13.5f}});
            line(pen, {{8, 4}, {5.5f, 2.75f}, {1.75f, 2.75f}, {1.75f, 12.25f}, {5.5f, 12.25f}, {8, 13.5f}});
            line(pen, {{8, 4}, {10.5f, 2.75f}, {14.25f, 2.75f}, {14.25f, 12.25f}, {10.5f, 12.25f}, {8, 13.5f}});
            break;
        case byte(Page::Cloud): {
            const CurveSegment arcs[] = {
                {2.25f, 12.75f, 1, 11.25f, 1.25f, 9.5f},   {1.5f, 7.75f, 3, 6.75f, 4.5f, 7},
                {5, 4, 7.5f, 2.75f, 10, 3.5f},             {12.25f, 4.25f, 13.25f, 6.25f, 12.75f, 8},
                {14.75f, 8.5f, 15.25f, 10.5f, 14.25f, 11.75f}, {13.5f, 12.5f, 12.75f, 12.75f, 11.75f, 12.75f},
            };
            // The base line closes the outline back to its start.
            if (auto p = pen.curve(4.5f, 12.75f, arcs, true)) pen.strokes.push_back(std::move(*p));
            break;
        }
        case byte(Page::Stats):
            line(pen, {{3.5f, 13}, {3.5f, 9}});
            line(pen, {{8, 13}, {8, 3.5f}});
            line(pen, {{12.5f, 13}, {12.5f, 6.5f}});
            break;
        case byte(Page::Vocabulary):
            same_frame(pen);
            line(pen, {{3.75f, 11}, {5.75f, 5}, {7.75f, 11}});
            line(pen, {{4.5f, 8.75f}, {7, 8.75f}});
            line(pen, {{9.75f, 6.25f}, {12.25f, 6.25f}});
            line(pen, {{9.75f, 9.25f}, {12.25f, 9.25f}});
            break;
        case byte(Page::Advanced):
            same_frame(pen);
            line(pen, {{4.25f, 6}, {6.75f, 8}, {4.25f, 10}});
            line(pen, {{8.5f, 10}, {11.75f, 10}});
            break;
        case byte(Page::Experimental):
            line(pen, {{5.75f, 1.75f}, {10.25f, 1.75f}});
            line(pen, {{6.75f, 1.75f}, {6.75f, 6}, {2.5f, 12.5f}, {3.5f, 14.25f}, {12.5f, 14.25f}, {13.5f, 12.5f},
                       {9.25f, 6}, {9.25f, 1.75f}});
            line(pen, {{4.5f, 10.25f}, {11.5f, 10.25f}});
            break;
        case byte(Page::About):
            pen.circle(8, 8, 6.5f, false);
            pen.circle(8, 5, 0.9f, true);
            line(pen, {{8, 7.5f}, {8, 11.25f}});
            break;
        case byte(SideIcon::Search):
            pen.circle(7, 7, 4.75f, false);
            line(pen, {{10.5f, 10.5f}, {14, 14}});
            break;
        case byte(SideIcon::Translate):
            line(pen, {{4.75f, 1.5f}, {4.75f, 2.75f}});
            line(pen, {{1.5f, 3.5f}, {8, 3.5f}});
            line(pen, {{2.75f, 3.75f}, {7.75f, 9}});
            line(pen, {{6.75f, 3.75f}, {1.75f, 9}});
            line(pen, {{8.5f, 14.5f}, {11.5f, 7}, {14.5f, 14.5f}});
            line(pen, {{9.6f, 11.75f}, {13.4f, 11.75f}});
            break;
    }
}

std::shared_ptr<const tessaline::Icon> painter(std::uint8_t icon) {
    static const auto painters = [] {
        std::array<std::shared_ptr<const tessaline::Icon>, names.size()> all;
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::make_shared<const SidePainter>(static_cast<std::uint8_t>(i));
        return all;
    }();
    return painters[icon < painters.size() ? icon : 0];
}

}  // namespace

void draw(Page page, IconPen& pen) { draw_icon(byte(page_from_byte(byte(page))), pen); }
void draw(SideIcon icon, IconPen& pen) { draw_icon(byte(icon), pen); }

std::shared_ptr<const tessaline::Icon> side_icon(SideIcon icon) { return painter(byte(icon)); }

std::shared_ptr<const tessaline::Icon> page_icon(Page page) { return painter(byte(page_from_byte(byte(page)))); }

}  // namespace veltrana::settings::view::icons
