/*
 * Opens one dictionary, code table or auxiliary table and sums it up as an entry with name,
 * license and row count, and lists the candidate files of a folder. The kind picks the opener in
 * open_dictionary. A file that cannot be opened or parsed still gives an entry, marked broken and
 * carrying its id, so callers get a result for every file they ask about.
 */
#include "veltrana-platform/library_entry.hpp"

#include <algorithm>
#include <system_error>

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"

#define LOG_TARGET "veltrana_platform::library"

namespace veltrana::platform::library {

namespace log = base::log;

namespace {

// A code-table source is text the library parses only to count its rows.
constexpr std::size_t max_code_table_bytes = std::size_t{256} << 20;

std::string display(const std::filesystem::path& path) { return path.string(); }

LibraryEntry broken_entry(std::string_view id, std::string name) {
    LibraryEntry e;
    e.id = std::string(id);
    e.name = std::move(name);
    e.broken = true;
    return e;
}

}  // namespace

LibraryEntry open_code_table(std::string_view id, const std::filesystem::path& path, std::string_view label) {
    // Built before the file is opened, so a broken table shows the same name as a working one. An
    // id "abc" with the label "x" gives "abc（x）".
    const std::string name = std::string(id) + "（" + std::string(label) + "）";
    auto kinds = scheme::dictionary_kinds();
    std::string text;
    std::optional<std::string> failure;
    if (kinds->is_container_file(path)) {
        auto container = kinds->open_container(path, scheme::code_table_kind);
        if (!container) {
            failure = container.error();
        } else if (auto section = (*container)->text_section("TEXT"); !section) {
            failure = section.error();
        } else {
            // Copied out because the container is destroyed at the end of this block, while the
            // text is parsed after it.
            text = std::string(*section);
        }
    } else if (auto read = base::file::read_regular(path, max_code_table_bytes); !read) {
        failure = read.error().describe();
    } else {
        text = std::move(*read);
    }
    std::uint64_t rows = 0;
    // Parsing is skipped after a failed read; otherwise the empty text would be parsed and could
    // hide the first error.
    if (!failure) {
        auto parsed = kinds->parse_code_table(text);
        if (parsed) {
            rows = (*parsed)->entry_count();
        } else {
            failure = parsed.error();
        }
    }
    if (failure) {
        VLOG_WARN(LOG_TARGET, "形码词库打不开", log::field("path", display(path)), log::field("error", *failure));
        return broken_entry(id, name);
    }
    LibraryEntry e;
    e.id = std::string(id);
    e.name = name;
    e.entries = rows;
    return e;
}

LibraryEntry open_aux_file(std::string_view id, const std::filesystem::path& path) {
    auto kinds = scheme::dictionary_kinds();
    auto container = kinds->open_container(path, scheme::aux_code_table_kind);
    // A container error is carried over into table, so the single check below covers both steps,
    // and a valid table implies that container can be dereferenced for its metadata.
    auto table = container ? kinds->open_aux_table(path) : scheme::Opened<scheme::AuxCodeTable>(base::err(container.error()));
    if (!table) {
        VLOG_WARN(LOG_TARGET, "码表打不开", log::field("path", display(path)), log::field("error", table.error()));
        return broken_entry(id, std::string(id));
    }
    LibraryEntry e;
    e.id = std::string(id);
    const scheme::ContainerMetadata& meta = (*container)->metadata();
    e.name = meta.name.empty() ? std::string(id) : meta.name;
    e.license = meta.license;
    e.entries = (*table)->entry_count();
    return e;
}

std::optional<std::string> code_table_scheme(const std::filesystem::path& path) {
    return scheme::dictionary_kinds()->header_scheme(path);
}

LibraryEntry open_dictionary(LibraryKind kind, std::string_view id, const std::filesystem::path& path) {
    switch (kind) {
        case LibraryKind::Dictionary: {
            auto opened = platform::extra_dictionaries::open_dictionary_file(path);
            if (!opened) {
                VLOG_WARN(LOG_TARGET, "词库打不开", log::field("path", display(path)), log::field("error", opened.error()));
                return broken_entry(id, std::string(id));
            }
            LibraryEntry e;
            e.id = std::string(id);
            // Without metadata the id serves as the name, and license and version keep their
            // defaults.
            if (const scheme::ContainerMetadata* meta = (*opened)->metadata()) {
                e.name = meta->name;
                e.license = meta->license;
                e.version = meta->version;
            } else {
                e.name = std::string(id);
            }
            e.entries = (*opened)->slot_count();
            return e;
        }
        case LibraryKind::CodeTable: {
            // A file with no scheme in its header is still opened, with an empty label between the
            // brackets of its name.
            const std::string label = code_table_scheme(path).value_or("");
            return open_code_table(id, path, label);
        }
        case LibraryKind::AuxCodeTable: return open_aux_file(id, path);
    }
    // Reached only when kind holds a value outside the cases above.
    return broken_entry(id, std::string(id));
}

namespace {

// Bounds the work of listing a folder that someone filled with junk.
constexpr std::size_t max_listed = 100'000;

}  // namespace

// A folder that cannot be opened gives an empty list. Unlike scan_dir, this keeps files that share
// a stem, so a.vt and a.tsv are both listed.
std::vector<Listed> dictionary_files(const std::filesystem::path& folder) {
    std::vector<Listed> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return out;
    // The limit counts every entry seen, not just the matches. An error part way ends the walk,
    // and the files found so far are still sorted and returned.
    for (std::size_t seen = 0; it != std::filesystem::directory_iterator() && seen < max_listed; it.increment(ec), ++seen) {
        if (ec) break;
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.') continue;
        const std::string ext = path.extension().string();
        if (ext != ".vt" && ext != ".tsv") continue;
        // Has its own error code, so a file whose type cannot be read is skipped without ending
        // the walk.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        out.push_back({path.stem().string(), path});
    }
    // Folder order is unspecified, so sorting makes the result repeatable: by stem, then .vt
    // before .tsv, then by path.
    std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
        if (a.stem != b.stem) return a.stem < b.stem;
        const bool a_vt = a.path.extension() == ".vt";
        const bool b_vt = b.path.extension() == ".vt";
        if (a_vt != b_vt) return a_vt;
        return a.path < b.path;
    });
    return out;
}


}  // namespace veltrana::platform::library
