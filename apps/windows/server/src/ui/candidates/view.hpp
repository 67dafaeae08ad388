#pragma once
// What the candidate window shows, rebuilt from every frame: the preedit
// line, the page's candidates as display items, the page label, the
// sentence and the notice, and the layout.

#include "ui/candidates/render_data.hpp"
#include "ui/events.hpp"

#include "veltrana-render/renderer/context.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::server::ui::candidates {

using platform::pipe::protocol::PreeditSegment;

struct CandidateMode {
    std::string scheme_label;
    bool english = false;
    bool traditional = false;
    bool full_width = false;
    friend bool operator==(const CandidateMode&, const CandidateMode&) = default;
};

inline constexpr std::uint64_t no_highlight = std::numeric_limits<std::uint64_t>::max();

struct CandidateView {
    std::vector<PreeditSegment> preedit;
    std::vector<CandidateRenderItem> items;
    std::vector<float> column_ems;
    CandidateMode mode;
    std::optional<std::string> page_label;
    std::optional<std::string> sentence;
    std::optional<std::string> notice;
    std::uint64_t cursor = 0;
    std::uint64_t highlight = no_highlight;
    std::uint64_t columns = 0;
    bool has_previous_page = false;
    bool has_next_page = false;
    bool horizontal = false;
    // The frame's light/dark choice: 0 follow the desktop, 1 light, 2 dark.
    std::uint8_t appearance = 0;

    void update_from_frame(const Frame& frame, CandidateMode mode);
    // What the theme renderer draws for this view; `reversed` when the
    // list is drawn above the caret upside down.
    render::renderer::RenderData render_input(bool reversed) const;
};

// "2/5" for page 1 of 5; none for a single page.
std::optional<std::string> page_label(std::uint64_t page, std::uint64_t page_count);

// Whether the windows draw dark for a light/dark choice (0 follow the
// desktop, 1 light, anything else dark).
bool uses_dark_appearance(std::uint8_t choice, bool desktop_dark);

}  // namespace veltrana::server::ui::candidates
