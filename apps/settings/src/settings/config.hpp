#pragma once
// Configuration edits of the settings window: every change writes exactly one
// key of config.toml through the shared lossless writer (the user's comments,
// order and other keys survive), then reads the whole file again, so the
// pages always show what is on disk. The API key is the exception: it goes
// to the roaming .env, never into config.toml.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/app.hpp"
#include "settings/edit_rules.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-platform/config/env_file.hpp"

namespace veltrana::settings::config {

// Writes one key, then re-reads; a failed write is logged ("写配置失败") and
// changes nothing. True when the write succeeded.
bool write_value(App& app, std::string_view section, std::string_view key, const base::toml::Value& value);
bool write_list(App& app, std::string_view section, std::string_view key, std::span<const std::string> items);
// Re-reads config.toml; a failure keeps the old configuration and sets the
// configuration-error banner.
void reload(App& app);

// The model choice: a model writes [model] name and enabled = true; none
// writes only enabled = false.
void select_model(App& app, std::optional<LocalModelKind> choice);
// The seventeen writes of the default shortcuts, then no capture.
void restore_default_shortcuts(App& app);
// The expression and question letters never become equal: choosing the
// other's letter swaps the two.
void set_trigger_char(App& app, std::string_view key, char32_t character);

// The size the candidate window really uses for candidates (0) or
// annotations (1): the configured one when positive and finite, else the
// theme's, else 13.
float effective_font_size(const App& app, std::uint8_t which);
// The configured candidate weight when set, else the theme's, else 400.
std::uint16_t effective_font_weight(const App& app);
void step_font_size(App& app, std::int32_t step, std::uint8_t which);
void step_font_weight(App& app, std::int32_t step);
void reset_font_sizes(App& app);

// The code scheme that code-table imports are filed under: (id, name).
std::pair<std::string, std::string> import_code_scheme(const App& app);

// ---- text fields ----------------------------------------------------------------

// A single-line field state holding the text, caret at the end.
tessaline::text_field::TextFieldState single_line_state(std::string text);
// A multi-line state: CR LF and lone CR become LF, caret at the end.
tessaline::text_field::TextFieldState multiline_state(std::string text);

// Refills a field from the configuration (fields 0 to 4 and 8).
void reset_text(App& app, TextFieldId field);
// Turns the typed text into configuration writes, with the checks of each
// field, and refills the field from what was stored.
void commit_text(App& app, TextFieldId field);

// Keeps the characters that may stay half-width, each once, in typed order.
std::string filter_half_width_symbols(std::string_view text);
// The accepted custom fuzzy rules (canonical, no repeats, in typed order)
// and the pieces that are not rules (as typed).
struct FuzzyRuleList {
    std::vector<std::string> accepted;
    std::vector<std::string> rejected;
};
FuzzyRuleList parse_fuzzy_rule_list(std::string_view text);

}  // namespace veltrana::settings::config
