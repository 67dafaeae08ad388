#pragma once
// Which language a text should be translated into when the target is left
// to automatic choice.

#include "veltrana-core/language/labels.hpp"

#include <string_view>

namespace veltrana::core::language {

// Chinese for an empty text, a text with any kana, or one with at least as
// many Latin letters as ideographs (々 and 〇 counted as ideographs here);
// otherwise the learning language, where Chinese and English both give
// English.
Language translation_target(std::string_view text, Language learning);

}  // namespace veltrana::core::language
