#pragma once
// The program's entry: one window per session (a lock in the session's
// runtime folder stands for the named mutex Local\VeltranaSettingsLegacy),
// the hand-over to the toolkit's host, and the start-failure path. With
// "--png OUT" each page is drawn headless into OUT instead.

#include <filesystem>
#include <optional>
#include <string>

#include "veltrana-base/result.hpp"

namespace veltrana::panel {

inline constexpr std::string_view start_failure_text = "设置界面启动失败，请重新安装岚栖；仍不行请把日志目录发给作者。";

// The folder of the single-instance lock.
std::filesystem::path instance_folder();

// Runs the window until it is closed; exit status 0 on every path.
int run_legacy_settings();

// One PNG per page ("01-general.png" … "10-about.png") of the state read
// from the configuration, at scale 2; the configuration is only read.
base::Result<void, std::string> write_page_pngs(const std::filesystem::path& out);

}  // namespace veltrana::panel
