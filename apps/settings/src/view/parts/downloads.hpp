#pragma once
// The rows of things the settings window downloads (dictionaries,
// glossaries, the local models): the label/value detail block under a
// row's title, the progress line, the status text of a download and the
// row whose buttons follow the download's state.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "settings/jobs.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::parts {

// One label and its value: a text, or a node the caller built (a link).
struct DetailLine {
    std::string label;
    std::variant<std::string, NodeId> value;
};

// A text leaf of `size` units that never wraps or is cut.
Result<NodeId> detail_text(ui::FrameScene& f, const Look& look, float size, std::string text, Color color);
// The pairs in a wrapping row, 16 units apart, 2 below the row's texts.
Result<NodeId> detail_lines(ui::FrameScene& f, const Look& look, std::vector<DetailLine> lines);

// The line shown for a status: empty, queued, "Downloading 1.2 MB / 70 MB",
// "Connecting…" or the failure.
std::string download_status_text(const std::optional<jobs::DownloadStatus>& status);

// The text over a progress bar; the fraction is clamped to 0..1.
Result<NodeId> download_progress(ui::FrameScene& f, const Look& look, float fraction, std::string text);

enum class DownloadRowState : std::uint8_t { NotDownloaded = 0, InProgress = 1, Installing = 2, Failed = 3, Installed = 4 };

// The row's state from the download's status and whether a copy is
// installed; `progress` becomes the fraction done (0 unless downloading).
// A failed update of an installed copy keeps showing the copy.
DownloadRowState download_row_state(const std::optional<jobs::DownloadStatus>& status, bool installed, float& progress);

struct DownloadTexts {
    std::string download;
    std::string cancel;
    std::string installing;
    std::string retry;
    std::string remove;
    std::string remove_confirm;
    std::string update;
    std::string needs_newer_app;
};

struct DownloadRowSpec {
    DownloadRowState state = DownloadRowState::NotDownloaded;
    bool update_available = false;
    float progress = 0;
    std::string status_text;
    std::string title;
    DownloadTexts texts;
    std::string info;
    std::optional<std::string> badge;
    std::function<Result<NodeId>(ui::FrameScene&)> details;
    // An installed item's extra control (the use switch), right of Delete.
    std::optional<NodeId> extra_control;
    bool disabled = false;
    bool needs_newer_app = false;
    bool remove_armed = false;
    std::string key;
    ui::Message start;
    ui::Message cancel;
    ui::Message remove;
};

Result<NodeId> download_row(ui::FrameScene& f, const Look& look, DownloadRowSpec spec);

}  // namespace veltrana::settings::view::parts
