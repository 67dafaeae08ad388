/*
 * Parses a comma-separated list of log directives into a Filter and answers which level a target
 * may log at. parse() collects the target directives and the bare level, records what it rejects
 * with a reason, and sorts the targets from longest to shortest. level_for() relies on that order:
 * it takes the first directive that target_matches() accepts, else the default level.
 */
#include "veltrana-base/log/filter.hpp"

#include <algorithm>

namespace veltrana::base::log {
namespace {

std::string_view trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Module paths: "::"-separated segments of letters, digits, '_' and '-'.
bool valid_target(std::string_view t) {
    if (t.empty()) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = t.find("::", start);
        std::string_view segment = t.substr(start, end == std::string_view::npos ? t.npos : end - start);
        // Catches a leading, trailing or doubled separator: "a::" leaves an empty segment after
        // its "::". A single colon, as in "a:b", fails the character test instead.
        if (segment.empty()) return false;
        for (char c : segment) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-';
            if (!ok) return false;
        }
        if (end == std::string_view::npos) return true;
        start = end + 2;
    }
}

}  // namespace

bool target_matches(std::string_view pattern, std::string_view target) {
    if (!target.starts_with(pattern)) return false;
    // The match must end at a segment border: "app::db" covers "app::db::pool" but not "app::dbx".
    return target.size() == pattern.size() || target.substr(pattern.size()).starts_with("::");
}

ParsedFilter Filter::parse(std::string_view text) {
    ParsedFilter out;
    std::optional<Level> bare;
    std::vector<Directive> targets;
    auto add = [&](std::string_view target, Level level) {
        // A later directive for the same target overrides the earlier one.
        auto same = std::find_if(targets.begin(), targets.end(), [&](const Directive& d) { return d.target == target; });
        if (same != targets.end()) {
            same->level = level;
        } else {
            targets.push_back({std::string(target), level});
        }
        // Counts directives, not targets, so one that overrides an earlier one counts too.
        ++out.valid;
    };
    auto reject = [&](std::string_view directive, std::string_view reason) {
        out.invalid.push_back({std::string(directive), std::string(reason)});
    };

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string_view directive =
            trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        // One past the end stops the loop. After a trailing comma `start` equals the size, which
        // gives one more, empty piece that is skipped.
        start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        if (directive.empty()) continue;

        std::size_t eq = directive.find('=');
        if (eq == std::string_view::npos) {
            // Level names are tried first, so a target spelled like a level has to be given with
            // "=" and a level.
            if (auto level = parse_level(directive)) {
                bare = level;
                ++out.valid;
            } else if (valid_target(directive)) {
                // A target without a level lets everything from it through.
                add(directive, Level::Trace);
            } else {
                reject(directive, "neither a level nor a target");
            }
            continue;
        }
        std::string_view target = trim(directive.substr(0, eq));
        std::string_view level_word = trim(directive.substr(eq + 1));
        auto level = parse_level(level_word);
        // The first failing check gives the reason, so a directive with several faults is listed
        // once.
        if (target.empty()) {
            reject(directive, "empty target");
        } else if (!valid_target(target)) {
            reject(directive, "invalid target");
        } else if (!level) {
            reject(directive, "unknown level");
        } else {
            add(target, *level);
        }
    }
    // The filter stays as constructed; init() sees the zero count and parses its default instead.
    if (out.valid == 0) return out;

    Filter& f = out.filter;
    // If only targets are given, all other targets are off.
    f.default_level_ = bare.value_or(Level::Off);
    // Longer patterns first: among the patterns that match a target, the
    // longest is the most specific.
    std::stable_sort(targets.begin(), targets.end(),
                     [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
    f.max_level_ = f.default_level_;
    // The maximum spans all directives, so a verbose one for a single target raises it for the
    // whole filter.
    for (const Directive& d : targets) f.max_level_ = std::max(f.max_level_, d.level);
    f.directives_ = std::move(targets);
    return out;
}

Level Filter::level_for(std::string_view target) const {
    for (const Directive& d : directives_) {
        if (target_matches(d.target, target)) return d.level;
    }
    return default_level_;
}

}  // namespace veltrana::base::log
