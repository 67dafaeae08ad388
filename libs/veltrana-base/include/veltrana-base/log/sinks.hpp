#pragma once
// The sinks behind the log, on spdlog's sink interface. Each sink renders
// the line itself: the event's time (taken from the current clock when the
// event was written), its level and the already masked text after it.

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include "veltrana-base/log/level.hpp"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::base::log {

// "2026-12-21T20:31:00.123456Z  WARN <text>\n"; with `colour`, the time is
// dimmed and the level coloured with ANSI codes.
void append_line(std::string& out, const spdlog::details::log_msg& msg, bool colour);
std::string format_line(const spdlog::details::log_msg& msg, bool colour);
// "2026-12-21T20:31:00.123456Z".
std::string format_timestamp(spdlog::log_clock::time_point time);

Level from_spdlog(spdlog::level::level_enum level);
spdlog::level::level_enum to_spdlog(Level level);

// Whether lines to `fd` get colours: only on a terminal, and only when
// NO_COLOR is unset or empty.
bool colour_wanted(int fd);

// A sink under one lock that renders lines in the one fixed layout, so
// spdlog's patterns and formatters do not apply.
class LineSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void set_pattern_(const std::string&) override {}
    void set_formatter_(std::unique_ptr<spdlog::formatter>) override {}
};

// Standard error or output (or any FILE*), one whole line per write.
class ConsoleSink final : public LineSink {
public:
    ConsoleSink(std::FILE* out, bool colour) : out_(out), colour_(colour) {}
    bool colour() const { return colour_; }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    std::FILE* out_;
    bool colour_;
    std::string line_;
};

// Daily files <directory>/<prefix>.<YYYY-MM-DD>[.<suffix>], dated by each
// event's UTC date. Opening a file (the first line, and the first of each
// new date) also removes the oldest files of the same name pattern beyond
// `keep`; names of any other form are never touched.
class RollingFileSink final : public LineSink {
public:
    RollingFileSink(std::filesystem::path directory, std::string prefix, std::string suffix, std::size_t keep);
    ~RollingFileSink() override;

    // The file name for `date` ("2026-12-21").
    std::string file_name(std::string_view date) const;
    // The date part of `name` when it is one of this sink's names.
    std::optional<std::string_view> date_of(std::string_view name) const;
    // The file in use; none before the first line or after a failed open.
    std::optional<std::filesystem::path> current_path();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void open_for(const std::string& date, spdlog::log_clock::time_point time);
    void remove_old_files();
    void close();

    std::filesystem::path directory_;
    std::string prefix_;
    std::string suffix_;
    std::size_t keep_;
    std::string date_;  // of the open file, or of the last failed attempt
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    bool failure_reported_ = false;
    std::string line_;
};

}  // namespace veltrana::base::log
