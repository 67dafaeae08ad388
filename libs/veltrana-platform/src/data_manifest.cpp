/*
 * Checks installed data files against a manifest of path, size and checksum. compute and format
 * produce such a manifest, and parse reads it back. The verify functions look a file up through
 * entry_of, which asks current for the cached manifest of the resource folder, and then compare
 * size and digest. A file the manifest does not list passes verify_file and verify_bytes. The
 * cache is shared by all callers under one mutex and is replaced when the folder or the manifest's
 * stamp changes.
 */
#include "veltrana-platform/data_manifest.hpp"

#include "veltrana-platform/resources.hpp"

#include "veltrana-base/file/digest.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/lines.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>

#include <fmt/format.h>

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_platform::data_manifest"

namespace veltrana::platform::data_manifest {

namespace fs = std::filesystem;
namespace log = base::log;
using base::err;

namespace {

// No data file of ours comes near this; the data build refuses larger ones.
constexpr std::uint64_t max_data_file_bytes = std::uint64_t{4} << 30;

// Both lines start with `#`, which parse skips, so a formatted manifest reads back without its
// heading.
constexpr std::string_view header =
    "# The installation's data files as the data build made them: path (relative to the\n"
    "# installation), size in bytes, XXH64 checksum. The engine refuses a file that differs.\n";

template <class T>
bool parse_number(std::string_view text, T& out, int base) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    // The number must fill the whole text: "12x" stops at the x and is refused, as is a value too
    // large for the type.
    return ec == std::errc() && end == text.data() + text.size();
}

// The manifest path of a file: relative to the resource folder, with "/";
// none for a file outside it.
std::optional<std::string> listed_path(const fs::path& root, const fs::path& file) {
    // Works on the path text alone, without touching the disk, so symbolic links are not resolved.
    const fs::path relative = file.lexically_normal().lexically_relative(root.lexically_normal());
    // With root /opt/v, /opt/v/data/a.bin gives "data/a.bin", while /opt/w/a.bin gives
    // "../w/a.bin" and is refused. An empty result means no relative path exists, as between an
    // absolute and a relative path.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return relative.generic_string();
}

// Which manifest file was read: a new data build replaces it, and the
// files it lists are then judged by the new one.
struct ManifestStamp {
    bool present = false;
    std::uint64_t device = 0, file = 0, size = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const ManifestStamp&, const ManifestStamp&) = default;
};

ManifestStamp stamp_of(const fs::path& path) {
    struct stat st {};
    // A failed stat gives the default stamp. Two such stamps are equal, so a missing manifest is
    // cached too and its warning is not repeated on each lookup.
    if (::stat(path.c_str(), &st) != 0) return {};
    return ManifestStamp{true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                         static_cast<std::uint64_t>(st.st_size),
                         static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

struct Loaded {
    fs::path root;
    ManifestStamp stamp;
    std::unordered_map<std::string, Entry> entries;
};

// Guards the pointer `loaded`. The table behind it is const once published, so callers read it
// without the lock, and their shared_ptr keeps it alive if another thread replaces it.
std::mutex loaded_mutex;
std::shared_ptr<const Loaded> loaded;

// The manifest of a resource folder, read again only when the folder or
// the manifest file changed; empty (logged once) when there is none or it
// cannot be used.
std::shared_ptr<const Loaded> current(const fs::path& root) {
    const fs::path path = root / fs::path(manifest_path);
    // Taken before the file is read: if the manifest is replaced in between, the cache holds the
    // older stamp and the next call reads again.
    const ManifestStamp stamp = stamp_of(path);
    std::lock_guard lock(loaded_mutex);
    if (loaded && loaded->root == root && loaded->stamp == stamp) return loaded;
    auto fresh = std::make_shared<Loaded>();
    fresh->root = root;
    fresh->stamp = stamp;
    auto text = base::file::read_regular(path, max_manifest_bytes);
    if (!text && text.error().is_not_found()) {
        VLOG_WARN(LOG_TARGET, "安装数据没有校验清单，数据文件只查格式", log::field("path", path.string()));
    } else if (!text) {
        VLOG_WARN(LOG_TARGET, "校验清单读不了，数据文件只查格式", log::field("path", path.string()),
                  log::field("error", text.error().describe()));
    } else if (auto entries = parse(*text); !entries) {
        VLOG_WARN(LOG_TARGET, "校验清单读不了，数据文件只查格式", log::field("path", path.string()),
                  log::field("error", entries.error()));
    } else {
        for (Entry& e : *entries) {
            // The key is copied out before the entry is moved, since the move takes e.path with
            // it. If a path is listed twice, the later line wins.
            std::string key = e.path;
            fresh->entries.insert_or_assign(std::move(key), std::move(e));
        }
    }
    // Stored even when reading or parsing failed, with no entries, so the failure is not retried
    // until the stamp or folder changes.
    loaded = std::move(fresh);
    return loaded;
}

// The manifest's entry for a file, when it lists it. Files outside the
// resource folder are none of its business: its manifest is not even read.
std::optional<Entry> entry_of(const fs::path& file) {
    const std::optional<fs::path> root = resources::resource_folder();
    if (!root) return std::nullopt;
    const auto path = listed_path(*root, file);
    if (!path) return std::nullopt;
    const auto manifest = current(*root);
    const auto found = manifest->entries.find(*path);
    if (found == manifest->entries.end()) return std::nullopt;
    return found->second;
}

base::Result<void, std::string> compare(const Entry& want, base::file::FileDigest got) {
    // Size is compared first, as it gives the more telling message.
    if (got.size != want.size) {
        return err(fmt::format("size {} differs from the data build's {}", got.size, want.size));
    }
    if (got.digest != want.digest) return err(std::string("checksum differs from the data build's"));
    return {};
}

}  // namespace

std::string format(std::span<const Entry> entries) { return format(entries, header); }

// The digest is padded to sixteen digits, so 255 becomes 00000000000000ff, the width parse insists
// on. Fields are not escaped, so a path must hold no tab or line break.
std::string format(std::span<const Entry> entries, std::string_view heading) {
    std::string text(heading);
    for (const Entry& e : entries) text += fmt::format("{}\t{}\t{:016x}\n", e.path, e.size, e.digest);
    return text;
}

// The first bad line stops the walk and discards the entries already read, so callers get a whole
// manifest or an error naming the line.
base::Result<std::vector<Entry>, std::string> parse(std::string_view text) {
    std::vector<Entry> out;
    std::optional<std::string> failure;
    base::text::for_each_line(text, [&](std::size_t number, std::string_view line) {
        // Accepts files with Windows line endings; a leftover carriage return would make the
        // checksum seventeen characters long.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') return true;
        auto bad = [&](std::string_view what) {
            failure = fmt::format("manifest line {}: {}", number, what);
            return false;
        };
        const std::size_t first = line.find('\t');
        // Without a first tab, `second` is also npos, so the test below covers both missing tabs
        // as well as a surplus one.
        const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        if (second == std::string_view::npos || line.find('\t', second + 1) != std::string_view::npos) {
            return bad("not three fields");
        }
        Entry e;
        e.path = std::string(line.substr(0, first));
        if (e.path.empty()) return bad("empty path");
        if (!parse_number(line.substr(first + 1, second - first - 1), e.size, 10)) return bad("size is not a number");
        const std::string_view digest = line.substr(second + 1);
        if (digest.size() != 16 || !parse_number(digest, e.digest, 16)) return bad("checksum is not 16 hex digits");
        out.push_back(std::move(e));
        return true;
    });
    if (failure) return err(std::move(*failure));
    return out;
}

// Entries come out in the order of `files`, and the first file that lies outside the root or
// cannot be read ends the run with an error.
base::Result<std::vector<Entry>, std::string> compute(const fs::path& root, std::span<const fs::path> files) {
    std::vector<Entry> out;
    out.reserve(files.size());
    for (const fs::path& file : files) {
        auto path = listed_path(root, file);
        if (!path) return err(fmt::format("{} lies outside {}", file.string(), root.string()));
        auto digest = base::file::digest_regular(file, max_data_file_bytes);
        if (!digest) return err(digest.error().describe());
        out.push_back(Entry{std::move(*path), digest->size, digest->digest});
    }
    return out;
}

namespace {

base::Result<void, std::string> verify_against(const fs::path& path, const Entry& want) {
    // The listed size serves as the read limit, so a larger file is reported as too large and
    // never reaches compare; a shorter one is caught there.
    auto got = base::file::digest_regular(path, want.size);
    if (!got && got.error().kind == base::file::ReadError::Kind::TooLarge) {
        return err(fmt::format("larger than the data build's {} bytes", want.size));
    }
    if (!got && got.error().is_not_found()) return err(std::string("missing"));
    if (!got) return err(got.error().describe());
    return compare(want, *got);
}

}  // namespace

base::Result<void, std::string> verify_file(const fs::path& path) {
    const auto want = entry_of(path);
    if (!want) return {};
    return verify_against(path, *want);
}

bool lists(const fs::path& path) { return entry_of(path).has_value(); }

std::optional<Entry> listed_entry(const fs::path& path) { return entry_of(path); }

// For content already in memory: the path only selects the entry, and the file itself is not read
// again.
base::Result<void, std::string> verify_bytes(const fs::path& path, std::string_view bytes) {
    const auto want = entry_of(path);
    if (!want) return {};
    return compare(*want, base::file::FileDigest{bytes.size(), base::file::digest_of(bytes)});
}

std::vector<std::string> verify_all() {
    const std::optional<fs::path> root = resources::resource_folder();
    if (!root) return {};
    const auto manifest = current(*root);
    // The map has no useful order, so pointers to its entries are sorted by path to give a stable
    // report. They stay valid because `manifest` holds the table for the whole run.
    std::vector<const Entry*> entries;
    for (const auto& [path, entry] : manifest->entries) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->path < b->path; });
    std::vector<std::string> problems;
    for (const Entry* entry : entries) {
        // A failure is noted and the loop goes on, so one call reports each differing or missing
        // file. An empty result can also mean there was no resource folder or no usable manifest.
        if (auto same = verify_against(manifest->root / fs::path(entry->path), *entry); !same) {
            problems.push_back(entry->path + ": " + same.error());
        }
    }
    return problems;
}

}  // namespace veltrana::platform::data_manifest
