/*
 * Keeps one published UI element in step with the engine's frames, with the holder as the only
 * state between calls. The first frame with something to show begins the element, later ones
 * change it in place, and an empty frame ends it. When it begins, the application may take over
 * the drawing; that answer stays in the element, and the composition code asks for it before it
 * reports a window position.
 */
#include "candidate_list/candidate_list.hpp"

#include <utility>

#include <fmt/format.h>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::tsf::candidate_list {

namespace {

std::vector<std::string> texts_of(const protocol::Frame& frame) {
    std::vector<std::string> texts;
    texts.reserve(frame.candidates.items.size());
    for (const auto& candidate : frame.candidates.items) texts.push_back(candidate.text);
    return texts;
}

// The framework's selection must name a listed candidate.
std::uint32_t selection_of(const protocol::Frame& frame, std::size_t count) {
    // With 5 candidates a highlight of 7 becomes 0; an empty list gives 0 as well.
    return frame.highlight < count ? static_cast<std::uint32_t>(frame.highlight) : 0;
}

// The frame's cursor counts the characters of every preedit segment; the
// inline text leaves the corrections out.
std::optional<std::uint64_t> inline_cursor(const protocol::Frame& frame) {
    if (frame.preedit.empty() || frame.preedit_mode == platform::config::PreeditMode::Window) return std::nullopt;
    std::uint64_t seen = 0;
    std::uint64_t shown = 0;
    for (const auto& segment : frame.preedit) {
        const std::uint64_t n = base::text::count_scalars(segment.text);
        const bool inline_segment = segment.kind != protocol::SegmentKind::Corrected;
        // Take "ni", a corrected "x" and "hao" with the cursor at 4: the first two segments bring
        // seen to 3 but shown to 2, so the result is 2 + (4 - 3) = 3. A cursor inside a corrected
        // segment falls where that segment was left out.
        if (frame.cursor < seen + n) return inline_segment ? shown + (frame.cursor - seen) : shown;
        seen += n;
        if (inline_segment) shown += n;
    }
    // A cursor at or beyond the end of all segments goes to the end of the inline text.
    return shown;
}

}  // namespace

void update_element(UiElementHolder& holder, const protocol::Frame& frame, const host::ContextPtr& context) {
    // An open symbol panel keeps the element alive even with no preedit and no candidates.
    if (frame.preedit.empty() && frame.candidates.items.empty() && !frame.symbol_panel) {
        end_element(holder);
        return;
    }
    if (holder.element_manager == nullptr) return;

    auto candidates = texts_of(frame);
    const std::uint32_t selection = selection_of(frame, candidates.size());

    if (auto element = holder.element) {
        // Must be compared before the assignments below overwrite the old layout.
        const bool layout_changed = element->columns != frame.columns || element->symbol_panel != frame.symbol_panel;
        element->page = frame.page;
        element->page_count = frame.page_count;
        element->columns = frame.columns;
        element->symbol_panel = frame.symbol_panel;
        element->composition_cursor = inline_cursor(frame);
        if (!layout_changed && element->candidates == candidates && element->selection == selection) return;
        element->candidates = std::move(candidates);
        element->selection = selection;
        (void)holder.element_manager->update_element(holder.element_id);
        return;
    }

    auto element = std::make_shared<host::CandidateElement>();
    if (context) element->document_id = context->document_id();
    element->shown = true;
    element->candidates = std::move(candidates);
    element->selection = selection;
    element->page = frame.page;
    element->page_count = frame.page_count;
    element->columns = frame.columns;
    element->symbol_panel = frame.symbol_panel;
    element->composition_cursor = inline_cursor(frame);

    // Passed by reference: begin_element can turn it to false, which means the application draws.
    bool show = true;
    std::uint32_t id = 0;
    // On failure the holder stays empty, so drawn_by_application says no and the next frame tries
    // again.
    if (auto r = holder.element_manager->begin_element(element, show, id); !r) {
        log_line(fmt::format("BeginUIElement 失败，候选照常由 Server 画: {}", r.error().text));
        return;
    }
    element->shown = show;
    if (!show) log_line("应用自己画候选（UI-less），Server 不画候选窗");
    holder.element = std::move(element);
    holder.element_id = id;
    (void)holder.element_manager->update_element(id);
}

void end_element(UiElementHolder& holder) {
    // The holder is emptied before the manager is called, so a nested call finds nothing to end
    // twice.
    auto element = std::exchange(holder.element, nullptr);
    const std::uint32_t id = std::exchange(holder.element_id, 0);
    if (element && holder.element_manager != nullptr) holder.element_manager->end_element(id);
}

bool drawn_by_application(const UiElementHolder& holder) { return holder.element && !holder.element->shown; }

}  // namespace veltrana::tsf::candidate_list
