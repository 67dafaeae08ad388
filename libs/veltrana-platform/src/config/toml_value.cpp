/*
 * Wraps the TOML reading functions with the rules the configuration records share. Both
 * read_record overloads delegate to the base reader, refuse the wrong kind of node with one
 * wording, and send failures through spanned, which attaches the record's position. The rest reads
 * values that may be one text or a list of texts, and tables of such values.
 */
#include "veltrana-platform/config/toml_value.hpp"

#include <utility>

namespace veltrana::platform::config::toml_value {

using base::err;

namespace {

de::Read<de::FieldSet> spanned(de::Read<de::FieldSet> read, const Node& node) {
    if (!read) return err(std::move(read).error().with_span(node.span()));
    return read;
}

de::Error not_a_record(const Node& node, const de::RecordShape& shape) {
    return de::type_error(node, "struct " + std::string(shape.name));
}

}  // namespace

de::Read<de::FieldSet> read_record(const Node& node, const de::RecordShape& shape, de::FieldReader read_field,
                                   Positional positional) {
    // The foundation would read an array by position; a record that refuses
    // that form says so in the same words as for any other wrong kind.
    if (node.is_array() && positional == Positional::Refused) return err(not_a_record(node, shape));
    return spanned(de::read_record(node, shape, read_field), node);
}

// Passes keys that match no field to read_other. It has no positional form, because the items of
// an array have no names to pass on.
de::Read<de::FieldSet> read_record(const Node& node, const de::RecordShape& shape, de::FieldReader read_field,
                                   de::EntryReader read_other) {
    if (!node.is_table()) return err(not_a_record(node, shape));
    return spanned(de::read_record(node, shape, read_field, read_other), node);
}

de::Status skip_table(const Node& node) { return de::read_ignored(node); }

std::vector<std::string> OneOrMany::texts() const {
    // A lone text becomes a list of one, so "a" and ["a"] look the same to callers. The result is
    // a copy.
    if (const auto* one = std::get_if<std::string>(&value)) return {*one};
    return std::get<std::vector<std::string>>(value);
}

de::Read<OneOrMany> read_one_or_many(const Node& node) {
    auto one = [](const Node& n) { return de::read_string(n); };
    auto many = [](const Node& n) { return de::read_vec(n, de::read_string); };
    // The two readers stand in the order of the variant's alternatives: text first, then list.
    auto read = de::read_untagged<std::variant<std::string, std::vector<std::string>>>(node, one_or_many_name, one, many);
    if (!read) return err(std::move(read).error());
    return OneOrMany{std::move(*read)};
}

OneOrMany one_or_many_from_text(std::string_view text) { return OneOrMany{std::string(text)}; }

// Here each value must be a single text; one_or_many_table also takes lists.
de::Read<TextTable> text_table(const Node& node) { return de::read_string_map(node, de::read_string); }

de::Read<OneOrManyTable> one_or_many_table(const Node& node) { return de::read_string_map(node, read_one_or_many); }

}  // namespace veltrana::platform::config::toml_value
