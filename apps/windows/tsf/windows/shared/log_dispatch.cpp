// The shared code's log events inside the DLL: the engine's log facility
// (with its console and file sinks) does not come into other programs, so
// warnings and errors go to the text service's own daily file, without
// their fields, which may carry what a user typed.

#include "log/log.hpp"
#include "veltrana-base/log/log.hpp"

#include <string>

namespace veltrana::base::log {

namespace detail {
constinit std::atomic<std::uint32_t> filter_generation{1};
constinit std::atomic<std::uint8_t> filter_max_level{static_cast<std::uint8_t>(Level::Warn)};

bool refresh_site(CallSite&, Level level, std::string_view) { return level != Level::Off && level <= Level::Warn; }
}  // namespace detail

void write(Level level, std::string_view target, std::string_view message, std::span<const Field>) {
    if (level == Level::Off || level > Level::Warn) return;
    try {
        std::string line(target);
        line += ": ";
        line += message;
        tsf::log::write_log_line(line);
    } catch (...) {
    }
}

}  // namespace veltrana::base::log
