/*
 * Imports code tables in two ways. One turns a text source into a cleaned .tsv under a scheme
 * line, after a trial parse has shown that it holds entries. The other walks a source and the
 * tables it names, gathers their rows and builds one .vt container from them; a source that is
 * already a container is opened and written out again. In both, the output file is named after the
 * source file, while the name reported to the caller can come from the source's own header.
 * Writing the output file is the last step that can fail.
 */
#include "veltrana-dictionary/import/code_tables.hpp"

#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/import/source.hpp"
#include "veltrana-dictionary/supplement.hpp"

#include "veltrana-format/file.hpp"
#include "veltrana-format/file/whole_file.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/trim.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

// The log macros take the target as a literal.
#define LOG_TARGET "veltrana_dictionary::import"

namespace veltrana::dictionary {

namespace {

// Io failures become this library's own Io kind and keep just their detail text; other kinds are
// carried whole inside a Format error.
DictionaryError write_error(const format::file::FormatError& e) {
    if (e.kind() == format::file::FormatError::Kind::Io) return DictionaryError::io(e.detail());
    return DictionaryError::format(e);
}

// The significant lines of a code-table text, trimmed, under the scheme line.
std::string code_table_file(std::string_view text, std::string_view scheme_id) {
    std::string out = "# scheme: ";
    out += scheme_id;
    out += '\n';
    base::text::for_each_line(text, [&](std::size_t, std::string_view raw) {
        const std::string_view line = base::text::trim(raw);
        // Comment lines go, so a scheme line already in the source does not survive beside the new
        // one. For scheme "s", the lines "# scheme: old", an empty line and "  x y  " become "#
        // scheme: s" and "x y".
        if (line.empty() || line.starts_with('#')) return;
        out += line;
        out += '\n';
    });
    return out;
}

}  // namespace

namespace code_table {

base::Result<CodeTableSourceImport, DictionaryError> import_source(const std::filesystem::path& source,
                                                                   const std::filesystem::path& target_dir,
                                                                   std::string_view scheme_id) {
    auto name = import::source_name(source);
    if (!name) return base::err(std::move(name).error());
    auto text = import::read_source_text(source);
    if (!text) return base::err(std::move(text).error());
    // The display name and the file name part ways here: a header name may replace shown, but the
    // target path is still built from *name.
    std::string shown = *name;
    if (import::looks_like_dict_yaml(*text)) {
        import::DictYamlText converted = import::dict_yaml_to_tsv(*text);
        if (converted.name) shown = std::move(*converted.name);
        *text = std::move(converted.text);
    }
    // The table serves as a check and for its size; what gets written is the filtered text.
    // Parsing comes before the folder is created, so a source that fails here leaves nothing on
    // disk.
    auto table = CodeTable::parse_text(*text);
    if (!table) return base::err(std::move(table).error());
    if (table->empty()) return base::err(DictionaryError::no_code_entries());
    const std::string file = code_table_file(*text, scheme_id);
    if (auto made = import::create_output_dir(target_dir); !made) return base::err(made.error());
    const std::filesystem::path target = target_dir / (*name + ".tsv");
    if (auto written = format::file::write_bytes_atomically(target, file); !written) {
        return base::err(write_error(written.error()));
    }
    return CodeTableSourceImport{target, std::move(shown), table->size()};
}

}  // namespace code_table

namespace aux_code_table::import {

namespace {

// A name that stays a file in the folder it is joined to.
bool is_bare_name(std::string_view name) {
    // Both separators are refused on every platform. A zero byte is refused because system calls
    // would end the path there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Falls back to the path as given when it can't be resolved, for example because it does not
// exist, so the result is not sure to be absolute or free of links.
std::filesystem::path canonical_or_same(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path c = std::filesystem::canonical(p, ec);
    return ec ? p : c;
}

// Compares whole path components, so /a/bc is not inside /a/b: the mismatch stops at "b" against
// "bc", before the folder's end. The folder itself does not count as inside. Nothing is resolved
// here, so links and ".." must be dealt with by the caller.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end() && p != path.end();
}

// State of one depth-first walk over a source and its imported tables. stack holds the files still
// to read with their depth, seen the resolved paths already taken, and rows the entries in reading
// order. name and version come from the source alone.
struct Walk {
    std::vector<std::pair<std::filesystem::path, std::size_t>> stack;
    std::vector<std::filesystem::path> seen;
    std::vector<supplement::SupplementEntry> rows;
    CodeTableImport counts;
    std::optional<std::string> name;
    std::optional<std::string> version;
};

// Pushes the named tables so that the first is read first.
void queue_tables(Walk& walk, const std::filesystem::path& folder, const std::filesystem::path& source_folder,
                  const std::vector<std::string>& names, std::size_t depth) {
    // Tried in this order, so an existing file with exactly the given name wins over one with a
    // suffix added.
    static constexpr std::array<std::string_view, 4> suffixes = {"", ".dict.yaml", ".yaml", ".yml"};
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!is_bare_name(*it)) {
            VLOG_WARN(LOG_TARGET, "import_tables 只接受同一文件夹里的文件名，跳过", base::log::field("name", *it));
            continue;
        }
        // If no candidate exists, the plain path is still queued. The read in import_dict_yaml
        // then fails and ends the import with an error, so a missing table is not dropped
        // silently.
        std::filesystem::path chosen = folder / *it;
        for (std::string_view suffix : suffixes) {
            std::filesystem::path candidate = folder / (*it + std::string(suffix));
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec)) {
                chosen = std::move(candidate);
                break;
            }
        }
        // A link beside the source that leads elsewhere is not beside it.
        std::error_code ec;
        // The existence test comes first because a missing file can't be resolved and might then
        // fail the folder test merely for being a relative path. It is left for the read to
        // report.
        if (std::filesystem::exists(chosen, ec) && !inside(canonical_or_same(chosen), source_folder)) {
            VLOG_WARN(LOG_TARGET, "import_tables 只接受同一文件夹里的文件名，跳过", base::log::field("name", *it));
            continue;
        }
        walk.stack.emplace_back(std::move(chosen), depth);
    }
}

}  // namespace

// Returns the written path, the stored name and the row counts summed over the files read. A table
// that can't be read ends the whole import, whereas a refused name, a repeated file or too deep a
// nesting is logged or passed over.
base::Result<CodeTableImport, DictionaryError> import_dict_yaml(const std::filesystem::path& source,
                                                                const std::filesystem::path& output_dir) {
    auto name = dictionary::import::source_name(source);
    if (!name) return base::err(std::move(name).error());
    if (auto made = dictionary::import::create_output_dir(output_dir); !made) return base::err(made.error());
    const std::filesystem::path target = output_dir / (*name + ".vt");

    format::file::Metadata meta;
    if (format::file::is_container_file(source)) {
        auto table = AuxCodeTable::open_mapped(source);
        if (!table) return base::err(std::move(table).error());
        // The container's own metadata is kept; just an empty name is filled in from the file
        // name.
        meta = table->metadata().value_or(format::file::Metadata{});
        if (meta.name.empty()) meta.name = *name;
        if (auto written = table->write_container(target, meta); !written) return base::err(written.error());
        CodeTableImport done{target, meta.name, table->len(), table->len(), 0, 0};
        return done;
    }

    Walk walk;
    // A bare file name has an empty parent path, which can't be resolved, so "." stands in for it.
    // The folder is resolved once because inside() compares it with resolved paths.
    const std::filesystem::path source_folder = canonical_or_same(
        source.has_parent_path() ? source.parent_path() : std::filesystem::path("."));
    walk.stack.emplace_back(source, 0);
    bool first = true;
    while (!walk.stack.empty()) {
        // The pair is moved into locals before the pop, so path stays valid while queue_tables()
        // pushes onto the same stack.
        auto [path, depth] = std::move(walk.stack.back());
        walk.stack.pop_back();
        // The source has depth 0 and the tables it names depth 1, so a table at exactly
        // max_import_depth is still read.
        if (depth > max_import_depth) {
            VLOG_WARN(LOG_TARGET, "import_tables 嵌套太深，跳过", base::log::field("file", path.string()));
            continue;
        }
        const std::filesystem::path canonical = canonical_or_same(path);
        // Stops cycles and double reading. If A names B and B names A, the second A is found here
        // and the walk ends. Resolved paths are compared so that a link to a file already read is
        // recognized too.
        if (std::find(walk.seen.begin(), walk.seen.end(), canonical) != walk.seen.end()) continue;
        walk.seen.push_back(canonical);
        auto text = dictionary::import::read_source_text(path);
        if (!text) return base::err(std::move(text).error());
        supplement::SupplementTable table = supplement::parse(*text);
        // The source is the first file popped, so imported tables can't replace its name or
        // version.
        if (first) {
            walk.name = table.name;
            walk.version = table.version;
            first = false;
        }
        // Moves out the entries alone; the counts and import_tables of the same table are still
        // read below. Rows end up as a file's own first, then those of its first import and
        // everything under that, then the next import.
        std::move(table.entries.begin(), table.entries.end(), std::back_inserter(walk.rows));
        walk.counts.read += table.rows;
        walk.counts.with_code += table.rows_with_codes;
        walk.counts.no_code += table.rows_without_code;
        walk.counts.skipped += table.rejected_rows;
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        queue_tables(walk, folder, source_folder, table.import_tables, depth + 1);
    }
    // Checked before building, so a source without usable rows writes no container.
    if (walk.rows.empty()) return base::err(DictionaryError::no_code_entries());
    std::vector<AuxCodePair> pairs;
    pairs.reserve(walk.rows.size());
    for (const auto& r : walk.rows) pairs.push_back(AuxCodePair{r.text, r.code});
    auto table = AuxCodeTable::build(pairs);
    if (!table) return base::err(std::move(table).error());
    // A missing or empty header name falls back to the file name. With the header name "xyz",
    // abc.dict.yaml is written to abc.vt but stored and reported as "xyz".
    meta.name = walk.name && !walk.name->empty() ? *walk.name : *name;
    meta.version = walk.version.value_or("");
    meta.source = source.string();
    if (auto written = table->write_container(target, meta); !written) return base::err(written.error());
    CodeTableImport done = walk.counts;
    done.path = target;
    done.name = meta.name;
    return done;
}

}  // namespace aux_code_table::import

}  // namespace veltrana::dictionary
