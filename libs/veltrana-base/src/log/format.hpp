#pragma once
// Pieces of the line layout shared by the writers and the sinks.

#include "veltrana-base/log/field.hpp"

#include <spdlog/common.h>

#include <span>
#include <string>
#include <string_view>

namespace veltrana::base::log::detail {

// "target: message name=value ...", the part of a line after the level.
std::string format_body(std::string_view target, std::string_view message, std::span<const Field> fields);
// "2026-12-21", the UTC date of `time`.
std::string utc_date(spdlog::log_clock::time_point time);
// A line of the log's own written straight to standard error: for problems
// of the sinks themselves, which cannot go through the sinks.
void report_to_stderr(spdlog::log_clock::time_point time, spdlog::level::level_enum level, std::string_view target,
                      std::string_view message, std::span<const Field> fields);

// The target of the log's own events.
inline constexpr std::string_view self_target = "veltrana_base::log";

}  // namespace veltrana::base::log::detail
