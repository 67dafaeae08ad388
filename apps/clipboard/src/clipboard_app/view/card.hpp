#pragma once
// One history card: the coloured header with the item's kind, its age and
// the program it came from; the preview of what it holds; the footer with
// its position, its size and the paste and copy buttons. A click pastes the
// item, a secondary press opens its menu where it happened.

#include <cstddef>
#include <cstdint>

#include "clipboard_app/app.hpp"
#include "tessaline/interact/frame.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "veltrana-clipboard/content.hpp"
#include "veltrana-clipboard/store.hpp"

namespace veltrana::clipboard_app::view {

// What every card of a frame is drawn with.
struct CardLook {
    const tessaline::widgets::UiMetrics& m;
    bool dark = false;
    std::uint16_t mono_family = 0;
    tessaline::Color text, muted, fill;
    // For the relative times, Unix milliseconds.
    std::int64_t now_ms = 0;
};

// The card of the `index`th item of the list; `side` when the cards stand
// one above the other along a screen side, where they are as wide as the
// list, `extent` pixels.
tessaline::Result<tessaline::NodeId> card(tessaline::ui::FrameScene& f, const CardLook& look, const App& app,
                                          const clipboard::store::StoredItem& item, std::size_t index, bool side,
                                          float extent);

// How much a thumbnail of `width` by `height` pixels is scaled to fit the
// preview's room: never beyond one picture pixel per unit at `scale`.
float thumbnail_scale(float room_width, float room_height, float width, float height, float scale);

// The card's header colour of a kind, light or dark.
std::uint32_t kind_colour(clipboard::ClipKind kind, bool dark);

}  // namespace veltrana::clipboard_app::view
