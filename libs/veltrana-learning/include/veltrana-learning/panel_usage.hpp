#pragma once
// Which texts the user commits straight from the panels (emoji, symbols), how
// often and when last, for the emoji and symbol query's "frequently used"
// lists. Kept in memory and written whole to "panel-usage.tsv" in the
// records folder after every counted commit.
//
// The file has no header: key TAB count TAB last-used seconds LF per entry,
// in the order of the list. Its reader takes the key exactly as it stands
// (no trimming, no comment lines), so only a TAB, CR or LF, or bytes that
// are not UTF-8, could break a row; such texts are never counted. Panel
// texts such as "#" or a full-width space are kept as they are.
//
// Owned by the engine on its worker thread; nothing is locked.

#include "veltrana-learning/frequency_learner/learning_file_error.hpp"
#include "veltrana-learning/record_file.hpp"

#include "veltrana-core/engine/collaborators.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::learning::panel_usage {

inline constexpr std::string_view file_name = "panel-usage.tsv";
// The list is cut back to this many entries when a touch makes it longer.
inline constexpr std::size_t max_entries = 300;

struct PanelUsageEntry {
    // Never empty; no TAB, CR or LF.
    std::string key;
    // Seconds since 1970-01-01 00:00:00 UTC of the last commit.
    std::int64_t last_used = 0;
    // Stops at 4294967295.
    std::uint32_t count = 0;

    friend bool operator==(const PanelUsageEntry&, const PanelUsageEntry&) = default;
};

// The rows of the file in file order; lines that do not read (too few
// fields, an empty key, a bad number) are skipped without a message, and a
// key listed twice stays twice.
std::vector<PanelUsageEntry> parse(std::string_view text);
// The file text of the entries.
std::string to_text(const std::vector<PanelUsageEntry>& entries);
// Whether a committed text is counted: not empty, UTF-8, no TAB, CR or LF.
bool is_countable(std::string_view text);

class PanelUsage {
public:
    using WriteResult = base::Result<void, LearningFileError>;

    // Memory only: nothing is ever written.
    PanelUsage() = default;
    // The entries as the file at `path` holds them now.
    PanelUsage(std::optional<std::filesystem::path> path, std::vector<PanelUsageEntry> entries);

    // From "panel-usage.tsv" in the records folder. A missing file gives no
    // entries; a file that cannot be read gives no entries and no path, so
    // this run never overwrites it (warned). A file of more than max_entries
    // rows is cut as a touch cuts the list.
    static PanelUsage load(const std::filesystem::path& records_dir);

    const std::vector<PanelUsageEntry>& entries() const { return entries_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }

    // Counts one commit of the text at the foundation clock's current second
    // and writes the file; a failed write is warned and kept in memory for
    // the next write.
    void record_use(std::string_view text);
    // Counts one commit of the text at `now` (seconds since 1970) and writes
    // the file. A text that is not countable changes nothing and succeeds.
    // Past max_entries the list is sorted by count, then last use, both
    // latest first, and cut to max_entries. The write takes the lock of the
    // user's records; when another engine replaced the file since this one
    // last read or wrote it, the counts it added are added here first, so
    // that neither engine's are lost. A file that can no longer be read is
    // not replaced.
    WriteResult touch(std::string_view text, std::int64_t now);

private:
    // Adds what another engine saved since the last read or write.
    WriteResult merge_from_file();

    std::vector<PanelUsageEntry> entries_;
    std::optional<std::filesystem::path> path_;
    // The file as this list last read or wrote it.
    std::optional<record_file::Fingerprint> stamp_;
    std::vector<PanelUsageEntry> synced_;
};

// The engine's panel usage interface on top of a PanelUsage.
class PanelUsageRecorder final : public core::engine::PanelUsage {
public:
    explicit PanelUsageRecorder(panel_usage::PanelUsage usage) : usage_(std::move(usage)) {}

    std::vector<core::engine::PanelUsageEntry> most_used() const override;
    void record(std::string_view text) override { usage_.record_use(text); }

    const panel_usage::PanelUsage& usage() const { return usage_; }

private:
    panel_usage::PanelUsage usage_;
};

}  // namespace veltrana::learning::panel_usage
