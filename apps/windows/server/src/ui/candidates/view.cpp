#include "ui/candidates/view.hpp"

namespace veltrana::server::ui::candidates {

namespace cfg = platform::config;

std::optional<std::string> page_label(std::uint64_t page, std::uint64_t page_count) {
    if (page_count < 2) return std::nullopt;
    return std::to_string(page + 1) + "/" + std::to_string(page_count);
}

bool uses_dark_appearance(std::uint8_t choice, bool desktop_dark) {
    if (choice == 0) return desktop_dark;
    return choice != 1;
}

void CandidateView::update_from_frame(const Frame& frame, CandidateMode new_mode) {
    mode = std::move(new_mode);
    horizontal = frame.layout == cfg::LayoutMode::Horizontal;
    appearance = static_cast<std::uint8_t>(frame.theme);
    preedit.clear();
    if (frame.preedit_mode != cfg::PreeditMode::Inline) {
        preedit = frame.window_preedit ? frame.window_preedit->segments : frame.preedit;
    }
    cursor = frame.window_preedit ? frame.window_preedit->cursor : frame.cursor;
    columns = frame.columns;
    column_ems = frame.column_ems;
    items = build_candidate_items(frame);
    highlight = frame.highlight;
    page_label = candidates::page_label(frame.page, frame.page_count);
    has_previous_page = frame.page != 0;
    has_next_page = frame.page + 1 < frame.page_count;
    sentence = frame.sentence;
    notice = frame.notice;
}

}  // namespace veltrana::server::ui::candidates
