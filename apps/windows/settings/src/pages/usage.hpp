#pragma once
// The usage page: the cloud service's token counts, the amount of text
// committed and the vocabulary of the learning language, read afresh from
// the records folder on every build. It writes nothing.

#include <cstdint>
#include <string>

#include "panel/blocks.hpp"
#include "veltrana-core/language/labels.hpp"

namespace veltrana::panel {

Node usage_page(Ctx& c, const Settings& s);

// None when general.learning_language is "off" in any letter case, as the
// engine decides it; an unknown language counts as English.
std::optional<core::Language> vocabulary_language(const platform::config::GeneralConfig& general);
// "词汇（日语）", "词汇（学习语言已关）".
std::string vocabulary_heading(std::optional<core::Language> language);

// 1,234,567; 999; 0.
std::string group_thousands(std::uint64_t n);
// One decimal place, a trailing ".0" dropped: 1.5, 12, 0.3.
std::string one_decimal(double x);
// "9,999 字", "1.5 万字", "1.2 亿字".
std::string char_count_text(std::uint64_t n);
// From 10 on rounded to a whole number, below with one decimal.
std::string book_ratio_text(double ratio);

}  // namespace veltrana::panel
