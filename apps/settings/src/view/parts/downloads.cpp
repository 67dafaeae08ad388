/*
 * Builds the scene nodes of a downloadable item's row from its download status and whether a copy
 * is installed. download_row_state reduces the status to a row state and a fraction, and
 * download_status_text gives the line of text for it. These fit the state, progress and
 * status_text fields of a DownloadRowSpec, from which download_row chooses the buttons, the bar
 * and the failure line. Children are built before their parent throughout, because a parent node
 * is given the ids of its children.
 */
#include "view/parts/downloads.hpp"

#include <algorithm>
#include <cmath>

#include "tessaline/widgets/controls.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/numbers.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::parts {

namespace layout = tessaline::layout;
using tessaline::Content;

Result<NodeId> detail_text(ui::FrameScene& f, const Look& look, float size, std::string body, Color color) {
    // parts::text already keeps one line at round(size x 21 / 15) units.
    return text(f, look, std::move(body), size, 400, color);
}

Result<NodeId> detail_lines(ui::FrameScene& f, const Look& look, std::vector<DetailLine> lines) {
    const float size = look.m.info_text_size - 1;
    std::vector<NodeId> pairs;
    for (auto& line : lines) {
        VIEW_TRY_NODE(label, detail_text(f, look, size, std::move(line.label), look.m.muted_text_color));
        NodeId value{};
        if (auto* shown = std::get_if<std::string>(&line.value)) {
            VIEW_TRY_NODE(v, detail_text(f, look, size, std::move(*shown), look.m.text_color));
            value = *v;
        } else {
            // A node built by the caller is placed as it is, without the size and color given to
            // texts here, so it must already belong to this frame's scene.
            value = std::get<NodeId>(line.value);
        }
        // Label and value share one node, so the wrapping block below breaks lines between pairs
        // and keeps a label beside its value.
        layout::Style pair;
        pair.gap = {4 * look.s, 4 * look.s};
        VIEW_TRY_NODE(p, f.scene.add_node(pair, Content::none(), {*label, value}));
        pairs.push_back(*p);
    }
    layout::Style block;
    block.flex_wrap = layout::FlexWrap::Wrap;
    block.gap = {16 * look.s, 16 * look.s};
    block.margin.top = units(look, 2);
    return f.scene.add_node(block, Content::none(), pairs);
}

std::string download_status_text(const std::optional<jobs::DownloadStatus>& status) {
    using State = jobs::DownloadStatus::State;
    if (!status) return {};
    switch (status->state) {
        // No line while installing: download_row puts the installing text on the button instead.
        case State::Installing:
        case State::Finished: return {};
        case State::Queued: return std::string(view::text("download.queued"));
        case State::Connecting: return std::string(view::text("experimental.connecting"));
        case State::Downloading:
            // Without a total there is no "done / total" to show, so the text stays on the
            // connecting line even though bytes may be arriving.
            if (status->total == 0) return std::string(view::text("experimental.connecting"));
            return view::text_with("experimental.downloading",
                             {{"done", numbers::megabytes(status->done)}, {"total", numbers::megabytes(status->total)}});
        case State::Failed: return view::text_with("experimental.download_failed", {{"error", status->error}});
    }
    return {};
}

Result<NodeId> download_progress(ui::FrameScene& f, const Look& look, float fraction, std::string body) {
    VIEW_TRY_NODE(t, text(f, look, std::move(body), look.m.font_size, 500, look.m.text_color));
    // NaN is the one value unequal to itself, and std::clamp would pass it through, so it becomes
    // 0 first. 1.2 becomes 1.
    const float clamped = fraction == fraction ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    VIEW_TRY_NODE(bar, tessaline::widgets::progress_bar(f, clamped, look.m));
    return column(f, look, 10, {*t, *bar});
}

DownloadRowState download_row_state(const std::optional<jobs::DownloadStatus>& status, bool installed, float& progress) {
    using State = jobs::DownloadStatus::State;
    progress = 0;
    // With no download under way the installed flag alone decides. A status in progress goes
    // first: a queued update of an installed copy shows as InProgress, not Installed.
    if (!status || status->state == State::Finished) {
        return installed ? DownloadRowState::Installed : DownloadRowState::NotDownloaded;
    }
    switch (status->state) {
        case State::Queued:
        case State::Connecting: return DownloadRowState::InProgress;
        case State::Downloading:
            // 30 of 120 bytes gives 0.25. The zero test avoids a division by 0, and a result above
            // 1 is left for download_progress to clamp.
            progress = status->total == 0 ? 0.0f
                                          : static_cast<float>(status->done) / static_cast<float>(status->total);
            return DownloadRowState::InProgress;
        case State::Installing: return DownloadRowState::Installing;
        case State::Failed:
            return installed ? DownloadRowState::Installed : DownloadRowState::Failed;
        case State::Finished: break;
    }
    return installed ? DownloadRowState::Installed : DownloadRowState::NotDownloaded;
}

// Fills a RowSpec according to spec.state and hands it to parts::row. The title, info and badge
// are moved out of the spec on the way, while the texts, key and messages stay in place for the
// switch below.
Result<NodeId> download_row(ui::FrameScene& f, const Look& look, DownloadRowSpec spec) {
    namespace controls = parts::controls;
    std::optional<NodeId> details;
    if (spec.details) {
        VIEW_TRY_NODE(d, spec.details(f));
        details = *d;
    }
    // Mixes the frame's seed, the button's name and the row's own key, so rows with different keys
    // can use the same button names. Download, retry and update all use "start", and so keep one
    // key as the state changes.
    auto key = [&](std::string_view id) { return ui::key::derive(f.seed, id, spec.key); };
    const std::string& start_text = spec.needs_newer_app ? spec.texts.needs_newer_app : spec.texts.download;
    RowSpec row;
    row.title = std::move(spec.title);
    if (!spec.info.empty()) row.info = std::move(spec.info);
    row.badge = std::move(spec.badge);
    row.under_info = details;
    // Needing a newer app blocks only the buttons that start a download. Removing looks at
    // spec.disabled alone, so an installed copy can still be deleted when its update needs a newer
    // app.
    const bool blocked = spec.needs_newer_app || spec.disabled;
    switch (spec.state) {
        case DownloadRowState::NotDownloaded: {
            VIEW_TRY_NODE(b, controls::button(f, look, {start_text, false, blocked}, key("start"), spec.start));
            row.control = *b;
            break;
        }
        case DownloadRowState::InProgress: {
            VIEW_TRY_NODE(b, controls::button(f, look, {spec.texts.cancel, false, false}, key("cancel"), spec.cancel));
            row.control = *b;
            VIEW_TRY_NODE(p, download_progress(f, look, spec.progress, spec.status_text));
            row.below = *p;
            break;
        }
        case DownloadRowState::Installing: {
            // The last flag, fed by blocked or disabled on the other buttons, is fixed to true:
            // this button only shows the state.
            VIEW_TRY_NODE(b, controls::button(f, look, {spec.texts.installing, false, true}, key("installing"), spec.cancel));
            row.control = *b;
            break;
        }
        case DownloadRowState::Failed: {
            VIEW_TRY_NODE(b, controls::button(f, look,
                                              {spec.needs_newer_app ? spec.texts.needs_newer_app : spec.texts.retry, false,
                                               blocked},
                                              key("start"), spec.start));
            row.control = *b;
            // The failure reason goes beside the retry button as an extra control; the space below
            // the row is used only by the progress line.
            VIEW_TRY_NODE(why, info_text(f, look, spec.status_text));
            row.extra_controls.push_back(*why);
            break;
        }
        case DownloadRowState::Installed: {
            std::vector<NodeId> items;
            VIEW_TRY_NODE(r, controls::button(f, look,
                                              {spec.remove_armed ? spec.texts.remove_confirm : spec.texts.remove,
                                               spec.remove_armed, spec.disabled},
                                              key("remove"), spec.remove));
            // The order of the pushes is the order in the group: remove, then update if there is
            // one, then the caller's extra control.
            items.push_back(*r);
            if (spec.update_available) {
                VIEW_TRY_NODE(u, controls::button(f, look,
                                                  {spec.needs_newer_app ? spec.texts.needs_newer_app : spec.texts.update,
                                                   false, blocked},
                                                  key("start"), spec.start));
                items.push_back(*u);
            }
            if (spec.extra_control) items.push_back(*spec.extra_control);
            VIEW_TRY_NODE(group, gap_row(f, look, 12, items));
            row.control = *group;
            break;
        }
    }
    return parts::row(f, look, std::move(row));
}

}  // namespace veltrana::settings::view::parts
