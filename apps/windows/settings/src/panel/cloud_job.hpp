#pragma once
// The cloud page's connection test, run off the window's thread: one
// minimal chat-completions request with the settings as saved.

#include <filesystem>
#include <string>
#include <string_view>

#include "panel/message.hpp"
#include "veltrana-platform/config/predict.hpp"

namespace veltrana::panel {

// The answer of one test. A base URL that would carry the key in clear
// (plain http to another machine) is refused before anything is sent.
CloudResult cloud_job_run(const platform::config::PredictConfig& predict, const std::filesystem::path& usage_file);

// "https://…", or "http://" to this machine only.
bool key_may_travel_to(std::string_view base_url);

inline constexpr std::string_view plain_http_warning =
    "接口地址是明文 http 且不在本机，密钥会被明文发送，已停止测试；请改用 https 地址。";

}  // namespace veltrana::panel
