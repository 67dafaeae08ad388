/*
 * Keeps a list of keys with a use count and a last-use time, stored as one TAB-separated row each
 * in a file that another program may also write. load fills the list, and record_use passes the
 * present second to touch, which updates the list, takes the lock, merges what the file has gained
 * and rewrites it whole. entries_ is the list now, synced_ the list as last exchanged with the
 * file, and stamp_ the file's fingerprint at that time. The merge measures the file against
 * synced_, so synced_ and stamp_ must be renewed together. Without a path the list lives in memory
 * only.
 */
#include "veltrana-learning/panel_usage.hpp"

#include "veltrana-learning/record_file.hpp"
#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

namespace veltrana::learning::panel_usage {

namespace log = base::log;
using base::numbers::PlusSign;

// A row that doesn't fit is dropped alone and the rest is still read. "abc", 3, 1700 and a fourth
// field give key abc, count 3 and time 1700, as whatever follows a third TAB is ignored.
std::vector<PanelUsageEntry> parse(std::string_view text) {
    std::vector<PanelUsageEntry> entries;
    base::text::for_each_line(text, [&](std::size_t, std::string_view line) {
        const std::size_t tab1 = line.find('\t');
        if (tab1 == std::string_view::npos || tab1 == 0) return;
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) return;
        const std::size_t tab3 = line.find('\t', tab2 + 1);
        const std::string_view count_field = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string_view last_field =
            line.substr(tab2 + 1, tab3 == std::string_view::npos ? std::string_view::npos : tab3 - tab2 - 1);
        auto count = base::numbers::parse_int<std::uint32_t>(count_field, PlusSign::Allowed);
        auto last_used = base::numbers::parse_int<std::int64_t>(last_field, PlusSign::Allowed);
        if (!count || !last_used) return;
        // The struct takes the time before the count, the reverse of the order in the row.
        entries.push_back({std::string(line.substr(0, tab1)), *last_used, *count});
    });
    return entries;
}

// Keys are written without escaping. parse can read them back because touch lets in no key that
// holds a TAB or a line break.
std::string to_text(const std::vector<PanelUsageEntry>& entries) {
    std::string text;
    for (const PanelUsageEntry& e : entries) {
        text += e.key;
        text += '\t';
        text += std::to_string(e.count);
        text += '\t';
        text += std::to_string(e.last_used);
        text += '\n';
    }
    return text;
}

bool is_countable(std::string_view text) {
    // A CR is refused with the TAB and LF: at the end of a key it would sit
    // before the row's TAB, but readers that take CR for a line end would
    // still split the row there.
    return !text.empty() && text.find_first_of("\t\r\n") == std::string_view::npos && base::text::is_valid_utf8(text);
}

namespace {

// Most used first, then most recently used; stable, so that ties keep their
// order.
void keep_most_used(std::vector<PanelUsageEntry>& entries) {
    // A list within the cap keeps its order; rows are sorted only when some have to go.
    if (entries.size() <= max_entries) return;
    std::stable_sort(entries.begin(), entries.end(), [](const PanelUsageEntry& a, const PanelUsageEntry& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.last_used > b.last_used;
    });
    entries.resize(max_entries);
}

}  // namespace

// Reports no error to the caller. A failed read gives a table without a path, so touch will not
// write over a file that could not be read. A read that succeeds without text keeps the path and
// starts empty, so later uses are written there.
PanelUsage PanelUsage::load(const std::filesystem::path& records_dir) {
    std::filesystem::path path = records_dir / file_name;
    auto text = platform::fs_util::read_bounded(path, record_file::panel_usage_max_bytes);
    if (!text) {
        VLOG_WARN("veltrana_learning::panel_usage", "面板使用记录读不了，本次只在内存里记",
                  log::field("path", path.string()), log::field("error", text.error().to_string()));
        return PanelUsage{};
    }
    if (!*text) return PanelUsage{std::move(path), {}};
    // The file only ever holds max_entries rows, but one edited by hand may
    // hold any number; the engine is promised no more than that many.
    auto entries = parse(**text);
    keep_most_used(entries);
    return PanelUsage{std::move(path), std::move(entries)};
}

void PanelUsage::record_use(std::string_view text) {
    const auto since_epoch = base::clock::wall_now().time_since_epoch();
    // Floor gives whole seconds, the unit in which last_used is kept and compared.
    const std::int64_t now = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
    // A failed write is logged and goes no further; the change already made in memory is not
    // undone.
    auto written = touch(text, now);
    if (!written) {
        VLOG_WARN("veltrana_learning::panel_usage", "面板使用记录写不进去",
                  log::field("error", written.error().to_string()));
    }
}

PanelUsage::PanelUsage(std::optional<std::filesystem::path> path, std::vector<PanelUsageEntry> entries)
    : entries_(std::move(entries)), path_(std::move(path)) {
    if (path_) stamp_ = record_file::fingerprint_of(*path_);
    // The loaded rows are the base of the first merge. Uses counted later appear in entries_ only,
    // so they are not mistaken for changes in the file.
    synced_ = entries_;
}

// Adds to our counts what the file gained since the last sync. With 5 at the sync, 7 in the file
// and 6 here, the delta is 2 and the result 8. Needs path_ to be set, and has to run before the
// file is rewritten, or the other program's uses would be overwritten.
PanelUsage::WriteResult PanelUsage::merge_from_file() {
    // An equal fingerprint is taken to mean that nobody else wrote, which spares the read. Two
    // absent fingerprints are equal as well.
    if (record_file::fingerprint_of(*path_) == stamp_) return {};
    auto text = record_file::read(*path_, record_file::panel_usage_max_bytes);
    if (!text) return base::err(std::move(text).error());
    // No text counts as an empty table, so each synced count is then taken off ours and just the
    // uses added since remain.
    const std::vector<PanelUsageEntry> theirs = *text ? parse(**text) : std::vector<PanelUsageEntry>{};
    const auto find = [](auto& list, std::string_view key) {
        return std::find_if(list.begin(), list.end(), [&](const PanelUsageEntry& e) { return e.key == key; });
    };
    const auto count_in = [&](const std::vector<PanelUsageEntry>& from, std::string_view key) -> std::int64_t {
        const auto it = find(from, key);
        return it == from.end() ? 0 : it->count;
    };
    const auto apply = [&](std::string_view key, std::int64_t delta, std::int64_t last_used) {
        auto it = find(entries_, key);
        const std::int64_t held = it == entries_.end() ? 0 : it->count;
        // The sum is made in 64 bits, so that one below zero stops at 0 and one past the 32-bit
        // range stops at its top instead of wrapping.
        const auto v = std::clamp<std::int64_t>(held + delta, 0, std::numeric_limits<std::uint32_t>::max());
        if (v == 0) {
            if (it != entries_.end()) entries_.erase(it);
            return;
        }
        if (it == entries_.end()) it = entries_.insert(entries_.end(), PanelUsageEntry{std::string(key), last_used, 0});
        it->count = static_cast<std::uint32_t>(v);
        // The later time wins, so an older row in the file cannot make an entry look less recently
        // used.
        it->last_used = std::max(it->last_used, last_used);
    };
    for (auto e = theirs.begin(); e != theirs.end(); ++e) {
        // A key listed twice counts by its first row, as the list is read.
        if (find(theirs, e->key) != e) continue;
        // An unchanged row gives a delta of 0. If its key was trimmed from our list, the sum is 0
        // too and the key stays out.
        apply(e->key, e->count - count_in(synced_, e->key), e->last_used);
    }
    // Keys gone from the file lose their whole base count. With 4 at the sync and 6 here, the 2
    // uses counted since are kept.
    for (const PanelUsageEntry& b : synced_) {
        if (find(theirs, b.key) == theirs.end()) apply(b.key, -static_cast<std::int64_t>(b.count), b.last_used);
    }
    keep_most_used(entries_);
    return {};
}

// Text refused by is_countable changes nothing and still returns success. Otherwise the use is
// counted in memory before the file is tried, so a table without a path, or one whose lock is
// busy, counts it too.
PanelUsage::WriteResult PanelUsage::touch(std::string_view text, std::int64_t now) {
    if (!is_countable(text)) return {};
    auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const PanelUsageEntry& e) { return e.key == text; });
    if (found != entries_.end()) {
        // Stops at the top of the range; one more would wrap to 0 and put the most used entry
        // last.
        if (found->count < std::numeric_limits<std::uint32_t>::max()) ++found->count;
        found->last_used = now;
    } else {
        entries_.push_back({std::string(text), now, 1});
    }
    keep_most_used(entries_);
    if (!path_) return {};
    // Held until the function returns, so that another program using the same lock cannot write
    // between our read of the file and its replacement.
    const auto lock = record_file::lock_records(path_->parent_path(), "面板使用记录文件锁拿不到，这次先不写");
    // Written with the next commit.
    if (lock.busy) return {};
    if (auto merged = merge_from_file(); !merged) return merged;
    auto written = platform::fs_util::write_atomically(*path_, to_text(entries_));
    if (!written) return base::err(LearningFileError(std::move(written).error()));
    // The file now holds exactly entries_. With the old stamp, the next touch would take our own
    // write for another program's.
    stamp_ = record_file::fingerprint_of(*path_);
    synced_ = entries_;
    return {};
}

std::vector<core::engine::PanelUsageEntry> PanelUsageRecorder::most_used() const {
    std::vector<core::engine::PanelUsageEntry> out;
    out.reserve(usage_.entries().size());
    for (const PanelUsageEntry& e : usage_.entries()) out.push_back({e.key, e.count, e.last_used});
    return out;
}

}  // namespace veltrana::learning::panel_usage
