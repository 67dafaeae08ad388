#pragma once
// Setting up the log of a program. Until `init` runs, events go to standard
// error with the default filter (info), so nothing written early is lost.
//
//   auto log_guard = log::init({.program = "server", .directory = dirs.log_dir()});
//
// Lines are written synchronously under one lock per sink, so lines of
// different threads never mix; the file is flushed after every line, so a
// crash keeps everything written before it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrana::base::log {

enum class Console : std::uint8_t { None, Stderr, Stdout };

struct Options {
    // Prefix of the rolling files: <directory>/<program>.<YYYY-MM-DD>.
    std::string program = "veltrana";
    // Rolling files go here when set; the folder is made when missing.
    std::optional<std::filesystem::path> directory;
    // Appended after the date with a dot when not empty ("log" gives
    // server.2026-12-21.log).
    std::string file_suffix;
    // How many files of this program the folder keeps, today's included.
    std::size_t keep_files = 7;
    // Console lines are coloured on a terminal unless NO_COLOR is set.
    Console console = Console::Stderr;
    // The environment variable holding the filter directives; empty to read
    // none.
    std::string filter_env = "VELTRANA_LOG";
    // The directives used when that variable is unset or empty, or holds no
    // valid directive.
    std::string default_filter = "info";
};

// Flushes the log when it goes. The guard of the latest `init` also closes
// the log's files and puts back the before-init state (standard error, the
// filter left as it is).
class [[nodiscard]] Guard {
public:
    Guard() = default;
    ~Guard();
    Guard(Guard&& other) noexcept : epoch_(other.epoch_) { other.epoch_ = 0; }
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    friend Guard init(const Options& options);
    explicit Guard(std::uint64_t epoch) : epoch_(epoch) {}
    std::uint64_t epoch_ = 0;
};

// Installs the sinks and the filter of `options`, replacing any earlier
// setup. Invalid filter directives are reported once, as warnings, through
// the new sinks. Never fails: a log folder or file that cannot be made is
// reported on standard error and the other sinks go on.
Guard init(const Options& options);

}  // namespace veltrana::base::log
