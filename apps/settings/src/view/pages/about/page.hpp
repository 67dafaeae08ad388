#pragma once
// The about page: name and version with the web pages, the update channel
// and check, the licence, the data sources and the privacy statement.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ids.hpp"
#include "settings/jobs.hpp"
#include "settings/version.hpp"
#include "veltrana-platform/config/config.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::about {

namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    const Notice& notice;
    bool checking = false;
    bool sources_expanded = false;
    // The emblem beside the name; none shows the texts alone.
    std::shared_ptr<const tessaline::SvgImage> logo = nullptr;
    // A newer release known from the stored update state.
    const std::optional<jobs::UpdateOffer>* offer = nullptr;
};

// The first six note lines without markup, one per line; empty when they
// hold nothing.
std::string release_notes_text(const std::vector<std::string>& notes);

// A heading (when given) over a wrapping muted body, 12 units above and below.
parts::Result<parts::NodeId> text_block(ui::FrameScene& f, const Look& look, std::optional<std::string> heading,
                                        std::string body);
// A release-note line without ** and ` markers and with [label](target) as the label.
std::string strip_markup(std::string_view line);
// "正在检查…": the update notice while a check runs.
std::string checking_text();

parts::Result<std::vector<parts::NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                                const Messages& messages);

}  // namespace veltrana::settings::view::pages::about
