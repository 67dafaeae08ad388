#pragma once
// What the LAN sync sees of the clipboard history: the marks of recent items,
// one item by its sync id, and the application of an item or a deletion
// received from a peer. The history store implements it; the sync service
// holds it as this interface and reports a failure's text as its storage
// error.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-clipboard/error.hpp"

namespace veltrana::clipboard {

// The synchronisation mark of one item.
struct Stamp {
    std::string id;  // the sync id
    std::int64_t at = 0;
    bool deleted = false;
    bool forgotten = false;

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

enum class SyncKind : std::uint8_t { Text, Image };

// One item as the sync exchanges it. A tombstone (deleted) carries no text
// and no payload.
struct SyncRecord {
    std::string id;
    std::int64_t at = 0;
    bool deleted = false;
    bool forgotten = false;
    SyncKind kind = SyncKind::Text;
    std::string text;
    std::string payload;    // the image file for an image; empty for text
    std::string extension;  // the image file's extension; empty for text

    // A live text record whose id is the text digest of the text.
    static SyncRecord text_record(std::string text, std::int64_t at);
    // A live image record whose id is the image digest of the payload.
    static SyncRecord image_record(std::string payload, std::string extension, std::int64_t at);

    friend bool operator==(const SyncRecord&, const SyncRecord&) = default;
};

class HistoryAccess {
public:
    virtual ~HistoryAccess() = default;
    // Newest first, one per sync id, from the newest 5,000 rows with a sync id.
    virtual base::Result<std::vector<Stamp>, ClipboardError> stamps() = 0;
    virtual base::Result<std::optional<SyncRecord>, ClipboardError> record_by_sync_id(const std::string& sync_id) = 0;
    virtual base::Result<void, ClipboardError> apply_remote(SyncRecord record) = 0;
};

}  // namespace veltrana::clipboard
