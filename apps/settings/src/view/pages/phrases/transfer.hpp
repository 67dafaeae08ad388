#pragma once
// The custom-phrase transfer file: what Export writes (a commented TOML
// document of [[custom_phrases]] tables) and what Import accepts (that file,
// any TOML of the same shape, or "text<Tab>code[<Tab>weight]" lines), and the
// merge of imported phrases into the configured list. Pure functions: the
// dialogs and the configuration write are the page's.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/phrases.hpp"

namespace veltrana::settings::phrase_file {

using platform::CustomPhrase;

// The first line of every exported file.
inline constexpr std::string_view header_line =
    "# 岚栖自定义短语，在设置程序「自定义短语」页导入；写法与配置文件里的 [[custom_phrases]] 相同";

// The header line, a blank line and one table per phrase (code, text,
// weight, enabled), in list order.
std::string export_text(std::span<const CustomPhrase> phrases);

struct Parsed {
    std::vector<CustomPhrase> accepted;  // in file order
    std::vector<std::string> rejected;   // one translated line per refused entry
};

// Either file form; the error is the text to show (not a phrase file, no
// phrases, unreadable).
base::Result<Parsed, std::string> parse_file(std::string_view bytes);
// The "text<Tab>code[<Tab>weight]" form alone.
base::Result<Parsed, std::string> parse_tab_lines(std::string_view text);

// The weight of a line's third field: 10 for anything but digits (after an
// optional "+"), 0 as 1, above 999 as 999.
std::uint32_t line_weight(std::string_view field);

struct Merged {
    std::vector<CustomPhrase> phrases;
    std::size_t added = 0;
};
// The current list with each imported phrase appended unless the same code
// and text is already there; existing phrases keep weight, state and place.
Merged merge(std::span<const CustomPhrase> current, std::span<const CustomPhrase> imported);

// The notice after an import: added, then already-there and skipped counts.
std::string import_notice(std::size_t accepted, std::size_t added, std::span<const std::string> rejected);

}  // namespace veltrana::settings::phrase_file
