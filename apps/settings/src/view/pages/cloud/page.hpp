#pragma once
// The cloud page: whether and when prediction asks the service, how many
// cloud words join the first page, sentence completion and translation, and
// the service itself (endpoint, model, key) with its connection test.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ids.hpp"
#include "tessaline/widgets/text_field/edit.hpp"
#include "veltrana-platform/config/config.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::cloud {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    const Notice& notice;
    // The drafts of the three text fields; a field without one shows its title alone.
    const std::map<TextFieldId, tessaline::text_field::TextFieldState>& fields;
    bool testing = false;
};

// What a stepper shows and what its two buttons write; none: that button is disabled.
struct Steps {
    std::string text;
    std::optional<std::int64_t> minus;
    std::optional<std::int64_t> plus;
};

// The pause (step 100, 100..10000) and minimum interval (step 1000,
// 1000..60000) steppers: the stored value shown as it is, each press
// landing inside the range. Only "debounce_ms" and "min_interval_ms".
Steps timing_steps(std::string_view key, std::uint64_t value);
// The stepper's element key: the toolkit keys a stepper by one text, so the
// config key is part of it.
std::string timing_key(std::string_view key);
// The cloud words stepper: the stored count shown as at most 4.
Steps slot_steps(std::uint64_t slots);
// Whether a key resolves the way the cloud client finds one: the configured
// key, else the variable the configuration names.
bool key_resolves(const platform::config::PredictConfig& predict);

Result<NodeId> timing_row(ui::FrameScene& f, const Look& look, std::string_view key, std::uint64_t value,
                          bool disabled, const Messages& messages);
Result<NodeId> text_field_row(ui::FrameScene& f, const Look& look, const PageState& state, TextFieldId field,
                              std::string label, std::optional<std::string> info, std::string placeholder,
                              const Messages& messages);
// Two headings and two cards: prediction, then the service.
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages);

}  // namespace veltrana::settings::view::pages::cloud
