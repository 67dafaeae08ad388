#pragma once
// The vocabulary timeline "vocab-log.tsv": one line per phrase that the
// cloud service translated for the user, stamped with the local time.
// Lines are appended; the settings application clears a language by
// rewriting the file without its lines.
//
// Line: time TAB language code TAB phrase TAB translation TAB reading LF.

#include "veltrana-core/language/labels.hpp"
#include "veltrana-learning/frequency_learner/learning_file_error.hpp"

#include "veltrana-platform/io_error.hpp"

#include "veltrana-base/result.hpp"

#include <date/date.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::learning::encounter_log {

using core::Language;

// A local civil date and time without offset.
struct LocalDateTime {
    date::year_month_day date{date::year{1970}, date::month{1}, date::day{1}};
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint32_t nanosecond = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

struct TimelineRecord {
    LocalDateTime time;
    Language language = Language::English;
    // Never empty.
    std::string phrase;
    std::string translation;
    // Empty unless the language has readings (Japanese).
    std::string reading;

    friend bool operator==(const TimelineRecord&, const TimelineRecord&) = default;
};

// "zh", "en", "ja", "es", "vi", "de".
std::string_view language_code(Language language);

// The current time of the foundation clock in the system time zone.
LocalDateTime local_now();

// 2024-05-01T09:03:07, with ".5" or up to nine fraction digits when the
// time has a fraction.
std::string format_time(const LocalDateTime& time);
std::optional<LocalDateTime> parse_time(std::string_view text);

// Every control character (U+0000 to U+001F, U+007F to U+009F) as one space.
std::string blank_controls(std::string_view text);

// A record that the timeline can hold and read back as it is: its texts
// with control characters blanked and invalid UTF-8 replaced. None when the
// phrase or the translation is empty, as such a line would never be read
// back.
std::optional<TimelineRecord> storable_record(TimelineRecord record);

// The line of a record, LF included.
std::string format_line(const TimelineRecord& record);
// The records of the lines that read, in file order; the others are skipped.
std::vector<TimelineRecord> parse_timeline(std::string_view text);

// The file's records; none for a missing file; the error when it exists but
// cannot be read (a caller about to rewrite it must not take that for an
// empty file).
base::Result<std::vector<TimelineRecord>, platform::IoError> read_timeline_checked(
    const std::filesystem::path& path);
// The same for a reader that can do without: a failure is logged and gives
// no records.
std::vector<TimelineRecord> read_timeline(const std::filesystem::path& path);

// Appends the lines in one write, creating the folder and the file.
base::Result<void, LearningFileError> append_lines(const std::filesystem::path& path, std::string_view lines);

}  // namespace veltrana::learning::encounter_log
