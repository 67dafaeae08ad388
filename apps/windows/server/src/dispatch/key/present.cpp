// Showing a frame: the candidate window or the side panel gets a command
// only when what it would show differs from what it was last sent, so that
// the repeated replies of polling never repaint a window.

#include "dispatch/state.hpp"

#include <algorithm>
#include <utility>

namespace veltrana::server::dispatch {

void DispatchState::present() { present(build_frame()); }

void DispatchState::present(const protocol::Frame& frame) {
    if (engine.panel && panel_grid) {
        ui::PanelView view = panel::panel_view(*this);
        if (shown_panel && *shown_panel == view && shown_panel_anchor == anchor) return;
        if (!shown_panel) {
            // The panel takes the candidate window's place.
            candidate_ui->hide_candidates();
            shown_frame.reset();
        }
        candidate_ui->show_symbol_panel(view, anchor);
        shown_panel = std::move(view);
        shown_panel_anchor = anchor;
        return;
    }
    if (shown_panel) {
        shown_panel.reset();
        shown_panel_anchor.reset();
        candidate_ui->hide_symbol_panel();
    }
    const bool something = !frame.preedit.empty() || !frame.candidates.items.empty() || frame.panel_text_box;
    if (!something) {
        // Nothing was seen long enough to count as a sighting.
        engine.vocabulary_seen.clear();
        anchor.reset();
        if (shown_frame) {
            shown_frame.reset();
            candidate_ui->hide_candidates();
        }
        return;
    }
    if (!candidate_windows) {
        // The host draws the reply's frame: what it shows is seen all the
        // same, and noting it again adds nothing.
        note_shown_translations(frame);
        return;
    }
    ui::CandidatesView view;
    view.frame = frame;
    view.scheme_labels = scheme_labels();
    view.anchor = anchor;
    view.key_hint = key_hint();
    view.english = english;
    view.traditional = options.traditional;
    view.full_width = english ? options.english_full_width_punctuation : options.full_width_punctuation;
    if (shown_frame && *shown_frame == view) return;
    note_shown_translations(frame);
    candidate_ui->show_candidates(view);
    shown_frame = std::move(view);
}

void DispatchState::note_shown_translations(const protocol::Frame& frame) {
    auto& seen = engine.vocabulary_seen;
    for (const protocol::Candidate& candidate : frame.candidates.items) {
        if (!candidate.translation) continue;
        const auto language = static_cast<std::uint8_t>(candidate.translation->language);
        for (const protocol::Sense& sense : candidate.translation->senses) {
            if (sense.text.empty()) continue;
            // Most senses were seen on an earlier key: their text is copied
            // only when it is new.
            const auto known = std::find_if(seen.begin(), seen.end(), [&](const auto& sighting) {
                return sighting.first == language && sighting.second == sense.text;
            });
            if (known == seen.end()) seen.emplace_back(language, sense.text);
        }
    }
}

void DispatchState::queue_commit(std::uint64_t session, std::string text) {
    if (pending_commit.session == session && pending_commit.text) {
        pending_commit.text->append(text);
    } else {
        pending_commit = PendingCommit{session, std::move(text)};
    }
    if (pending_commit.text && pending_commit.text->empty()) pending_commit.text.reset();
    recompose();
    present();
}

}  // namespace veltrana::server::dispatch
