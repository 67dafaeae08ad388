#pragma once
// Per-target level filters in the env_logger / tracing syntax:
// comma-separated directives, each `level`, `target` or `target=level`, e.g.
// "warn,veltrana_core::engine=debug,veltrana_platform::config=off".
// The directive with the longest target that is a whole-segment prefix of an
// event's target decides its level ("veltrana_core" covers
// "veltrana_core::engine" but not "veltrana_core2"); a bare level applies to
// every other target, and without one the other targets are off.

#include "veltrana-base/log/level.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::base::log {

struct Directive {
    // Empty for a bare level.
    std::string target;
    Level level = Level::Trace;

    bool operator==(const Directive&) const = default;
};

// A directive that could not be read, skipped by the parser.
struct InvalidDirective {
    std::string text;
    // Why, in a few words: "unknown level", "empty target", ...
    std::string reason;

    bool operator==(const InvalidDirective&) const = default;
};

struct ParsedFilter;

class Filter {
public:
    // Everything at info and above.
    Filter() = default;
    explicit Filter(Level everything) : default_level_(everything), max_level_(everything) {}

    // Reads directives; invalid ones are skipped and listed. When no valid
    // directive remains (empty text, only invalid ones) the filter is the
    // default one (info).
    static ParsedFilter parse(std::string_view text);

    // The most verbose level enabled for `target`.
    Level level_for(std::string_view target) const;
    bool enabled(Level level, std::string_view target) const {
        return level != Level::Off && level <= level_for(target);
    }
    // The most verbose level any target can reach: events above it are off
    // without looking at their target.
    Level max_level() const { return max_level_; }

    Level default_level() const { return default_level_; }
    // Target directives, most specific first.
    const std::vector<Directive>& directives() const { return directives_; }

private:
    Level default_level_ = Level::Info;
    Level max_level_ = Level::Info;
    std::vector<Directive> directives_;
};

struct ParsedFilter {
    Filter filter;
    std::vector<InvalidDirective> invalid;
    // Directives that were read and used.
    std::size_t valid = 0;
};

// Whether `pattern` is `target` itself or one of its leading "::" segments.
bool target_matches(std::string_view pattern, std::string_view target);

}  // namespace veltrana::base::log
