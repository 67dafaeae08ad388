#pragma once
// The input page, the window's first: the input scheme (full pinyin,
// shuangpin layouts, zhuyin, shape code) with its key hints, automatic
// shape-code phrases, fuzzy pinyin with the user's own rules, spelling
// correction, auxiliary code and the code-table library. Rebuilt from the
// configuration on every frame; each control sends one message.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library.hpp"
#include "tessaline/widgets/text_field/edit.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/config/config.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::input {

namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    // None before the first scan: no schemes, no code tables.
    const library::Library* library = nullptr;
    const settings::Notice& notice;
    // The draft of the custom fuzzy rules; none leaves the field out.
    const tessaline::text_field::TextFieldState* fuzzy_custom = nullptr;
    std::optional<ShortcutSlot> capturing;
    bool importing = false;
};

// The five kinds of pinyin scheme the rows depend on.
enum class SchemeKind : std::uint8_t { Pinyin, Shuangpin, Custom, Zhuyin, None };
SchemeKind scheme_kind(platform::config::SchemeChoice scheme);

// The scheme sections, then fuzzy pinyin, correction, auxiliary code and
// the code tables: heading and card each.
parts::Result<std::vector<parts::NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                                const Messages& messages);

// The fuzzy rule grid: the ten built-in rules, then the user's own.
parts::Result<parts::NodeId> fuzzy_rules(ui::FrameScene& f, const Look& look, const PageState& state,
                                         const Messages& messages);
parts::Result<parts::NodeId> fuzzy_custom_row(ui::FrameScene& f, const Look& look, const PageState& state,
                                              const Messages& messages);
// The auxiliary-code section and the code-table section, heading and card each.
parts::Result<std::vector<parts::NodeId>> aux_and_code_tables(ui::FrameScene& f, const Look& look,
                                                              const PageState& state, const Messages& messages);

// "z_zh" and "ian=iang" as "z = zh" and "ian = iang".
std::string rule_label(std::string_view rule);
// `fuzzy.custom_off` after a click on the user's rule: without it (on) or
// with it appended (off).
std::vector<std::string> toggled_custom_off(const std::vector<std::string>& off, std::string_view rule);

// The scheme button's text: the user scheme's name (or "{id} (not found)")
// for custom shuangpin, else the effective scheme's label.
std::string scheme_label(const platform::config::GeneralConfig& g, const library::Library& library);
// The code button's text: the scheme's name, "{id} (not found)", or "Off".
std::string code_label(const platform::config::GeneralConfig& g, const library::Library& library);
// A code rule as shown: the stored one, else the scheme's own default.
bool code_rule(const platform::config::Config& config, const library::Library& library, std::string_view scheme, std::string_view key);

}  // namespace veltrana::settings::view::pages::input
