#pragma once
// The candidates page: how many candidates a page shows, the numpad digits,
// the translation beside candidates and traditional output, the emoji,
// kaomoji and symbols after the list, learning and the local sentence
// model, and English words inside pinyin. Rebuilt from the configuration on
// every frame; each control sends one message.

#include <optional>
#include <string_view>
#include <vector>

#include "veltrana-core/language/labels.hpp"
#include "veltrana-platform/config/config.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::candidates {

namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    // The languages whose glossary is installed.
    std::vector<core::Language> glossaries;
};

// Four headings and four cards.
parts::Result<std::vector<parts::NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                                const Messages& messages);

// The two steppers of the English section, disabled while English words are off.
parts::Result<parts::NodeId> english_max_stepper(ui::FrameScene& f, const Look& look, const PageState& state,
                                                 const Messages& messages);
parts::Result<parts::NodeId> english_position_stepper(ui::FrameScene& f, const Look& look, const PageState& state,
                                                      const Messages& messages);
// One row of "After candidates": the count's menu button under its title.
parts::Result<parts::NodeId> extra_count_row(ui::FrameScene& f, const Look& look, MenuId menu, std::string_view title,
                                             std::string_view info, std::uint8_t count, const Messages& messages);
// "direct" for true, "select" for false.
ui::Message numpad_digit_message(bool direct, const Messages& messages);

// The language whose glossary the download line asks for: the stored
// language when it is not "off", parses, and has no glossary installed.
std::optional<core::Language> missing_glossary(std::string_view stored, const std::vector<core::Language>& installed);

}  // namespace veltrana::settings::view::pages::candidates
