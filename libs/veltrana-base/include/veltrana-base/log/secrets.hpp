#pragma once
// Texts that must never reach a log: API keys and the like, registered at run
// time. Every occurrence in the written part of a line (target, message and
// fields; every sink) is replaced by `secret_mask`.

#include <string>
#include <string_view>

namespace veltrana::base::log {

inline constexpr std::string_view secret_mask = "***";

// An empty text is ignored, and a text already listed is not added again.
void add_secret(std::string_view secret);
void remove_secret(std::string_view secret);
void clear_secrets();

// `text` with every occurrence of each secret, in the order they were added,
// replaced by the mask.
std::string redact(std::string_view text);
// The same in place; false when nothing was replaced.
bool redact_in_place(std::string& text);

}  // namespace veltrana::base::log
