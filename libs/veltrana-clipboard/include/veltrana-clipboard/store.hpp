#pragma once
// The clipboard history: one SQLite database file ("history.db") that keeps
// every recorded item, live or as a tombstone. Removed items keep their row
// with content and formats erased, so that deletions reach paired devices.
//
// Every time is Unix milliseconds given by the caller; the store reads the
// clock only to bound times that peers send. A Store is one connection, used
// by one thread at a time; the application and the sync service each hold
// their own on the same file, and SQLite's locks order them (each waits up to
// five seconds for the other).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-clipboard/content.hpp"
#include "veltrana-clipboard/error.hpp"
#include "veltrana-clipboard/history_access.hpp"

namespace veltrana::clipboard::store {

class Connection;

// One row of the history as the application shows it.
struct StoredItem {
    std::string id;
    ClipKind kind = ClipKind::Text;
    std::string text;
    std::string source;
    std::int64_t updated_at = 0;

    friend bool operator==(const StoredItem&, const StoredItem&) = default;
};

enum class KindFilter : std::uint8_t { All = 0, Text = 1, Code = 2, Image = 3, Files = 4 };

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t bytes = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// What the application makes of a received image file: the PNG to keep and
// its thumbnail; none when the bytes are no image it can read.
struct PreparedImage {
    std::string png;
    std::string thumbnail;
};
using ImageDecoder = std::function<std::optional<PreparedImage>(std::string_view bytes)>;

inline constexpr std::int64_t schema_version = 3;
inline constexpr std::uint64_t default_size_budget = std::uint64_t{512} << 20;
// Texts longer than this (in characters) are not recorded; edits are cut to it.
inline constexpr std::size_t max_text_chars = 1'000'000;
// Sync marks: the stamp list and the tombstones kept are both this many.
inline constexpr std::int64_t max_stamps = 5000;
inline constexpr std::int64_t kept_tombstones = 5000;
// How far into the future a peer's time may lie; later times are taken as
// now plus this, so that no peer can stamp an item beyond every deletion.
inline constexpr std::int64_t peer_clock_skew_ms = 10 * 60 * 1000;

class Store final : public HistoryAccess {
public:
    // Opens or creates the database: creates its folder, upgrades a file of
    // the previous version in place (keeping every item), and re-creates one
    // of an unknown older version only after copying it aside
    // ("<file>.v<version>.bak"). A file of a newer version, or one that is
    // no database, is refused and left as it is.
    static base::Result<Store, ClipboardError> open(const std::filesystem::path& path, std::uint64_t history_limit);
    // The sync service's connection: open() with the decoder of received images.
    static base::Result<Store, ClipboardError> open_for_sync(const std::filesystem::path& path,
                                                            std::uint64_t history_limit, ImageDecoder decoder);

    Store(Store&&) noexcept;
    Store& operator=(Store&&) noexcept;
    ~Store() override;

    const std::string& device_id() const { return device_id_; }
    std::uint64_t history_limit() const { return history_limit_; }
    std::uint64_t size_budget() const { return size_budget_; }
    // For tests and tools that cannot fill half a gigabyte.
    void set_size_budget(std::uint64_t bytes) { size_budget_ = bytes; }

    // Records a content: blank text without formats and texts over
    // max_text_chars are ignored; an equal live item only moves to the top;
    // then the history limit and the size budget expire the oldest items.
    base::Result<void, ClipboardError> record(const ClipContent& content, std::int64_t now);
    // Live items whose text contains the query literally (ASCII letters in
    // any case), newest first; a negative limit gives all.
    base::Result<std::vector<StoredItem>, ClipboardError> search(std::string_view query, KindFilter filter,
                                                                std::int64_t limit);
    base::Result<std::optional<StoredItem>, ClipboardError> item_by_sync_id(std::string_view sync_id);
    base::Result<void, ClipboardError> touch(std::string_view id, std::int64_t now);
    base::Result<std::vector<ClipFormat>, ClipboardError> formats(std::string_view id);
    base::Result<std::optional<std::string>, ClipboardError> format_data(std::string_view id, std::string_view name);
    base::Result<std::optional<ImageSize>, ClipboardError> image_size(std::string_view id);
    // Replaces a live item's text (cut to max_text_chars); a synchronised
    // item leaves a tombstone of its old version for the peers. An item that
    // is no longer live is left alone.
    base::Result<void, ClipboardError> save_item(std::string_view id, std::string_view text, std::int64_t now);
    base::Result<void, ClipboardError> remove(std::string_view id, std::int64_t now);
    base::Result<void, ClipboardError> enforce_limit(std::uint64_t limit, std::int64_t now);
    base::Result<void, ClipboardError> forget_all(std::int64_t now);

    // HistoryAccess.
    base::Result<std::vector<Stamp>, ClipboardError> stamps() override;
    base::Result<std::optional<SyncRecord>, ClipboardError> record_by_sync_id(const std::string& sync_id) override;
    base::Result<void, ClipboardError> apply_remote(SyncRecord record) override;

private:
    Store(std::unique_ptr<Connection> connection, std::string device_id, std::uint64_t history_limit);

    base::Result<void, ClipboardError> record_in_transaction(const ClipContent& content, std::int64_t now);
    base::Result<void, ClipboardError> expire(std::int64_t now);
    base::Result<void, ClipboardError> apply_tombstone(const SyncRecord& record, std::int64_t at);
    base::Result<void, ClipboardError> apply_live(SyncRecord record, std::int64_t at);
    base::Result<void, ClipboardError> rekey(const std::string& local_id, const std::string& received_id,
                                             const std::string& original, const std::string& extension);

    std::string device_id_;
    std::unique_ptr<Connection> connection_;
    std::uint64_t history_limit_ = 1;
    std::uint64_t size_budget_ = default_size_budget;
    ImageDecoder decoder_;
};

}  // namespace veltrana::clipboard::store
