#pragma once
// Moving settings between computers. An exported file is config.toml without
// what must not travel (the custom phrases, every API key at any depth, the
// status bar's screen position); an import keeps the local values of those
// and of the cloud address and key variable, checks the incoming and the
// merged text, and backs up the previous file first.

#include <string>
#include <string_view>
#include <vector>

#include "settings/app.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/document.hpp"

namespace veltrana::settings::transfer {

inline constexpr std::string_view export_header =
    "# 岚栖设置，在设置程序「高级」页导入；不含自定义短语、云服务密钥与状态条位置";
inline constexpr std::string_view backup_name = "config.before-import.toml";

// The paths of every key named api_key, in every table at any depth
// (standard, inline, arrays of tables), in document order.
std::vector<std::vector<std::string>> api_key_paths(const base::toml::Document& doc);

// Removes every key named api_key, in every table at any depth (standard,
// inline, arrays of tables). False when an edit failed.
bool remove_api_keys(base::toml::Document& doc);

// The export text, or the error text for the user.
base::Result<std::string, std::string> export_text(std::string_view config_text);
// The incoming text with the local entries kept, or the error text.
base::Result<std::string, std::string> merge_import(std::string_view current_text, std::string_view incoming_text);

// The two handlers: dialogs, files and the "config-transfer" notice.
void export_config(App& app);
void import_config(App& app);

}  // namespace veltrana::settings::transfer
