/*
 * Wraps each request in its own command type and posts it, with the three view states copied to
 * the heap first; a push that the queue refuses goes unreported, since post discards its result.
 */
#include "ui/thread/ui_handle.hpp"

namespace veltrana::server::ui {

void UiHandle::show_candidates(const CandidatesView& view) {
    // The copy is made on the calling thread, so the caller may change or destroy its view as soon
    // as this returns, even while the command still waits in the queue.
    post(command::ShowCandidates{std::make_unique<CandidatesView>(view)});
}
void UiHandle::hide_candidates() { post(command::HideCandidates{}); }
void UiHandle::show_symbol_panel(const PanelView& view, const std::optional<ScreenRect>& anchor) {
    post(command::ShowSymbolPanel{std::make_unique<PanelView>(view), anchor});
}
void UiHandle::hide_symbol_panel() { post(command::HideSymbolPanel{}); }
void UiHandle::apply_appearance(const Appearance& appearance) { post(command::ApplyAppearance{appearance}); }
void UiHandle::show_candidate_menu(const CandidateMenu& menu) { post(command::ShowCandidateMenu{menu}); }
void UiHandle::edit_candidate(const CandidateEdit& edit) { post(command::EditCandidate{edit}); }
void UiHandle::hide_candidate_menu() { post(command::HideCandidateMenu{}); }

void UiHandle::show_status_bar(const StatusBarState& state) {
    post(command::ShowStatusBar{std::make_unique<StatusBarState>(state)});
}
void UiHandle::hide_status_bar() { post(command::HideStatusBar{}); }
void UiHandle::open_settings() { post(command::OpenSettings{}); }
void UiHandle::open_legacy_settings() { post(command::OpenLegacySettings{}); }
void UiHandle::open_download_page() { post(command::OpenDownloadPage{}); }

}  // namespace veltrana::server::ui
