#include "veltrana-learning/encounter_log.hpp"

#include "veltrana-learning/record_file.hpp"
#include "posix_file.hpp"
#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-core/shortcut/calendar.hpp"
#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace veltrana::learning::encounter_log {

namespace fs = std::filesystem;
using base::err;
using platform::IoError;

namespace {

constexpr std::array<std::string_view, 6> codes{"zh", "en", "ja", "es", "vi", "de"};

}  // namespace

std::string_view language_code(Language language) {
    const auto index = static_cast<std::size_t>(language);
    return index < codes.size() ? codes[index] : std::string_view{};
}

LocalDateTime local_now() {
    const auto now = core::shortcut::calendar::local_now();
    LocalDateTime out;
    out.date = date::year{now.date.year} / date::month{now.date.month} / date::day{now.date.day};
    out.hour = now.hour;
    out.minute = now.minute;
    out.second = now.second;
    out.nanosecond = now.nanosecond;
    return out;
}

std::string format_time(const LocalDateTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u", static_cast<int>(t.date.year()),
                  static_cast<unsigned>(t.date.month()), static_cast<unsigned>(t.date.day()),
                  static_cast<unsigned>(t.hour), static_cast<unsigned>(t.minute), static_cast<unsigned>(t.second));
    std::string out = buffer;
    if (t.nanosecond != 0) {
        std::snprintf(buffer, sizeof buffer, "%09u", static_cast<unsigned>(t.nanosecond % 1'000'000'000u));
        std::string_view fraction = buffer;
        while (fraction.ends_with('0')) fraction.remove_suffix(1);
        out += '.';
        out += fraction;
    }
    return out;
}

std::optional<LocalDateTime> parse_time(std::string_view text) {
    using tsv_text::all_digits, tsv_text::digits_value;
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    const std::string_view y = text.substr(0, 4), mo = text.substr(5, 2), d = text.substr(8, 2),
                           h = text.substr(11, 2), mi = text.substr(14, 2), s = text.substr(17, 2);
    for (auto part : {y, mo, d, h, mi, s}) {
        if (!all_digits(part)) return std::nullopt;
    }
    LocalDateTime out;
    out.date =
        date::year{static_cast<int>(digits_value(y))} / date::month{digits_value(mo)} / date::day{digits_value(d)};
    if (!out.date.ok() || digits_value(h) > 23 || digits_value(mi) > 59 || digits_value(s) > 59) return std::nullopt;
    out.hour = static_cast<std::uint8_t>(digits_value(h));
    out.minute = static_cast<std::uint8_t>(digits_value(mi));
    out.second = static_cast<std::uint8_t>(digits_value(s));
    std::string_view rest = text.substr(19);
    if (!rest.empty()) {
        if (rest.front() != '.') return std::nullopt;
        rest.remove_prefix(1);
        if (rest.size() > 9 || !all_digits(rest)) return std::nullopt;
        std::uint32_t ns = digits_value(rest);
        for (std::size_t i = rest.size(); i < 9; ++i) ns *= 10;
        out.nanosecond = ns;
    }
    return out;
}

std::string blank_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F.
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<TimelineRecord> storable_record(TimelineRecord record) {
    record.phrase = blank_controls(base::text::from_utf8_lossy(record.phrase));
    record.translation = blank_controls(base::text::from_utf8_lossy(record.translation));
    record.reading = blank_controls(base::text::from_utf8_lossy(record.reading));
    if (record.phrase.empty() || record.translation.empty()) return std::nullopt;
    return record;
}

std::string format_line(const TimelineRecord& r) {
    std::string out = format_time(r.time);
    out += '\t';
    out += language_code(r.language);
    out += '\t';
    out += blank_controls(r.phrase);
    out += '\t';
    out += blank_controls(r.translation);
    out += '\t';
    out += blank_controls(r.reading);
    out += '\n';
    return out;
}

std::vector<TimelineRecord> parse_timeline(std::string_view text) {
    std::vector<TimelineRecord> out;
    base::text::for_each_line(text, [&](std::size_t, std::string_view line) {
        const auto fields = tsv_text::split_fields(line);
        if (fields.size() < 4) return;
        auto time = parse_time(fields[0]);
        auto language = core::language::parse(fields[1]);
        if (!time || !language || fields[2].empty() || fields[3].empty()) return;
        TimelineRecord record;
        record.time = *time;
        record.language = *language;
        record.phrase = fields[2];
        record.translation = fields[3];
        if (fields.size() > 4) record.reading = fields[4];
        out.push_back(std::move(record));
    });
    return out;
}

base::Result<std::vector<TimelineRecord>, IoError> read_timeline_checked(const fs::path& path) {
    auto text = platform::fs_util::read_bounded(path, record_file::timeline_max_bytes);
    if (!text) return err(text.error());
    if (!*text) return std::vector<TimelineRecord>{};
    return parse_timeline(**text);
}

std::vector<TimelineRecord> read_timeline(const fs::path& path) {
    auto records = read_timeline_checked(path);
    if (!records) {
        VLOG_WARN("veltrana_learning::encounter_log", "生词本时间线读不了",
                  base::log::field("error", records.error().to_string()));
        return {};
    }
    return std::move(*records);
}

base::Result<void, LearningFileError> append_lines(const fs::path& path, std::string_view lines) {
    auto opened = detail::open_in_folder(path, O_WRONLY | O_APPEND | O_CREAT);
    if (!opened) return err(LearningFileError(opened.error()));
    const int fd = *opened;
    if (auto written = detail::write_fully(fd, lines); !written) {
        ::close(fd);
        return err(LearningFileError(written.error()));
    }
    if (::close(fd) != 0) return err(LearningFileError(IoError::from_errno(errno)));
    return {};
}

}  // namespace veltrana::learning::encounter_log
