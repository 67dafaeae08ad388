#pragma once
// Structured logging. An event has a level, a target (the module path of the
// code that writes it, "veltrana_platform::config::phrases"), a fixed message
// and named fields; the line it becomes looks like the tracing fmt layer's:
//
//   2026-12-21T20:31:00.123456Z  WARN veltrana_platform::config::phrases: 自定义短语有一条写错 entry=2
//
// Write events with the macros; the target must be a string literal:
//
//   VLOG_WARN("veltrana_platform::config::phrases", "自定义短语有一条写错，已跳过，其余设置照常生效",
//             log::field("entry", 2), log::debug_field("reason", why));
//
// The filter is asked before any argument is evaluated, and each call site
// keeps the answer until the filter changes, so a filtered-out event costs
// two relaxed atomic loads. Start-up, sinks and the filter: init.hpp.

#include "veltrana-base/log/field.hpp"
#include "veltrana-base/log/filter.hpp"
#include "veltrana-base/log/level.hpp"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace veltrana::base::log {

// Whether an event of `level` for `target` passes the current filter.
bool enabled(Level level, std::string_view target);
// Writes one event to every sink, without asking the filter (ask `enabled`
// first). Secrets are masked; the timestamp comes from the current clock.
void write(Level level, std::string_view target, std::string_view message, std::span<const Field> fields = {});
inline void write(Level level, std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields) {
    write(level, target, message, std::span<const Field>(fields.begin(), fields.size()));
}

// Replaces the process-wide filter.
void set_filter(Filter filter);
// Parses `directives` and installs the result; each invalid directive is
// reported as a warning (target "veltrana_base::log") and returned.
std::vector<InvalidDirective> set_filter(std::string_view directives);
std::shared_ptr<const Filter> current_filter();

// Pushes out whatever the sinks still hold.
void flush();

namespace detail {

// Filter generation and most verbose level, read by every call site.
extern std::atomic<std::uint32_t> filter_generation;
extern std::atomic<std::uint8_t> filter_max_level;

// The cached answer of one call site: generation << 8 | level enabled for
// its target; 0 until first asked.
struct CallSite {
    std::atomic<std::uint64_t> cache{0};
};

bool refresh_site(CallSite& site, Level level, std::string_view target);

inline bool site_enabled(CallSite& site, Level level, std::string_view target) {
    if (static_cast<std::uint8_t>(level) > filter_max_level.load(std::memory_order_relaxed)) return false;
    std::uint64_t cached = site.cache.load(std::memory_order_relaxed);
    if ((cached >> 8) == filter_generation.load(std::memory_order_relaxed)) {
        return static_cast<std::uint8_t>(level) <= (cached & 0xff);
    }
    return refresh_site(site, level, target);
}

template <class... Fields>
void emit(Level level, std::string_view target, std::string_view message, const Fields&... fields) {
    if constexpr (sizeof...(Fields) == 0) {
        write(level, target, message);
    } else {
        const Field list[] = {fields...};
        write(level, target, message, std::span<const Field>(list));
    }
}

}  // namespace detail
}  // namespace veltrana::base::log

// VLOG_EVENT(level, "target", message, fields...). `"" target` admits string
// literals only: the call site's cached answer is only valid for one target.
#define VLOG_EVENT(level, target, ...)                                                              \
    do {                                                                                            \
        static ::veltrana::base::log::detail::CallSite vlog_call_site_;                             \
        if (::veltrana::base::log::detail::site_enabled(vlog_call_site_, (level), "" target)) {     \
            ::veltrana::base::log::detail::emit((level), "" target, __VA_ARGS__);                   \
        }                                                                                           \
    } while (false)

#define VLOG_ERROR(target, ...) VLOG_EVENT(::veltrana::base::log::Level::Error, target, __VA_ARGS__)
#define VLOG_WARN(target, ...) VLOG_EVENT(::veltrana::base::log::Level::Warn, target, __VA_ARGS__)
#define VLOG_INFO(target, ...) VLOG_EVENT(::veltrana::base::log::Level::Info, target, __VA_ARGS__)
#define VLOG_DEBUG(target, ...) VLOG_EVENT(::veltrana::base::log::Level::Debug, target, __VA_ARGS__)
#define VLOG_TRACE(target, ...) VLOG_EVENT(::veltrana::base::log::Level::Trace, target, __VA_ARGS__)
