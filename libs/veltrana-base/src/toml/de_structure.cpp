/*
 * Reads records, sequences, maps and unit variants by walking a node and handing its children to
 * readers the caller supplies. Both read_record overloads share one walk that returns the set of
 * fields seen; a field absent from a table is not reported there but left to FieldSet::require. A
 * failing child stops the walk, and its error gains the child's key or span on the way out, so
 * nested readers build a path from the inside outward. Table entries for records and maps are
 * visited in byte order of their keys, so which of several errors is reported does not depend on
 * file order.
 */
#include "veltrana-base/toml/de.hpp"

#include <algorithm>

namespace veltrana::base::toml::de {
namespace {

// Entries of a table in ascending byte order of their keys; string_view
// compares through char_traits<char>, which orders bytes as unsigned.
std::vector<const Entry*> sorted_entries(const Node& table) {
    std::vector<const Entry*> out;
    out.reserve(table.entries().size());
    for (const Entry& e : table.entries()) out.push_back(&e);
    std::sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) { return a->key < b->key; });
    return out;
}

// The value's span only fills a gap: an error that already carries a narrower span keeps it.
Status keyed(Status st, std::string_view key, const Node& value) {
    if (!st) return err(std::move(st).error().with_key(key).with_span(value.span()));
    return st;
}

Status spanned(Status st, const Node& value) {
    if (!st) return err(std::move(st).error().with_span(value.span()));
    return st;
}

std::optional<std::size_t> field_index(std::span<const std::string_view> fields, std::string_view key) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == key) return i;
    }
    return std::nullopt;
}

Read<FieldSet> read_record_impl(const Node& node, const RecordShape& shape, FieldReader read_field,
                                const EntryReader* read_other) {
    FieldSet seen(shape.fields);
    if (node.is_table()) {
        for (const Entry* e : sorted_entries(node)) {
            auto field = field_index(shape.fields, e->key);
            Status st;
            if (!field) {
                // Without a reader for other entries, an unknown key is accepted, but its value is
                // still walked so that an overflowing number in it fails.
                st = read_other ? (*read_other)(e->key, e->value()) : read_ignored(e->value());
            } else if (!seen.mark(*field)) {
                return err(Error(serde::duplicate_field(e->key), e->value().span()));
            } else {
                st = read_field(*field, e->value());
            }
            if (!st) return err(keyed(std::move(st), e->key, e->value()).error());
        }
        return seen;
    }
    if (node.is_array()) {
        // An array may stop after the required elements: with 3 fields and 2 required, 2 elements
        // pass and field 2 stays unmarked, while 1 element fails.
        if (node.size() < shape.required_elements) {
            return err(Error(serde::invalid_length(node.size(), serde::struct_with_elements(shape.name, shape.fields.size())),
                             node.span()));
        }
        for (std::size_t i = 0; i < node.size(); ++i) {
            const Node& element = *node.at(i);
            Status st;
            if (i < shape.fields.size()) {
                seen.mark(i);
                st = read_field(i, element);
            } else {
                st = read_ignored(element);
            }
            if (!st) return err(spanned(std::move(st), element).error());
        }
        return seen;
    }
    return err(type_error(node, "struct " + std::string(shape.name)));
}

Read<std::size_t> match_word(std::string_view word, const Node& where, std::span<const std::string_view> names,
                             std::span<const std::size_t> variant_of) {
    // Several names may stand for one variant: with names a, b, c and variant_of 0, 0, 1, the word
    // b gives 0 and c gives 1. Past the end of variant_of, the position itself is the index.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == word) return i < variant_of.size() ? variant_of[i] : i;
    }
    return err(Error(serde::unknown_variant(word, names), where.span()));
}

}  // namespace

Status FieldSet::require(std::initializer_list<std::size_t> required) const {
    return require(std::span<const std::size_t>(required.begin(), required.size()));
}

Status FieldSet::require(std::span<const std::size_t> required) const {
    // The error has no span yet, so the first with_span on its way out supplies one.
    if (auto missing = seen_.first_missing(required)) return err(Error(serde::missing_field(*missing)));
    return {};
}

Read<FieldSet> read_record(const Node& node, const RecordShape& shape, FieldReader read_field) {
    return read_record_impl(node, shape, read_field, nullptr);
}

Read<FieldSet> read_record(const Node& node, const RecordShape& shape, FieldReader read_field,
                           EntryReader read_other) {
    return read_record_impl(node, shape, read_field, &read_other);
}

Status read_seq(const Node& node, ElementReader read_element) {
    if (!node.is_array()) return err(type_error(node, serde::expected::sequence));
    for (std::size_t i = 0; i < node.size(); ++i) {
        const Node& element = *node.at(i);
        if (Status st = read_element(i, element); !st) return spanned(std::move(st), element);
    }
    return {};
}

Status read_map(const Node& node, EntryReader read_entry) {
    if (!node.is_table()) return err(type_error(node, serde::expected::map));
    for (const Entry* e : sorted_entries(node)) {
        if (Status st = read_entry(e->key, e->value()); !st) return keyed(std::move(st), e->key, e->value());
    }
    return {};
}

Read<std::size_t> read_variant(const Node& node, std::span<const std::string_view> names) {
    return read_variant(node, names, {});
}

Read<std::size_t> read_variant(const Node& node, std::span<const std::string_view> names,
                               std::span<const std::size_t> variant_of) {
    if (const std::string* s = node.as_string()) return match_word(*s, node, names, variant_of);
    if (node.is_table()) {
        // { vertical = {} }: the externally tagged form of a unit variant.
        auto entries = node.entries();
        if (entries.empty()) return err(Error(std::string(wanted_one_element_found_none), node.span()));
        if (entries.size() > 1) return err(Error(std::string(wanted_one_element_found_more), node.span()));
        const Entry& e = entries.front();
        auto index = match_word(e.key, node, names, variant_of);
        // Rebuilt from the message alone, because match_word gave it the whole table's span and a
        // later with_span could not narrow that to the key.
        if (!index) return err(Error(std::move(index).error().message(), e.key_span));
        const Node& v = e.value();
        // An empty array passes as well as an empty table; a scalar is refused before its size is
        // asked for.
        if ((!v.is_table() && !v.is_array()) || v.size() != 0) {
            return err(Error(std::string(expected_empty_table), v.span()).with_key(e.key));
        }
        return index;
    }
    // A number too large to hold is reported as such before the complaint about its type.
    if (auto overflow = overflow_error(node)) return err(std::move(*overflow));
    return err(Error(std::string(wanted_string_or_table), node.span()));
}

Error untagged_error(const Node& node, std::string_view enum_name) {
    return Error(serde::untagged_no_match(enum_name), node.span());
}

}  // namespace veltrana::base::toml::de
