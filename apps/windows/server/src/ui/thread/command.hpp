#pragma once
// What travels from the dispatch to the UI thread: one command per request
// of CandidateUi or StatusUi. The large records travel boxed, so that a
// command is cheap to move through the queue.

#include "ui/handles.hpp"

#include <memory>
#include <optional>
#include <variant>

namespace veltrana::server::ui {

namespace command {
struct ShowCandidates {
    std::unique_ptr<CandidatesView> view;
};
struct HideCandidates {};
struct ShowSymbolPanel {
    std::unique_ptr<PanelView> view;
    std::optional<ScreenRect> anchor;
};
struct HideSymbolPanel {};
struct ShowStatusBar {
    std::unique_ptr<StatusBarState> state;
};
struct HideStatusBar {};
struct ApplyAppearance {
    Appearance appearance;
};
struct ShowCandidateMenu {
    CandidateMenu menu;
};
struct EditCandidate {
    CandidateEdit edit;
};
struct HideCandidateMenu {};
// The programs the status bar starts. They run from the UI thread so that
// starting a process never costs the worker a fork.
struct OpenSettings {};
struct OpenLegacySettings {};
struct OpenDownloadPage {};
}  // namespace command

using UiCommand =
    std::variant<command::ShowCandidates, command::HideCandidates, command::ShowSymbolPanel, command::HideSymbolPanel,
                 command::ShowStatusBar, command::HideStatusBar, command::ApplyAppearance, command::ShowCandidateMenu,
                 command::EditCandidate, command::HideCandidateMenu, command::OpenSettings,
                 command::OpenLegacySettings, command::OpenDownloadPage>;

// The window state a command sets. A later command of the same slot makes
// an earlier one pointless, which is what lets a full queue shed commands
// without changing what the user ends up seeing. Launches have no slot:
// each one is a request of its own.
enum class CommandSlot : std::uint8_t { Candidates, SymbolPanel, StatusBar, Appearance, CandidateMenu, None };

CommandSlot slot_of(const UiCommand& command);

}  // namespace veltrana::server::ui
