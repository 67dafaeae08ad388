/*
 * Parses the dictionary index and download manifests from JSON bytes into plain structs.
 * read_index and read_manifest parse the bytes to a content tree, then a chain of small readers,
 * one per record type, walks it; the first error ends the walk and is passed up unchanged until
 * the public function makes it a string. Faults are treated at two levels: a structural one
 * refuses the document, while a well-formed index entry that this program cannot use is dropped by
 * usable. The name and language checks serve both the readers and callers outside.
 */
#include "jobs/dict_index/index.hpp"

#include <array>

#include "settings/text.hpp"
#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-core/language/labels.hpp"

namespace veltrana::settings::jobs::dict_index {

namespace json = base::json;

namespace {

// The position of a name is the value of its DictKind, since read_kind casts the index: "glossary"
// stands at 2 and becomes DictKind::glossary. Both lists must keep the same order, with "other"
// last.
constexpr std::array<std::string_view, 5> kind_names = {"base", "extra", "glossary", "wordlist", "other"};

// A known name as a string or as a one-member object holding null; any
// other name is `other`, so that a newer index with new kinds still reads.
json::Read<DictKind> read_kind(const json::Content& node) {
    auto named = [](std::string_view name) {
        // Stops before the last name, so "other" and unknown names alike reach the return below.
        for (std::size_t i = 0; i + 1 < kind_names.size(); ++i) {
            if (kind_names[i] == name) return static_cast<DictKind>(i);
        }
        return DictKind::other;
    };
    if (const std::string* s = node.as_string()) return named(*s);
    if (node.is_object()) {
        // The size must be checked before front(), which needs a member to exist. {"extra": null}
        // passes and reads as extra; an empty object or one with two members is an error.
        if (node.members().size() != 1) return base::err(json::value_error(node, json::expected::single_key_map));
        const json::Member& only = node.members().front();
        if (auto st = json::read_unit(only.value); !st) return base::err(std::move(st).error());
        return named(only.key);
    }
    return base::err(json::type_error(node, json::expected::string_or_map));
}

// Shows the pattern of the record readers here: the callback gets a field's position in `fields`,
// stores the value in out, and require then lists the positions that must have been present.
// Reordering `fields` therefore means changing the callback and the require list too.
json::Read<Author> read_author(const json::Content& node) {
    static constexpr std::string_view fields[] = {"name", "url"};
    static constexpr json::RecordShape shape{"Author", fields, 1};
    Author out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) return json::assign(out.name, json::read_string(v));
        // A null url is accepted as well as a missing one; both leave it empty.
        return json::assign(out.url, json::read_optional(v, json::read_string));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0}); !st) return base::err(std::move(st).error());
    return out;
}

json::Read<DictEntry> read_entry(const json::Content& node) {
    static constexpr std::string_view fields[] = {"id",      "name",      "kind",    "language",
                                                  "version", "tag",       "bytes",   "vt_format",
                                                  "license", "description", "author", "official"};
    static constexpr json::RecordShape shape{"DictEntry", fields, 9};
    DictEntry out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        // The cases follow the order of `fields`, and default stands for position 11, "official".
        switch (i) {
            case 0: return json::assign(out.id, json::read_string(v));
            case 1: return json::assign(out.name, json::read_string(v));
            case 2: return json::assign(out.kind, read_kind(v));
            case 3: return json::assign(out.language, json::read_optional(v, json::read_string));
            case 4: return json::assign(out.version, json::read_string(v));
            case 5: return json::assign(out.tag, json::read_string(v));
            case 6: return json::assign(out.bytes, json::read_u64(v));
            // A value above 65535 does not fit and fails the whole index, whereas 0 reads well and
            // merely gets its entry dropped by usable.
            case 7: return json::assign(out.vt_format, json::read_u16(v));
            case 8: return json::assign(out.license, json::read_string(v));
            case 9: return json::assign(out.description, json::read_string(v));
            case 10: return json::assign(out.author, read_author(v));
            default: return json::assign(out.official, json::read_bool(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // Positions 3, 9, 10 and 11 (language, description, author, official) may be missing and then
    // keep the defaults of DictEntry. An author that is present must still have a name.
    if (auto st = seen->require({0, 1, 2, 4, 5, 6, 7, 8}); !st) return base::err(std::move(st).error());
    return out;
}

struct IndexFile {
    std::uint32_t format = 0;
    std::vector<DictEntry> dicts;
};

json::Read<IndexFile> read_index_file(const json::Content& node) {
    static constexpr std::string_view fields[] = {"format", "dicts"};
    static constexpr json::RecordShape shape{"IndexFile", fields, 2};
    IndexFile out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) return json::assign(out.format, json::read_u32(v));
        // An error in one entry fails the whole list, so an entry has to be well formed even if
        // usable would drop it later.
        return json::assign(out.dicts, json::read_vec(v, read_entry));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return out;
}

json::Read<Piece> read_piece(const json::Content& node) {
    static constexpr std::string_view fields[] = {"bytes", "sha256"};
    static constexpr json::RecordShape shape{"Piece", fields, 2};
    Piece out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) return json::assign(out.bytes, json::read_u64(v));
        return json::assign(out.sha256, json::read_string(v));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return out;
}

json::Read<Part> read_part(const json::Content& node) {
    static constexpr std::string_view fields[] = {"name", "bytes", "sha256"};
    static constexpr json::RecordShape shape{"Part", fields, 3};
    Part out;
    // Remembers where the name stood, so that a refused name is reported at its own position
    // rather than at that of the part.
    const json::Content* name_node = nullptr;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) {
            name_node = &v;
            return json::assign(out.name, json::read_string(v));
        }
        if (i == 1) return json::assign(out.bytes, json::read_u64(v));
        return json::assign(out.sha256, json::read_string(v));
    });
    if (!seen) return base::err(std::move(seen).error());
    // Has to come before the name check below: once field 0 is known to be present, name_node has
    // been set and may be dereferenced.
    if (auto st = seen->require({0, 1, 2}); !st) return base::err(std::move(st).error());
    // The part is stored under its name while it arrives.
    if (!is_safe_name(out.name)) return base::err(json::value_error(*name_node, "a plain file name"));
    return out;
}

json::Read<Manifest> read_manifest_node(const json::Content& node) {
    static constexpr std::string_view fields[] = {"tag", "archive", "parts"};
    static constexpr json::RecordShape shape{"Manifest", fields, 3};
    Manifest out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) return json::assign(out.tag, json::read_string(v));
        if (i == 1) return json::assign(out.archive, read_piece(v));
        // One part with an unsafe name refuses the whole manifest; parts are not filtered out as
        // index entries are.
        return json::assign(out.parts, json::read_vec(v, read_part));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0, 1, 2}); !st) return base::err(std::move(st).error());
    return out;
}

// Decides which well-formed entries are offered. Kinds base, wordlist and other fall through to
// the last line and fail there, as does a glossary whose language is absent or unknown.
bool usable(const DictEntry& entry) {
    if (entry.vt_format == 0) return false;
    if (!is_safe_name(entry.id) || !is_safe_name(entry.tag)) return false;
    if (entry.kind == DictKind::extra) return true;
    return entry.kind == DictKind::glossary && entry.language && language_code(*entry.language);
}

}  // namespace

// Works on bytes with explicit ASCII ranges, so the locale plays no part and a UTF-8 letter such
// as "é" is refused. "v1.2" passes; "a..b", ".hidden" and "a/b" do not.
bool is_safe_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    auto alnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    // front() relies on the empty check above. Demanding a letter or digit first rules out "." as
    // well as names that look like options or hidden files.
    if (!alnum(name.front())) return false;
    for (char c : name) {
        if (!alnum(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return name.find("..") == std::string_view::npos;
}

// The parsed language is used as an index into codes, so the table must follow the order of the
// language enum and grow with it; a value of 2 gives "ja". The view points at a string literal and
// stays valid after the call.
std::optional<std::string_view> language_code(std::string_view text) {
    static constexpr std::array<std::string_view, 6> codes = {"zh", "en", "ja", "es", "vi", "de"};
    auto parsed = core::language::parse(text);
    if (!parsed) return std::nullopt;
    return codes[static_cast<std::size_t>(*parsed)];
}

// Glossaries of one language share an install name whatever their ids: two Japanese ones both
// become "glossary-ja".
std::string install_name(const DictEntry& entry) {
    if (entry.kind == DictKind::glossary && entry.language) {
        if (auto code = language_code(*entry.language)) return "glossary-" + std::string(*code);
    }
    return entry.id;
}

base::Result<std::vector<DictEntry>, std::string> read_index(std::string_view bytes) {
    auto bad = [](const json::Error& e) { return text("download.bad_index", {{"error", e.to_string()}}); };
    auto content = json::parse(bytes);
    if (!content) return base::err(bad(content.error()));
    auto file = read_index_file(*content);
    if (!file) return base::err(bad(file.error()));
    // Looked at after the structure has been read, so a document of another format gets this text
    // only if it still fits the present record shapes; otherwise it is reported as a bad index.
    if (file->format != 1) return base::err(text("download.index_too_new"));
    std::vector<DictEntry> kept;
    // Entries are moved out of the parsed file one at a time, after usable has looked at them. If
    // none is kept, the result is an empty list and not an error.
    for (DictEntry& entry : file->dicts) {
        if (usable(entry)) kept.push_back(std::move(entry));
    }
    return kept;
}

base::Result<Manifest, std::string> read_manifest(std::string_view bytes) {
    auto content = json::parse(bytes);
    if (!content) return base::err(content.error().to_string());
    auto manifest = read_manifest_node(*content);
    if (!manifest) return base::err(manifest.error().to_string());
    // The value sits inside the local result, so it is moved out explicitly to avoid copying the
    // list of parts.
    return std::move(*manifest);
}

}  // namespace veltrana::settings::jobs::dict_index
