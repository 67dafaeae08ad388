/*
 * Turns typing counts into TAB-separated rows of a date, an hour and ten numbers, and reads them
 * back. The header, values() and from_values have to keep one column order, since nothing in a row
 * names its columns. append_line adds a single row to the file, while write_all replaces the file
 * with one row per hour. parse_hourly sums rows of the same hour, so several appended rows and one
 * combined row give the same totals. parse_daily reads a shorter table of a date and four counts.
 */
#include "veltrana-learning/usage_stats/file.hpp"

#include "posix_file.hpp"
#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace veltrana::learning::usage_stats::file {

namespace fs = std::filesystem;
using base::err;
using platform::IoError;

namespace {

// Starts with #, so that parse_hourly skips it as a comment.
constexpr std::string_view hourly_header =
    "# 日期\t时\t汉字\t中文词\t英文词\t上屏\t选词\t首选\t删过\t打出汉字\t键数\t打字毫秒\n";

std::optional<std::uint64_t> count_field(std::string_view field) {
    return tsv_text::untrimmed_number<std::uint64_t>(field);
}

// The TAB goes before each value, so the counts can follow the hour directly and the row ends
// without one.
void append_counts(std::string& out, const UsageCounts& counts) {
    for (std::uint64_t v : counts.values()) {
        out += '\t';
        out += std::to_string(v);
    }
}

// The same fields in a Counters, in column order.
UsageCounts from_values(const std::array<std::uint64_t, 10>& v) {
    // Must mirror the order in which append_counts gets its values; a swap here would move counts
    // to another field without any error.
    UsageCounts c;
    c.han_chars = v[0];
    c.chinese_words = v[1];
    c.english_words = v[2];
    c.commits = v[3];
    c.picks = v[4];
    c.first_picks = v[5];
    c.deletions = v[6];
    c.typed_han_chars = v[7];
    c.keys = v[8];
    c.typing_ms = v[9];
    return c;
}

}  // namespace

std::string_view header_line() { return hourly_header; }

std::string format_line(LocalDate date, std::uint8_t hour, const UsageCounts& counts) {
    std::string out = format_date(date);
    out += '\t';
    out += std::to_string(hour);
    append_counts(out, counts);
    out += '\n';
    return out;
}

// A row is taken whole or not at all: its numbers are gathered first and added only when each
// could be read. Fields after the twelfth are ignored.
HourlyRows parse_hourly(std::string_view text) {
    HourlyRows out;
    base::text::for_each_line(text, [&](std::size_t number, std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        const auto fields = tsv_text::split_fields(line);
        // Date, hour and ten counts make 12.
        bool good = fields.size() >= 12;
        std::optional<LocalDate> date;
        std::optional<std::uint64_t> hour;
        std::array<std::uint64_t, 10> values{};
        if (good) {
            date = parse_date(fields[0]);
            hour = count_field(fields[1]);
            good = date && hour && *hour <= 23;
        }
        // Testing good in the loop condition keeps a short row from being indexed past its end.
        for (std::size_t i = 0; good && i < 10; ++i) {
            const auto v = count_field(fields[2 + i]);
            if (!v) good = false;
            else values[i] = *v;
        }
        if (!good) {
            VLOG_WARN("veltrana_learning::usage_stats::file", "输入统计有坏行，跳过", base::log::field("line", number));
            return;
        }
        // An hour not seen before starts at zero, so two rows of one hour with 3 and 4 commits
        // give 7. accepted counts rows, not hours, and would be 2 here.
        add_counts(out.rows[{*date, static_cast<std::uint8_t>(*hour)}], from_values(values));
        ++out.accepted;
    });
    return out;
}

// These rows carry only the first four counts, and the other six stay 0. Rows of the same date are
// summed. Unlike in parse_hourly, a bad row is dropped without a log entry.
std::map<LocalDate, UsageCounts> parse_daily(std::string_view text) {
    std::map<LocalDate, UsageCounts> out;
    base::text::for_each_line(text, [&](std::size_t, std::string_view line) {
        // A CR that ends no line is a line of its own, and empty.
        if (line.empty() || line == "\r" || line.front() == '#') return;
        const auto fields = tsv_text::split_fields(line);
        if (fields.size() < 5) return;
        const auto date = parse_date(fields[0]);
        if (!date) return;
        std::array<std::uint64_t, 10> values{};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto v = count_field(fields[1 + i]);
            if (!v) return;
            values[i] = *v;
        }
        add_counts(out[*date], from_values(values));
    });
    return out;
}

// An empty file gets the header first. If the last line has no line feed, as after a write that
// was cut short, one is added so that the new row doesn't run into it.
base::Result<void, LearningFileError> append_line(const fs::path& path, std::string_view line) {
    // Opened for reading as well, because pread looks at the last byte. O_APPEND puts each write
    // at the end of the file as it is at that moment.
    auto opened = detail::open_in_folder(path, O_RDWR | O_APPEND | O_CREAT);
    if (!opened) return err(LearningFileError(opened.error()));
    const int fd = *opened;
    std::string bytes;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return err(LearningFileError(IoError::from_errno(e)));
    }
    if (st.st_size == 0) {
        bytes = hourly_header;
    } else {
        char last = '\n';
        const ssize_t n = ::pread(fd, &last, 1, st.st_size - 1);
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return err(LearningFileError(IoError::from_errno(e)));
        }
        if (n == 1 && last != '\n') bytes = "\n";
    }
    bytes += line;
    // Prefix and row share one buffer, so they normally go out in a single appending write with no
    // other program's row between them.
    auto written = detail::write_fully(fd, bytes);
    // close stands first in the condition, so it runs even after a failed write. Its own error is
    // reported only if the write succeeded; otherwise the write's error is returned.
    if (::close(fd) != 0 && written) return err(LearningFileError(IoError::from_errno(errno)));
    if (!written) return err(LearningFileError(written.error()));
    return {};
}

base::Result<void, LearningFileError> write_all(const fs::path& path, const std::map<HourKey, UsageCounts>& rows) {
    std::string text(hourly_header);
    // 48 bytes a row only sizes the buffer ahead; longer rows make it grow.
    text.reserve(hourly_header.size() + rows.size() * 48);
    for (const auto& [key, counts] : rows) text += format_line(key.first, key.second, counts);
    auto written = platform::fs_util::write_atomically(path, text);
    if (!written) return err(LearningFileError(written.error()));
    return {};
}

}  // namespace veltrana::learning::usage_stats::file
