#pragma once
// Pieces of the store that the history operations and the sync side share.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.hpp"
#include "veltrana-clipboard/store.hpp"

namespace veltrana::clipboard::store {

// Content that recording passes over: blank text without formats, and texts
// longer than max_text_chars.
bool ignored_content(const ClipContent& content);
// Columns id, kind, text, source, updated_at of the current row.
StoredItem read_item(const Statement& stmt);
base::Result<std::vector<ClipFormat>, ClipboardError> read_formats(Connection& db, std::string_view id);
base::Result<std::optional<std::string>, ClipboardError> read_format(Connection& db, std::string_view id,
                                                                    std::string_view name);
// Empties the write-ahead log after content was removed; best effort.
void clear_log(Connection& db);

}  // namespace veltrana::clipboard::store
