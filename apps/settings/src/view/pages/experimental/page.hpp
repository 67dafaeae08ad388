#pragma once
// The experimental page: the two local models (download, use, tier,
// delete) and the clipboard program's settings and excluded programs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/app.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::experimental {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    const Notice& notice;
    // None: no model counts as installed.
    std::optional<std::filesystem::path> downloads_dir;
    const jobs::DownloadQueue* downloads = nullptr;
    std::optional<LocalModelKind> pending_model_removal;
    std::optional<Action> pending_action;
    std::optional<ShortcutSlot> capturing;
};

// The marker file of the model exists in its install folder.
bool is_installed(const std::optional<std::filesystem::path>& downloads_dir, LocalModelKind kind);

// The chip of a history limit: 100, 500, 5000 exactly, else 1000.
std::size_t history_limit_chip(std::uint32_t limit);
// The list without the entry at `index`, the others in their order.
std::vector<std::string> without(const std::vector<std::string>& list, std::size_t index);

Result<std::vector<NodeId>> excluded_apps(ui::FrameScene& f, const Look& look, const PageState& state,
                                          const Messages& messages);
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages);

}  // namespace veltrana::settings::view::pages::experimental
