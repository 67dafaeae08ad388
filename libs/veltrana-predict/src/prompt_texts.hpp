/*
 * Declares the prompt texts extern, so that files including this share one definition of each.
 */
#pragma once

#include <string_view>

namespace veltrana::predict::prompt::texts {

extern const std::string_view compose;
extern const std::string_view candidate_translation;
extern const std::string_view question;
extern const std::string_view translate;

}  // namespace veltrana::predict::prompt::texts
