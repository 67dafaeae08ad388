#pragma once
// The reading rules that every section of config.toml and every scheme.toml
// follows, over the typed TOML reader of the foundation:
//
// - a record is a table read key by key in byte order of the key names, or an
//   array read by position in the record's declared key order; any other
//   value (a date-time included) is "invalid type: ..., expected struct X";
// - unknown keys are skipped with their whole value, without a message;
// - the first key that fails ends the record, with its key in front of the
//   path and, when it has none, the span of its value (then of the record);
// - nothing converts between kinds: the readers of the foundation
//   (de::read_string, de::read_u32, ...) are the key readers.
//
// A section reader written on top of it:
//
//     static constexpr std::string_view fields[] = {"enabled", "x", "y", "size"};
//     StatusBarConfig out;
//     auto seen = toml_value::read_record(node, {"StatusBarConfig", fields},
//         [&](std::size_t i, const Node& v) -> de::Status {
//             switch (i) { case 0: return de::assign(out.enabled, de::read_bool(v)); ... }
//         });
//     if (!seen) return err(std::move(seen).error());
//     return out;

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-base/toml/document.hpp"

namespace veltrana::platform::config::toml_value {

namespace de = base::toml::de;
using Node = base::toml::Node;

enum class Positional {
    Allowed,  // an array holds the keys by position
    Refused,  // an array is a type error ([shortcut], flattened records)
};

// Reads one record (a section's value, or a record-valued key) as above. An
// error without a span gets the span of `node`.
de::Read<de::FieldSet> read_record(const Node& node, const de::RecordShape& shape, de::FieldReader read_field,
                                   Positional positional = Positional::Allowed);
// The same, for a record with a flattened sub-record: keys that are not its
// own go to `read_other` instead of being skipped. Such a record has no
// positional form, since its keys have no single order.
de::Read<de::FieldSet> read_record(const Node& node, const de::RecordShape& shape, de::FieldReader read_field,
                                   de::EntryReader read_other);

// Walks a value whose contents are not wanted; fails only for a number that
// the TOML reader could not hold (an integer beyond every width, a float
// beyond a double).
de::Status skip_table(const Node& node);

// Either one text or a list of texts ("finals" of a shuangpin scheme).
struct OneOrMany {
    std::variant<std::string, std::vector<std::string>> value;

    // The texts in order; one element for the single form.
    std::vector<std::string> texts() const;
    friend bool operator==(const OneOrMany&, const OneOrMany&) = default;
};

inline constexpr std::string_view one_or_many_name = "OneOrMany";

// A string gives one text, an array of strings the list (empty included);
// anything else "data did not match any variant of untagged enum OneOrMany".
de::Read<OneOrMany> read_one_or_many(const Node& node);
OneOrMany one_or_many_from_text(std::string_view text);

using TextTable = std::map<std::string, std::string, std::less<>>;
using OneOrManyTable = std::map<std::string, OneOrMany, std::less<>>;

// A table of string values, kept in byte order of the keys; a value that is
// not a string fails expecting "a string", a non-table expecting "a map".
de::Read<TextTable> text_table(const Node& node);
// A table of OneOrMany values, kept in byte order of the keys.
de::Read<OneOrManyTable> one_or_many_table(const Node& node);

}  // namespace veltrana::platform::config::toml_value

// toml_value ready
