#pragma once
// The pure rules behind a few configuration edits, shared by the pages that
// show what an edit will do and the shell that writes it: the values that
// Restore defaults writes, the prefix-letter swap, and the font size and
// weight the candidate window really uses.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltrana-platform/config/config.hpp"
#include "veltrana-render/renderer/renderer.hpp"

namespace veltrana::settings::config {

struct ConfigKey {
    std::string_view section;
    std::string_view key;
};

// One key written by Restore defaults: a TOML string, a boolean or a list of strings.
struct ResetWrite {
    ConfigKey key;
    std::variant<std::string, bool, std::vector<std::string>> value;
};
// The seventeen keys Restore defaults writes, in the order it writes them;
// the clipboard shortcut and the trigger key are left alone. The two page
// keys are one text of two characters; the extra page-key pairs are a list,
// which the reader refuses as a plain text.
std::vector<ResetWrite> reset_writes();

// One write of a prefix-mode key: which ("expression" or "question") and the character.
struct ModeKeyWrite {
    std::string_view which;
    char32_t key;
};
// Choosing `key` for `which`: when the other prefix holds that key, it first
// takes which's old key, so the two prefixes never share one.
std::vector<ModeKeyWrite> mode_key_writes(std::string_view which, char32_t key,
                                          const platform::config::ModeKeys& current);

// The size the candidate window uses for candidates (0) or annotations (1):
// the configured one when it is a positive finite number, else the theme's
// style ("candidate" or "annotation") when it sets one, else 13.
float effective_font_size(const platform::config::GeneralConfig& general, const render::Renderer& theme,
                          std::uint8_t which);
// The configured candidate weight as the engine applies it, else the
// theme's candidate weight, else 400.
std::uint16_t effective_candidate_weight(const platform::config::GeneralConfig& general,
                                         const render::Renderer& theme);

}  // namespace veltrana::settings::config
