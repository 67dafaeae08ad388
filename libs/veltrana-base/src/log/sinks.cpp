/*
 * Writes finished log lines to a console stream or to one file per UTC day. In the rolling sink
 * each message's own time decides the file: sink_it_ compares its date with the date last tried
 * and calls open_for on a change, which closes the old file, opens the new one, hands its
 * descriptor to the crash code and deletes surplus old files. file_name and date_of are inverses,
 * so the cleanup touches only names this sink could have made. A null file_ means that no file is
 * open, and lines are then dropped.
 */
#include "veltrana-base/log/sinks.hpp"

#include "log/crash.hpp"
#include "log/format.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#define VELTRANA_FILENO _fileno
#else
#define VELTRANA_FILENO fileno
#endif

namespace veltrana::base::log {

namespace fs = std::filesystem;

namespace {

// Log lines carry what the user typed and where: the folder and the files
// are the user's alone. Folders that exist keep their modes.
std::error_code make_private_folders(const fs::path& dir) {
    std::error_code ec;
    if (dir.empty() || fs::is_directory(dir, ec)) return {};
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        if (auto up = make_private_folders(dir.parent_path())) return up;
    }
    // EEXIST is no failure: another process may have made the folder since the check above.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::error_code(errno, std::generic_category());
    return {};
}

std::FILE* open_private_for_append(const fs::path& path) {
    // Not blocking, and only a plain file: a pipe put in the log's place
    // would otherwise stop the first log line for good.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself, and because a file of the wrong type
        // sets none. open_for reads errno to explain the failure.
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "ab");
    // From a successful fdopen on, the stream owns the descriptor and fclose closes it; after a
    // failure it is still ours to close.
    if (file == nullptr) ::close(fd);
    return file;
}

}  // namespace

void ConsoleSink::sink_it_(const spdlog::details::log_msg& msg) {
    line_.clear();
    append_line(line_, msg, colour_);
    // One write per line, so that lines written by other code in between
    // never split ours.
    std::fwrite(line_.data(), 1, line_.size(), out_);
    std::fflush(out_);
}

void ConsoleSink::flush_() { std::fflush(out_); }

// Touches no file: opening waits for the first line. A keep of 0 is raised to 1, so the count
// includes at least the current day's file.
RollingFileSink::RollingFileSink(fs::path directory, std::string prefix, std::string suffix, std::size_t keep)
    : directory_(std::move(directory)), prefix_(std::move(prefix)), suffix_(std::move(suffix)),
      keep_(std::max<std::size_t>(keep, 1)) {}

RollingFileSink::~RollingFileSink() { close(); }

std::string RollingFileSink::file_name(std::string_view date) const {
    std::string name = prefix_;
    name += '.';
    name += date;
    if (!suffix_.empty()) {
        name += '.';
        name += suffix_;
    }
    return name;
}

// Accepts exactly what file_name produces: with prefix "app" and suffix "log",
// "app.2026-12-21.log" has 3 + 1 + 10 + 4 = 18 characters. The length test comes first and keeps
// the indexing below in bounds. The result is a view into name and is valid only as long as name's
// text is.
std::optional<std::string_view> RollingFileSink::date_of(std::string_view name) const {
    constexpr std::size_t date_size = 10;  // YYYY-MM-DD
    std::size_t tail = suffix_.empty() ? 0 : suffix_.size() + 1;
    if (name.size() != prefix_.size() + 1 + date_size + tail) return std::nullopt;
    if (!name.starts_with(prefix_) || name[prefix_.size()] != '.') return std::nullopt;
    if (tail != 0 && (name[name.size() - tail] != '.' || !name.ends_with(suffix_))) return std::nullopt;
    std::string_view date = name.substr(prefix_.size() + 1, date_size);
    auto number = [&](std::size_t from, std::size_t count) -> int {
        int v = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (date[i] < '0' || date[i] > '9') return -1;
            v = v * 10 + (date[i] - '0');
        }
        return v;
    };
    int y = number(0, 4);
    int m = number(5, 2);
    int d = number(8, 2);
    if (y < 0 || m < 0 || d < 0 || date[4] != '-' || date[7] != '-') return std::nullopt;
    using namespace std::chrono;
    // Digits alone are not enough: 2026-02-30 is refused here.
    if (!year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok()) {
        return std::nullopt;
    }
    return date;
}

std::optional<fs::path> RollingFileSink::current_path() {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) return std::nullopt;
    return path_;
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    std::string date = detail::utc_date(msg.time);
    // A failed open is tried again with the next date, not on every line.
    if (date != date_) open_for(date, msg.time);
    if (file_ == nullptr) return;
    line_.clear();
    append_line(line_, msg, false);
    std::fwrite(line_.data(), 1, line_.size(), file_);
    std::fflush(file_);
}

void RollingFileSink::flush_() {
    if (file_ != nullptr) std::fflush(file_);
}

void RollingFileSink::close() {
    if (file_ != nullptr) {
        // Withdrawn before the close, since the system may give the same descriptor number to the
        // next file opened, and crash output would then land there.
        detail::withdraw_crash_descriptor(VELTRANA_FILENO(file_));
        std::fclose(file_);
    }
    file_ = nullptr;
}

void RollingFileSink::open_for(const std::string& date, spdlog::log_clock::time_point time) {
    close();
    // Set before the attempt, so that a failure also counts as this date's try.
    date_ = date;
    fs::path path = directory_ / file_name(date);
    std::error_code ec = make_private_folders(directory_);
    if (!ec) {
        file_ = open_private_for_append(path);
        if (file_ == nullptr) ec = std::error_code(errno, std::generic_category());
    }
    if (file_ == nullptr) {
        // Nothing here clears the flag, so a sink reports a failed open once, even if later dates
        // fail too.
        if (!failure_reported_) {
            failure_reported_ = true;
            std::string shown = path.string();
            std::string why = ec.message();
            const Field fields[] = {debug_field("path", shown), field("error", why)};
            detail::report_to_stderr(time, spdlog::level::err, detail::self_target,
                                     "cannot open the log file; the other log outputs go on", fields);
        }
        return;
    }
    // Must be set before remove_old_files, which spares the file at path_.
    path_ = std::move(path);
    detail::publish_crash_descriptor(VELTRANA_FILENO(file_));
    remove_old_files();
}

// Collects the dated files first and deletes afterwards, so the folder is not changed while it is
// being read. The new file counts too: with keep_ 3 and five dated files, the two oldest go.
// Errors are ignored; a file that could not be removed is met again at the next successful open.
void RollingFileSink::remove_old_files() {
    std::vector<std::pair<std::string, fs::path>> dated;
    std::error_code ec;
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto date = date_of(name);
        std::error_code type_ec;
        if (!date || !it->is_regular_file(type_ec)) continue;
        dated.emplace_back(std::string(*date), it->path());
    }
    if (dated.size() <= keep_) return;
    // Newest first. Dates of fixed width with year, month and day in that order compare as text
    // just as they do in time.
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = keep_; i < dated.size(); ++i) {
        // After the clock was set back, the open file may be the oldest.
        if (dated[i].second == path_) continue;
        std::error_code remove_ec;
        fs::remove(dated[i].second, remove_ec);
    }
}

}  // namespace veltrana::base::log
