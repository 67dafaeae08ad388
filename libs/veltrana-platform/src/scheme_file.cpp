/*
 * Turns the text of a scheme file into a typed record for shuangpin, aux-code or shape-code
 * schemes. Each parse function goes through parse_with, which parses the TOML and calls the reader
 * of that kind. The readers share read_kind: the kind's own keys are read by their position in a
 * field list, and the remaining keys are set aside for the metadata. Failures carry the source
 * text along, so that one_line can later work out the line and column.
 */
#include "veltrana-platform/scheme_file.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "veltrana-base/serde/messages.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::platform::scheme_file {

using base::err;
using base::toml::Node;
namespace toml_value = config::toml_value;

namespace {

// The order must match the slots array in read_flattened_meta, which pairs the two by index.
constexpr std::array<std::string_view, 4> meta_fields = {"author", "version", "description", "license"};

// Reads a kind's own keys through `read_field`, keeps the rest aside and
// then takes SchemeMeta from what was kept.
template <class Record, class ReadField>
de::Read<Record> read_kind(const Node& root, const de::RecordShape& shape, Record record, ReadField read_field) {
    // Holds pointers to nodes of root rather than copies, so root must outlive the metadata step
    // below.
    std::vector<LeftOver> left_over;
    auto seen = toml_value::read_record(
        root, shape, [&](std::size_t i, const Node& v) { return read_field(record, i, v); },
        [&](std::string_view key, const Node& v) -> de::Status {
            left_over.emplace_back(key, &v);
            return {};
        });
    if (!seen) return err(std::move(seen).error());
    auto meta = read_flattened_meta(left_over);
    if (!meta) return err(std::move(meta).error());
    record.meta = std::move(*meta);
    return record;
}

template <class Record>
base::Result<Record, ReadError> parse_with(std::string_view text, de::Read<Record> (*reader)(const Node&)) {
    auto doc = base::toml::parse(text);
    // The text is copied into the error because the view may be gone by the time the message is
    // built.
    if (!doc) return err(ReadError{de::from_parse_error(doc.error()), std::string(text)});
    auto record = reader(doc->root());
    if (!record) return err(ReadError{std::move(record).error(), std::string(text)});
    return std::move(*record);
}

}  // namespace

std::string ReadError::one_line() const {
    std::string out;
    // A start equal to the source size is allowed, as an error can lie at the very end. Without a
    // usable span the message simply has no position.
    if (const auto& span = error.span(); span && span->start <= source.size()) {
        std::string_view before = std::string_view(source).substr(0, span->start);
        std::size_t line_start = before.rfind('\n');
        line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
        std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        // Columns count Unicode scalars, not bytes, so a Chinese character of three bytes moves
        // the column by one.
        std::size_t column = 1 + base::text::count_scalars(before.substr(line_start));
        out = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
    }
    out += error.message();
    if (std::string path = error.key_path(); !path.empty()) out += " in `" + path + "`";
    return out;
}

de::Read<SchemeMeta> read_flattened_meta(const std::vector<LeftOver>& left_over) {
    SchemeMeta meta;
    std::string* slots[] = {&meta.author, &meta.version, &meta.description, &meta.license};
    // Remembers which keys were met, because an empty string in the slot could mean either a
    // missing key or an empty value.
    std::array<bool, meta_fields.size()> seen{};
    for (const auto& [key, node] : left_over) {
        for (std::size_t i = 0; i < meta_fields.size(); ++i) {
            // A key that matches none of the four names falls through without an error, and a
            // field that is not given keeps its default.
            if (key != meta_fields[i]) continue;
            if (seen[i]) return err(de::Error(base::serde::duplicate_field(key), node->span()));
            seen[i] = true;
            auto text = de::read_string(*node);
            // The key is added to the error so that the message can say which field had the wrong
            // type.
            if (!text) return err(std::move(text).error().with_key(key));
            *slots[i] = std::move(*text);
        }
    }
    return meta;
}

de::Read<ShuangpinSchemeFile> read_shuangpin(const Node& root) {
    // The position in this list is the index the switch below gets: "base" is 2 and "initials" is
    // 3. Reordering the names without the cases would put values into the wrong members.
    static constexpr std::string_view fields[] = {"type", "name", "base", "initials", "finals", "zero"};
    return read_kind(root, {"ShuangpinSchemeFile", fields}, ShuangpinSchemeFile{},
                     [](ShuangpinSchemeFile& r, std::size_t i, const Node& v) -> de::Status {
                         switch (i) {
                             case 0: return de::assign(r.type, de::read_string(v));
                             case 1: return de::assign(r.name, de::read_string(v));
                             case 2: return de::assign(r.base, de::read_string(v));
                             case 3: return de::assign(r.initials, toml_value::text_table(v));
                             case 4: return de::assign(r.finals, toml_value::one_or_many_table(v));
                             // The default takes the last index, 5 for "zero". A key appended to
                             // the list needs a case of its own, or it would be read into zero as
                             // well.
                             default: return de::assign(r.zero, toml_value::one_or_many_table(v));
                         }
                     });
}

de::Read<AuxSchemeFile> read_aux(const Node& root) {
    static constexpr std::string_view fields[] = {"type", "name", "table", "words"};
    return read_kind(root, {"AuxSchemeFile", fields}, AuxSchemeFile{},
                     [](AuxSchemeFile& r, std::size_t i, const Node& v) -> de::Status {
                         switch (i) {
                             case 0: return de::assign(r.type, de::read_string(v));
                             case 1: return de::assign(r.name, de::read_string(v));
                             case 2: return de::assign(r.table, de::read_string(v));
                             // Index 3, "words", is the only one left for the default.
                             default: return de::assign(r.words, toml_value::text_table(v));
                         }
                     });
}

de::Read<CodeSchemeFile> read_code(const Node& root) {
    // The types differ by position: 3 and 4 are read as booleans, 5 as an unsigned size, the
    // others as strings. A value of another type fails the whole read.
    static constexpr std::string_view fields[] = {"type", "name", "table", "auto_commit", "top", "code_length",
                                                  "phrase_rule"};
    return read_kind(root, {"CodeSchemeFile", fields}, CodeSchemeFile{},
                     [](CodeSchemeFile& r, std::size_t i, const Node& v) -> de::Status {
                         switch (i) {
                             case 0: return de::assign(r.type, de::read_string(v));
                             case 1: return de::assign(r.name, de::read_string(v));
                             case 2: return de::assign(r.table, de::read_string(v));
                             case 3: return de::assign(r.auto_commit, de::read_bool(v));
                             case 4: return de::assign(r.top, de::read_bool(v));
                             case 5: return de::assign(r.code_length, de::read_usize(v));
                             default: return de::assign(r.phrase_rule, de::read_string(v));
                         }
                     });
}

base::Result<ShuangpinSchemeFile, ReadError> parse_shuangpin(std::string_view text) {
    // The record type is deduced from the reader's signature, so a reader cannot be paired with
    // the wrong result type.
    return parse_with(text, &read_shuangpin);
}
base::Result<AuxSchemeFile, ReadError> parse_aux(std::string_view text) { return parse_with(text, &read_aux); }
base::Result<CodeSchemeFile, ReadError> parse_code(std::string_view text) { return parse_with(text, &read_code); }

}  // namespace veltrana::platform::scheme_file
