/*
 * Holds what the candidate window shows and converts it for the theme renderer.
 * update_from_frame() replaces the view's fields from a frame, building the items on the way, and
 * render_input() turns those fields into a RenderData without changing the view. A new frame
 * therefore shows up in the render input only after update_from_frame() has run.
 */
#include "ui/candidates/view.hpp"

namespace veltrana::server::ui::candidates {

namespace cfg = platform::config;

std::optional<std::string> page_label(std::uint64_t page, std::uint64_t page_count) {
    // Pages count from zero, so page 0 of 3 reads 1/3; a single page or none gets no label.
    if (page_count < 2) return std::nullopt;
    return std::to_string(page + 1) + "/" + std::to_string(page_count);
}

bool uses_dark_appearance(std::uint8_t choice, bool desktop_dark) {
    // 0 follows the desktop and 1 is never dark; every other value counts as dark.
    if (choice == 0) return desktop_dark;
    return choice != 1;
}

namespace {

render::theme::ToneFilter tone_of(AnnotationSpan::Kind kind) {
    using render::theme::ToneFilter;
    switch (kind) {
        case AnnotationSpan::Kind::Plain: return ToneFilter::Gloss;
        case AnnotationSpan::Kind::Fresh: return ToneFilter::Fresh;
        case AnnotationSpan::Kind::Reading: return ToneFilter::Faint;
        case AnnotationSpan::Kind::PartOfSpeech: return ToneFilter::Pos;
        case AnnotationSpan::Kind::Separator: return ToneFilter::Separator;
    }
    // Reached only by a value outside the enumerators, which is then drawn like plain text.
    return ToneFilter::Gloss;
}

render::renderer::PreeditKind preedit_kind(platform::pipe::protocol::SegmentKind kind) {
    using platform::pipe::protocol::SegmentKind;
    using render::renderer::PreeditKind;
    switch (kind) {
        case SegmentKind::Typed: return PreeditKind::Typed;
        case SegmentKind::Rest: return PreeditKind::Rest;
        case SegmentKind::Corrected: return PreeditKind::Corrected;
        case SegmentKind::AuxCode: return PreeditKind::AuxCode;
    }
    return PreeditKind::Typed;
}

}  // namespace

render::renderer::RenderData CandidateView::render_input(bool reversed) const {
    render::renderer::RenderData data;
    // no_highlight is a marker, not an index, so the renderer's highlight is left unset for it.
    if (highlight != no_highlight) data.highlight = static_cast<std::size_t>(highlight);
    data.items.reserve(items.size());
    for (const CandidateRenderItem& item : items) {
        render::renderer::RenderItem out;
        out.label = item.label;
        out.text = item.text;
        for (const Range& range : item.differs) {
            out.diff.emplace_back(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.end));
        }
        for (const AnnotationSpan& span : item.annotation) out.pieces.push_back({span.text, tone_of(span.kind)});
        out.code = item.aux;
        out.cloud = item.cloud;
        data.items.push_back(std::move(out));
    }
    data.column_ems = column_ems;
    data.scheme = mode.scheme_label;
    data.english = mode.english;
    data.traditional = mode.traditional;
    data.full_width = mode.full_width;
    // Without segments the whole preedit stays unset, and the caret is not passed on either.
    if (!preedit.empty()) {
        render::renderer::PreeditData shown;
        for (const PreeditSegment& segment : preedit) shown.segments.push_back({segment.text, preedit_kind(segment.kind)});
        shown.caret = static_cast<std::size_t>(cursor);
        data.preedit = std::move(shown);
    }
    data.page_text = page_label;
    data.sentence = sentence;
    data.notice = notice;
    data.columns = static_cast<std::size_t>(columns);
    data.has_previous_page = has_previous_page;
    data.has_next_page = has_next_page;
    data.reversed = reversed;
    return data;
}

void CandidateView::update_from_frame(const Frame& frame, CandidateMode new_mode) {
    mode = std::move(new_mode);
    horizontal = frame.layout == cfg::LayoutMode::Horizontal;
    appearance = static_cast<std::uint8_t>(frame.theme);
    // Clearing first leaves the preedit empty in inline mode, so render_input() omits it and no
    // text of an earlier frame remains.
    preedit.clear();
    if (frame.preedit_mode != cfg::PreeditMode::Inline) {
        preedit = frame.window_preedit ? frame.window_preedit->segments : frame.preedit;
    }
    // The cursor comes from the same source as the segments above; paired with the other text it
    // would point at the wrong place.
    cursor = frame.window_preedit ? frame.window_preedit->cursor : frame.cursor;
    columns = frame.columns;
    column_ems = frame.column_ems;
    items = build_candidate_items(frame);
    highlight = frame.highlight;
    // The namespace is needed because the member page_label hides the function of that name here.
    page_label = candidates::page_label(frame.page, frame.page_count);
    has_previous_page = frame.page != 0;
    // Of 3 pages, page 2 is the last and has no next one; a count of 0 gives none either.
    has_next_page = frame.page + 1 < frame.page_count;
    sentence = frame.sentence;
    notice = frame.notice;
}

}  // namespace veltrana::server::ui::candidates
