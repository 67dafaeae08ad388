#pragma once
// The configuration's settings that the engine itself holds, applied once
// the engine is assembled.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-platform/config/config.hpp"

namespace veltrana::server::startup {

// Version and platform texts of the input log's session header.
inline constexpr std::string_view server_version = "0.3.5";
inline constexpr std::string_view server_platform = "windows";

// Runs the setters in start-up order and writes the session header of the
// input log. Custom phrases the engine refuses are logged and left out.
void apply_engine_settings(core::engine::Engine& engine, const platform::config::Config& config);

// The settings after the fuzzy rules and custom phrases, in start-up order;
// the hot reload applies the same list once the input scheme is in place.
void apply_engine_fields(core::engine::Engine& engine, const platform::config::Config& config);

}  // namespace veltrana::server::startup
