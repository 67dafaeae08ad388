/*
 * Builds the text of a log line: UTC time, level padded to five columns, body, line break. The
 * work has two stages: format_body joins target, message and fields, escaping control characters
 * in the target, the message and plain text values, and append_line later puts time and level in
 * front of the finished payload. append_line adds to a caller's string, so a sink can reuse one
 * buffer for line after line. report_to_stderr runs both stages in one go, with masking in
 * between.
 */
#include "log/format.hpp"

#include "veltrana-base/log/secrets.hpp"
#include "veltrana-base/log/sinks.hpp"
#include "veltrana-base/numbers/float_format.hpp"
#include "veltrana-base/text/debug.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#define VELTRANA_ISATTY _isatty
#else
#include <unistd.h>
#define VELTRANA_ISATTY isatty
#endif

namespace veltrana::base::log {
namespace {

struct Civil {
    std::chrono::year_month_day date;
    std::chrono::hh_mm_ss<std::chrono::microseconds> time;
};

// Rounds down to whole microseconds, then to the day; what is left over is the time of day. floor
// keeps that remainder from going negative before 1970: one microsecond before the epoch gives
// 1969-12-31 and 23:59:59.999999.
Civil civil(spdlog::log_clock::time_point t) {
    using namespace std::chrono;
    auto us = floor<microseconds>(t);
    auto day = floor<days>(us);
    return {year_month_day{day}, hh_mm_ss<microseconds>{us - day}};
}

std::string_view level_colour(Level level) {
    switch (level) {
        case Level::Error: return "\x1b[31m";
        case Level::Warn: return "\x1b[33m";
        case Level::Info: return "\x1b[32m";
        case Level::Debug: return "\x1b[34m";
        case Level::Trace: return "\x1b[35m";
        case Level::Off: break;
    }
    // Off has no colour of its own; append_line still writes its reset afterwards, which then
    // changes nothing.
    return "";
}

constexpr std::string_view dim = "\x1b[2m";
constexpr std::string_view reset = "\x1b[0m";

void append_value(std::string& out, const Value& v) {
    switch (v.kind()) {
        // Texts often come from outside (an application's name, a path, a
        // typed text): one with a line break must not forge the next line.
        case Value::Kind::Text: text::append_controls_escaped(out, v.as_text()); return;
        case Value::Kind::QuotedText: out += text::debug_quote(v.as_text()); return;
        case Value::Kind::Signed: out += fmt::format_int(v.as_signed()).str(); return;
        case Value::Kind::Unsigned: out += fmt::format_int(v.as_unsigned()).str(); return;
        case Value::Kind::Float: {
            // Shortest round-trip digits, "2.0" for integral values so that a
            // float never reads as an integer.
            numbers::append_shortest(out, v.as_float());
            return;
        }
        case Value::Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    }
}

}  // namespace

std::string format_timestamp(spdlog::log_clock::time_point time) {
    Civil c = civil(time);
    // Fixed widths with leading zeros keep the columns aligned and make timestamps sort as text:
    // 42 microseconds print as .000042, not .42.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", static_cast<int>(c.date.year()),
                       static_cast<unsigned>(c.date.month()), static_cast<unsigned>(c.date.day()),
                       c.time.hours().count(), c.time.minutes().count(), c.time.seconds().count(),
                       c.time.subseconds().count());
}

Level from_spdlog(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace: return Level::Trace;
        case spdlog::level::debug: return Level::Debug;
        case spdlog::level::info: return Level::Info;
        case spdlog::level::warn: return Level::Warn;
        case spdlog::level::err:
        // Two spdlog levels share Error, so the conversion does not round-trip: critical becomes
        // Error, and to_spdlog turns that into err.
        case spdlog::level::critical: return Level::Error;
        default: return Level::Off;
    }
}

spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
        case Level::Trace: return spdlog::level::trace;
        case Level::Debug: return spdlog::level::debug;
        case Level::Info: return spdlog::level::info;
        case Level::Warn: return spdlog::level::warn;
        case Level::Error: return spdlog::level::err;
        case Level::Off: break;
    }
    return spdlog::level::off;
}

// Colour wraps only the time and the level, each closed by its own reset, so the payload shows in
// the terminal's normal colour. The payload is copied as it stands, which means escaping and
// masking must be done before this point.
void append_line(std::string& out, const spdlog::details::log_msg& msg, bool colour) {
    Level level = from_spdlog(msg.level);
    if (colour) out += dim;
    out += format_timestamp(msg.time);
    if (colour) out += reset;
    out += ' ';
    if (colour) out += level_colour(level);
    // The longest level names have five letters, so shorter ones are padded on the left (" INFO")
    // and the bodies start in the same column.
    fmt::format_to(std::back_inserter(out), "{:>5}", level_name(level));
    if (colour) out += reset;
    out += ' ';
    out.append(msg.payload.data(), msg.payload.size());
    out += '\n';
}

std::string format_line(const spdlog::details::log_msg& msg, bool colour) {
    std::string out;
    append_line(out, msg, colour);
    return out;
}

bool colour_wanted(int fd) {
    const char* no_colour = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset and leaves the decision to the terminal test below.
    if (no_colour != nullptr && *no_colour != '\0') return false;
    return VELTRANA_ISATTY(fd) != 0;
}

namespace detail {

std::string format_body(std::string_view target, std::string_view message, std::span<const Field> fields) {
    std::string out;
    // Only an estimate, to save reallocations: 2 for the colon and space, 16 for each field.
    // Longer fields or escapes simply make the string grow.
    out.reserve(target.size() + message.size() + 2 + fields.size() * 16);
    text::append_controls_escaped(out, target);
    if (!target.empty()) out += ':';
    // Writes a space only when something stands before it. Target "app", message "started" and
    // field n=3 give "app: started n=3"; without target and message the body starts directly with
    // "n=3".
    auto separate = [&] {
        if (!out.empty()) out += ' ';
    };
    if (!message.empty()) {
        separate();
        text::append_controls_escaped(out, message);
    }
    for (const Field& f : fields) {
        separate();
        out += f.name;
        out += '=';
        append_value(out, f.value);
    }
    return out;
}

std::string utc_date(spdlog::log_clock::time_point time) {
    Civil c = civil(time);
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(c.date.year()), static_cast<unsigned>(c.date.month()),
                       static_cast<unsigned>(c.date.day()));
}

void report_to_stderr(spdlog::log_clock::time_point time, spdlog::level::level_enum level, std::string_view target,
                      std::string_view message, std::span<const Field> fields) {
    std::string body = format_body(target, message, fields);
    // Masking comes before msg is built: log_msg keeps only a view of body, and a replacement may
    // move the string's buffer. For the same reason body must outlive msg.
    redact_in_place(body);
    spdlog::details::log_msg msg(time, spdlog::source_loc{}, "veltrana", level, body);
    std::string line = format_line(msg, false);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace detail
}  // namespace veltrana::base::log
