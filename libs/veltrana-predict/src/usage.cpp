/*
 * Keeps running totals of API use in a JSON file and a per-hour breakdown in a tab-separated file
 * beside it. Each record call takes a file lock, reads the totals, changes them in memory and
 * writes them back atomically; for a finished exchange it then appends an hourly row while still
 * holding the lock. The hourly file grows by one row per exchange until it passes a size limit,
 * when rows of the same hour are merged. Failures while recording are logged and not returned, so
 * counting cannot fail the request being counted.
 */
#include "veltrana-predict/usage.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/lines.hpp"
#include "veltrana-learning/record_file.hpp"
#include "veltrana-platform/fs_util.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <ctime>
#include <fstream>
#include <map>

#define LOG_TARGET "veltrana_predict::usage::stats"

namespace veltrana::predict {

namespace fs = std::filesystem;
namespace log = base::log;
namespace json = base::json;

namespace {

// Position i here must name the counter that counter() returns for i. Reading and writing both go
// through this pairing, so changing the order in one place alone would store values under the
// wrong names.
constexpr std::string_view fields[] = {"requests",     "responses",     "failures",
                                       "unreported_usage", "input_tokens", "output_tokens",
                                       "total_tokens", "cached_input_tokens", "since_unix_secs"};
// The totals of a few lines; a file past this is not ours.
constexpr std::size_t max_usage_bytes = std::size_t{1} << 20;

std::uint64_t* counter(ApiUsageStats& s, std::size_t i) {
    std::uint64_t* all[] = {&s.requests,     &s.responses,    &s.failures,     &s.unreported_usage, &s.input_tokens,
                            &s.output_tokens, &s.total_tokens, &s.cached_input_tokens, &s.since_unix_secs};
    return all[i];
}

// Saturates instead of wrapping: with to at UINT64_MAX - 2, adding 5 gives UINT64_MAX, not 2. The
// comparison subtracts first so that it cannot overflow itself.
void add(std::uint64_t& to, std::uint64_t n) { to = n > UINT64_MAX - to ? UINT64_MAX : to + n; }

std::uint64_t unix_now() {
    const auto t = std::time(nullptr);
    return t > 0 ? static_cast<std::uint64_t>(t) : 0;
}

// Accepts non-negative JSON integers only. A missing value, a string, a negative number or a float
// such as 12.0 gives nullopt.
std::optional<std::uint64_t> whole(const nlohmann::json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
    return std::nullopt;
}

// Returns a pointer into object, valid only while that object lives unchanged. A non-object, such
// as a null "usage", gives nullptr, which whole() accepts, so lookups can be chained without
// checks.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

struct Figures {
    std::uint64_t input = 0;
    std::uint64_t output = 0;
    std::uint64_t total = 0;
    std::uint64_t cached = 0;
};

// Both the prompt and completion counts are required; without either, the whole reply counts as
// unreported. A missing total is their sum, so 120 and 30 give 150. The cached count is looked up
// in two places, since services report it differently, and falls back to 0.
std::optional<Figures> figures_of(const nlohmann::json& reply) {
    const nlohmann::json* usage = member(reply, "usage");
    if (!usage) return std::nullopt;
    auto prompt = whole(member(*usage, "prompt_tokens"));
    auto completion = whole(member(*usage, "completion_tokens"));
    if (!prompt || !completion) return std::nullopt;
    Figures f{*prompt, *completion, 0, 0};
    if (auto total = whole(member(*usage, "total_tokens"))) {
        f.total = *total;
    } else {
        // The sum would wrap here, so the figures are treated as unreported.
        if (*completion > UINT64_MAX - *prompt) return std::nullopt;
        f.total = *prompt + *completion;
    }
    if (auto hit = whole(member(*usage, "prompt_cache_hit_tokens"))) {
        f.cached = *hit;
    } else if (const auto* details = member(*usage, "prompt_tokens_details")) {
        f.cached = whole(member(*details, "cached_tokens")).value_or(0);
    }
    return f;
}

// Reads the totals under the lock. A file whose content does not read is
// moved aside, so one damaged file costs its old totals, not all counting
// after it; a file that cannot be read at all is left alone.
base::Result<ApiUsageStats, std::string> read_or_reset(const fs::path& path) {
    auto text = platform::fs_util::read_bounded(path, max_usage_bytes);
    if (!text) return base::err(text.error().to_string());
    if (!*text) return ApiUsageStats{};
    auto read = ApiUsageStats::from_json(**text);
    if (read) return *read;
    fs::path aside = path;
    aside += ".damaged";
    std::error_code ec;
    fs::rename(path, aside, ec);
    // If the unreadable file cannot be moved, the error goes back to the caller, which then writes
    // nothing and leaves the old content in place.
    if (ec) return base::err(read.error());
    VLOG_WARN(LOG_TARGET, "API 用量统计文件坏了，已挪开，从零开始记", log::field("error", read.error()),
              log::field("moved_to", aside.string()));
    return ApiUsageStats{};
}

// update changes the totals in memory and returns a second callable, which runs only after the new
// totals are written. The lock is held until this function returns, so that second step is covered
// by it too. If the lock is not obtained within lock_wait, this update is dropped with a warning.
template <class Update>
void locked_update(const fs::path& usage_file, Update&& update) {
    auto lock = learning::record_file::FileLock::acquire_within(usage::lock_path(usage_file), usage::lock_wait);
    if (!lock) {
        VLOG_WARN(LOG_TARGET, "API 用量统计保存失败", log::field("error", lock.error().to_string()));
        return;
    }
    auto read = read_or_reset(usage_file);
    if (!read) {
        VLOG_WARN(LOG_TARGET, "API 用量统计保存失败", log::field("error", read.error()));
        return;
    }
    ApiUsageStats stats = *read;
    auto after = update(stats);
    if (auto written = platform::fs_util::write_atomically(usage_file, stats.to_pretty_json()); !written) {
        VLOG_WARN(LOG_TARGET, "API 用量统计保存失败", log::field("error", written.error().to_string()));
        return;
    }
    if (auto done = after(); !done) VLOG_WARN(LOG_TARGET, "API 用量统计保存失败", log::field("error", done.error()));
}

// Takes decimal digits with at most one leading plus, which from_chars would not accept by itself.
// The whole text must be consumed: "+5" gives 5, while "5x", "-1", an empty string and an
// overflowing number give nullopt.
std::optional<std::uint64_t> number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

bool valid_date(std::string_view d) {
    // yyyy-mm-dd with a real day of that month.
    const std::size_t a = d.find('-');
    const std::size_t b = d.find('-', a == std::string_view::npos ? a : a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) return false;
    auto y = number(d.substr(0, a));
    auto m = number(d.substr(a + 1, b - a - 1));
    auto day = number(d.substr(b + 1));
    // number() allows a plus sign, which a date must not have. The index accesses stay in range
    // because the checks before them have already shown each part to be non-empty.
    if (!y || !m || !day || d[0] == '+' || d[a + 1] == '+' || d[b + 1] == '+') return false;
    if (*m < 1 || *m > 12 || *day < 1) return false;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
    // Century years are leap only when divisible by 400: 2000-02-29 passes, while 1900-02-29 fails
    // because the limit stays at 28.
    const std::uint64_t most = static_cast<std::uint64_t>(days[*m - 1]) + (*m == 2 && leap ? 1 : 0);
    return *day <= most;
}

// The column order must match the one parse_hourly reads: date, hour, then the five counters.
std::string row_text(const usage::HourlyRow& r) {
    return r.date + '\t' + std::to_string(r.hour) + '\t' + std::to_string(r.requests) + '\t' +
           std::to_string(r.failures) + '\t' + std::to_string(r.input) + '\t' + std::to_string(r.output) + '\t' +
           std::to_string(r.total) + '\n';
}

}  // namespace

base::Result<ApiUsageStats, std::string> ApiUsageStats::from_json(std::string_view text) {
    auto content = json::parse(text);
    if (!content) return base::err(content.error().to_string());
    if (!content->is_object()) return base::err(std::string("invalid type: expected struct ApiUsageStats"));
    static constexpr json::RecordShape shape{"ApiUsageStats", fields, 0};
    ApiUsageStats out;
    auto seen = json::read_record(*content, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        return json::assign(*counter(out, i), json::read_u64(v));
    });
    if (!seen) return base::err(seen.error().to_string());
    return out;
}

// Reads without the lock and changes nothing on disk. Unlike read_or_reset, it reports damaged
// content as an error and does not move the file aside.
base::Result<ApiUsageStats, std::string> ApiUsageStats::read_file(const fs::path& path) {
    auto text = platform::fs_util::read_bounded(path, max_usage_bytes);
    if (!text) return base::err(text.error().to_string());
    if (!*text) return ApiUsageStats{};
    return from_json(**text);
}

std::string ApiUsageStats::to_pretty_json() const {
    std::string out;
    json::Writer w(out, json::Style::Pretty);
    w.begin_object();
    // counter() hands out mutable pointers, so this const method works on a copy.
    ApiUsageStats copy = *this;
    for (std::size_t i = 0; i < std::size(fields); ++i) w.key(fields[i]).integer(*counter(copy, i));
    w.end_object();
    return out;
}

namespace usage {

// For example, api-usage.json gives api-usage.lock in the same directory. The lock is a separate
// file because the usage file itself is replaced on each write.
fs::path lock_path(const fs::path& usage_file) {
    fs::path p = usage_file;
    return p.replace_extension("lock");
}

fs::path hourly_path(const fs::path& usage_file) {
    fs::path p = usage_file;
    return p.replace_filename("api-usage-hourly.tsv");
}

// Sums the rows that share a date and hour, and returns them ordered by date text and then hour,
// which is the order of the map's keys. Blank lines, lines starting with '#' and malformed lines
// are skipped, so one bad row does not cost the others.
std::vector<HourlyRow> parse_hourly(std::string_view text) {
    std::map<std::pair<std::string, std::uint32_t>, HourlyRow> sums;
    base::text::for_each_line(text, [&](std::size_t, std::string_view line) -> bool {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.starts_with('#')) return true;
        std::vector<std::string_view> parts;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        if (parts.size() < 7 || !valid_date(parts[0])) return true;
        auto hour = number(parts[1]);
        if (!hour || *hour > 23) return true;
        // The five numbers are all parsed before sums is touched, so a line with a bad column adds
        // nothing, not even an empty row.
        std::uint64_t values[5];
        for (int i = 0; i < 5; ++i) {
            auto v = number(parts[2 + i]);
            if (!v) return true;
            values[i] = *v;
        }
        HourlyRow& row = sums[{std::string(parts[0]), static_cast<std::uint32_t>(*hour)}];
        row.date = std::string(parts[0]);
        row.hour = static_cast<std::uint32_t>(*hour);
        add(row.requests, values[0]);
        add(row.failures, values[1]);
        add(row.input, values[2]);
        add(row.output, values[3]);
        add(row.total, values[4]);
        return true;
    });
    std::vector<HourlyRow> out;
    out.reserve(sums.size());
    for (auto& [key, row] : sums) out.push_back(std::move(row));
    return out;
}

namespace stats {

// Counts the start of an exchange and writes no hourly row; that follows in record_usage once the
// outcome is known. The start time is set only while it is still 0, so it marks the first counted
// request.
void record_request(const fs::path& usage_file) {
    locked_update(usage_file, [](ApiUsageStats& s) {
        add(s.requests, 1);
        if (s.since_unix_secs == 0) s.since_unix_secs = unix_now();
        return [] { return base::Result<void, std::string>{}; };
    });
}

// A null reply means the exchange failed. A failure also counts as unreported usage, as does a
// reply without usable figures; both still get an hourly row, with zero tokens.
void record_usage(const fs::path& usage_file, const nlohmann::json* reply) {
    locked_update(usage_file, [&](ApiUsageStats& s) {
        std::optional<Figures> f = reply ? figures_of(*reply) : std::nullopt;
        add(reply ? s.responses : s.failures, 1);
        if (f) {
            add(s.input_tokens, f->input);
            add(s.output_tokens, f->output);
            add(s.total_tokens, f->total);
            add(s.cached_input_tokens, f->cached);
        } else {
            add(s.unreported_usage, 1);
        }
        const Figures row = f.value_or(Figures{});
        const std::uint64_t failed = reply ? 0 : 1;
        // row and failed are captured by value because the locals they come from are gone when
        // this runs. usage_file may be a reference, since locked_update calls the closure before
        // it returns.
        return [&usage_file, row, failed] {
            return append_hourly(hourly_path(usage_file), failed, row.input, row.output, row.total);
        };
    });
}

// Takes no lock itself: record_usage calls it while holding the one for the usage file. Appending
// and compacting must not overlap with another writer, or a row could be lost when the file is
// replaced.
base::Result<void, std::string> append_hourly(const fs::path& hourly_file, std::uint64_t failures, std::uint64_t input,
                                              std::uint64_t output, std::uint64_t total) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return base::err(std::string("no local time"));
    char date[40];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const HourlyRow row{date, static_cast<std::uint32_t>(local.tm_hour), 1, failures, input, output, total};

    std::error_code ec;
    const auto size = fs::exists(hourly_file, ec) ? fs::file_size(hourly_file, ec) : 0;
    if (ec) return base::err(ec.message());
    std::string text;
    if (size == 0) {
        text = std::string(hourly_header) + '\n';
    } else {
        // If the last line has no newline, perhaps after an interrupted write, a newline goes in
        // first. Otherwise the new row would be glued to the broken one and both would be lost to
        // the parser.
        std::ifstream in(hourly_file, std::ios::binary);
        in.seekg(-1, std::ios::end);
        char last = '\n';
        if (!in.get(last)) return base::err(std::string("cannot read ") + hourly_file.string());
        if (last != '\n') text = "\n";
    }
    text += row_text(row);
    {
        std::ofstream out(hourly_file, std::ios::binary | std::ios::app);
        out << text;
        // Closing before the check flushes the buffer, so a write that fails only at that point is
        // noticed as well.
        out.close();
        if (!out) return base::err(std::string("cannot append to ") + hourly_file.string());
    }
    // The row is already on disk here, so failing to get the size just skips compaction and is no
    // error.
    if (fs::file_size(hourly_file, ec) <= hourly_compact_bytes || ec) return {};
    auto whole_file = platform::fs_util::read_optional(hourly_file);
    if (!whole_file) return base::err(whole_file.error().to_string());
    std::string compact = std::string(hourly_header) + '\n';
    // Rewriting from the parsed rows merges each hour into one line: three exchanges within an
    // hour become a single row with requests 3. Comment lines and malformed lines are dropped on
    // the way.
    for (const HourlyRow& r : parse_hourly(whole_file->value_or(""))) compact += row_text(r);
    if (auto written = platform::fs_util::write_atomically(hourly_file, compact); !written) {
        return base::err(written.error().to_string());
    }
    return {};
}

}  // namespace stats

}  // namespace usage

}  // namespace veltrana::predict
