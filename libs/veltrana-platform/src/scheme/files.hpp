#pragma once
// Folder and file reading shared by the catalogues. Everything here treats
// the folders as untrusted: an unreadable folder or entry contributes
// nothing, names that are not UTF-8 are refused, and text files are read
// strictly (invalid UTF-8 is a failure, not a repair) and only up to a bound.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/io_error.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"

namespace veltrana::platform::scheme::files {

namespace fs = std::filesystem;

inline constexpr std::uintmax_t scheme_file_limit = std::uintmax_t{4} << 20;  // scheme.toml
inline constexpr std::uintmax_t table_file_limit = std::uintmax_t{512} << 20;  // text tables and dictionaries

// The whole file as UTF-8 text, read with the shared bounded reader (regular
// files only, at most `limit` bytes) and, for a file of the installation,
// checked against the data build's manifest. Not-found keeps its kind so
// that callers can tell a missing file from a broken one.
base::Result<std::string, IoError> read_utf8(const fs::path& path, std::uintmax_t limit);

// The entries of a folder; empty when it cannot be listed, and entries that
// cannot be read are left out.
std::vector<fs::directory_entry> entries(const fs::path& folder);

// Kind tests that follow links and read any failure as "no". A file is a
// regular file: a FIFO, a socket or a device never is.
bool is_folder(const fs::path& path);
bool is_file(const fs::path& path);
// is_file for an entry a scan found: anything there that is neither a
// regular file nor a folder is logged as skipped.
bool is_usable_file(const fs::path& path);

// A path's final name component, or its stem / extension, when valid UTF-8.
std::optional<std::string> utf8_name(const fs::path& path);
std::optional<std::string> utf8_stem(const fs::path& path);

// The extension without its dot, as bytes ("" when there is none).
std::string extension_of(const fs::path& path);

// Entries usable by a catalogue, sorted by id in ascending byte order.
template <class Entry, class Read>
std::vector<Entry> list_by_id(const fs::path& folder, Read read) {
    std::vector<Entry> out;
    for (const auto& entry : entries(folder)) {
        if (auto e = read(entry)) out.push_back(std::move(*e));
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return out;
}

// Merges a user listing into a built-in one: an entry with the id of a listed
// one takes its place, any other is appended.
template <class Entry>
void merge_by_id(std::vector<Entry>& list, std::vector<Entry> user) {
    for (auto& entry : user) {
        auto same = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == entry.id; });
        if (same != list.end()) {
            *same = std::move(entry);
        } else {
            list.push_back(std::move(entry));
        }
    }
}

// A scheme catalogue: the built-in scheme folder's entries by id, then the
// user's (roaming/custom/schemes) merged in. `read` takes an entry of a
// folder and whether the folder is the built-in one.
template <class Entry, class Read>
std::vector<Entry> scheme_catalogue(const std::optional<fs::path>& custom, const std::optional<fs::path>& builtin,
                                    Read read) {
    std::vector<Entry> list;
    if (builtin) list = list_by_id<Entry>(*builtin, [&](const fs::directory_entry& e) { return read(e, true); });
    if (custom) {
        merge_by_id(list, list_by_id<Entry>(*custom / "schemes", [&](const fs::directory_entry& e) {
            return read(e, false);
        }));
    }
    return list;
}

// The first entry with exactly this id.
template <class Entry>
std::optional<Entry> first_with_id(std::vector<Entry> list, std::string_view id) {
    for (auto& entry : list) {
        if (entry.id == id) return std::move(entry);
    }
    return std::nullopt;
}

// A table file is a container when it starts with the magic, whatever its
// extension, and UTF-8 text otherwise. A file of the installation is first
// checked against the data build's manifest.
template <class T, class OpenContainer, class ParseText>
Opened<T> open_container_or_text(const fs::path& path, OpenContainer open_container, ParseText parse_text) {
    const auto kinds = dictionary_kinds();
    if (kinds->is_container_file(path)) {
        if (auto same = data_manifest::verify_file(path); !same) return base::err(same.error());
        return open_container(*kinds, path);
    }
    auto text = read_utf8(path, table_file_limit);
    if (!text) return base::err(text.error().to_string());
    return parse_text(*kinds, *text);
}

}  // namespace veltrana::platform::scheme::files
