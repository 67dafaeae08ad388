#pragma once
// Typed reading of a TOML document into plain records, in the manner of
// serde: every reader takes one node and returns the value or an Error that
// names what was found, what was wanted, where (a byte span) and under which
// keys. Errors are built innermost first; each structure reader on the way out
// puts its key at the front of the path and gives its value's span to an
// error that has none, so the outermost caller gets the full key path.
//
// Records are read through callbacks that fill the caller's own struct:
//
//     static constexpr std::string_view fields[] = {"code", "text", "weight"};
//     static constexpr de::RecordShape shape{"StoredPhrase", fields, 2};
//     StoredPhrase p;
//     auto seen = de::read_record(node, shape, [&](std::size_t i, const toml::Node& v) -> de::Status {
//         switch (i) {
//             case 0: return de::assign(p.code, de::read_string(v));
//             case 1: return de::assign(p.text, de::read_string(v));
//             default: return de::assign(p.weight, de::read_u32(v));  // std::optional<std::uint32_t>
//         }
//     });
//     if (!seen) return err(std::move(seen).error());
//     if (auto st = seen->require({0, 1}); !st) return err(std::move(st).error());

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-base/function_ref.hpp"
#include "veltrana-base/serde/messages.hpp"
#include "veltrana-base/serde/record.hpp"
#include "veltrana-base/toml/document.hpp"

namespace veltrana::base::toml::de {

// Words of the TOML reader itself (the shared serde wording has no place for
// them): an enumeration value that is neither a string nor a one-key table.
inline constexpr std::string_view wanted_string_or_table = "wanted string or table";
inline constexpr std::string_view wanted_one_element_found_none = "wanted exactly 1 element, found 0 elements";
inline constexpr std::string_view wanted_one_element_found_more = "wanted exactly 1 element, more than 1 element";
inline constexpr std::string_view expected_empty_table = "expected empty table";

class Error {
public:
    Error() = default;
    explicit Error(std::string message, std::optional<Span> span = std::nullopt)
        : message_(std::move(message)), span_(span) {}

    const std::string& message() const { return message_; }
    const std::optional<Span>& span() const { return span_; }
    // Outermost key first.
    const std::vector<std::string>& keys() const { return keys_; }

    // Puts a key in front of the path: the reader one level out names the
    // entry whose value failed.
    Error& with_key(std::string_view key) &;
    Error&& with_key(std::string_view key) &&;
    // Gives the span when the error has none: the innermost span is the most
    // precise, so an outer reader never overrides it.
    Error& with_span(Span span) &;
    Error&& with_span(Span span) &&;

    // The dotted path with non-bare keys quoted: general.page_size,
    // code."my scheme".top. Empty when there are no keys.
    std::string key_path() const;

    // For a person, without trailing newline:
    //     TOML parse error at line 3, column 13
    //       |
    //     3 | page_size = "x"
    //       |             ^^^
    //     invalid type: string "x", expected u32
    //     in `general.page_size`
    // `source` is the text the span points into; without a span (or with one
    // beyond the text) only the message and the path are shown.
    std::string render(std::string_view source) const;
    // The message and the path, no position.
    std::string to_string() const;

    friend bool operator==(const Error&, const Error&) = default;

private:
    std::string message_;
    std::optional<Span> span_;
    std::vector<std::string> keys_;
};

// A syntax error of the document in the same shape, so one renderer shows both.
Error from_parse_error(const ParseError& error);

template <class T>
using Read = Result<T, Error>;
using Status = Result<void, Error>;

// Stores a successful read in `out` (which may be a std::optional of the
// value type) or passes the error on.
template <class Out, class T>
Status assign(Out& out, Read<T>&& read) {
    if (!read) return err(std::move(read).error());
    out = std::move(*read);
    return {};
}

// A value together with the span of the node it was read from.
template <class T>
struct Spanned {
    T value;
    Span span;
};

// ---- what a node is, in error words ------------------------------------------

// "string \"x\"", "integer `5`", "floating point `1.5`", "boolean `true`",
// "datetime", "sequence", "map".
serde::Unexpected unexpected(const Node& node);
// "invalid type: <found>, expected <expected>" with the node's span; a number
// the document marks overflowed gives the overflow message instead, since its
// value cannot be shown.
Error type_error(const Node& node, std::string_view expected);
// The overflow error of an overflowed number literal, nullopt for any other node.
std::optional<Error> overflow_error(const Node& node);

// ---- scalars ------------------------------------------------------------------

Read<bool> read_bool(const Node& node);
Read<std::string> read_string(const Node& node);
// Borrows the decoded text from the document.
Read<std::string_view> read_str(const Node& node);
// A string of exactly one Unicode scalar value.
Read<char32_t> read_char(const Node& node);

Read<std::uint8_t> read_u8(const Node& node);
Read<std::uint16_t> read_u16(const Node& node);
Read<std::uint32_t> read_u32(const Node& node);
Read<std::uint64_t> read_u64(const Node& node);
Read<std::size_t> read_usize(const Node& node);
Read<std::int8_t> read_i8(const Node& node);
Read<std::int16_t> read_i16(const Node& node);
Read<std::int32_t> read_i32(const Node& node);
Read<std::int64_t> read_i64(const Node& node);
// Floats and integers.
Read<float> read_f32(const Node& node);
Read<double> read_f64(const Node& node);

// Reads any value without converting it; fails only for an overflowed number
// somewhere inside (the first in document order), as a syntax error would.
Status read_ignored(const Node& node);

// ---- structures ---------------------------------------------------------------

namespace detail {

template <class F>
using read_type_t = typename std::invoke_result_t<F&, const Node&>::value_type;

}  // namespace detail

using FieldReader = FunctionRef<Status(std::size_t field, const Node& value)>;
using EntryReader = FunctionRef<Status(std::string_view key, const Node& value)>;
using ElementReader = FunctionRef<Status(std::size_t index, const Node& value)>;

using serde::RecordShape;

// Which fields a record read met.
class FieldSet {
public:
    FieldSet(std::span<const std::string_view> fields) : seen_(fields) {}

    bool has(std::size_t field) const { return seen_.has(field); }
    // "missing field `x`" for the first of `required` (in declared order) that
    // was not met; the caller gives it the record's span if it wants one.
    Status require(std::initializer_list<std::size_t> required) const;
    Status require(std::span<const std::size_t> required) const;
    // Notes a field as met; false when it was met before.
    bool mark(std::size_t field) { return seen_.mark(field); }

private:
    serde::SeenFields seen_;
};

// A table is read key by key in ascending byte order of the keys: a key equal
// (exactly) to a field goes to `read_field` with the field's index, any other
// key is skipped with read_ignored, a field met twice is "duplicate field".
// An array is read positionally: element i is field i, missing trailing
// elements are not visited (the caller's defaults stay), elements beyond the
// last field are skipped. Any other value: "invalid type: ..., expected
// struct X". A field's error gets the field's key in front of its path (table
// form only: an array element has no key) and the value's span if it has none.
Read<FieldSet> read_record(const Node& node, const RecordShape& shape, FieldReader read_field);
// The same, but keys that are no field go to `read_other` (kept by the caller
// for a flattened sub-record, say) instead of being skipped.
Read<FieldSet> read_record(const Node& node, const RecordShape& shape, FieldReader read_field,
                           EntryReader read_other);

// An array, element by element; else "invalid type: ..., expected a sequence".
// An element's error gets the element's span if it has none.
Status read_seq(const Node& node, ElementReader read_element);
// A table, entry by entry in ascending byte order of the keys; else
// "invalid type: ..., expected a map". An entry's error gets the key in front
// of its path and the value's span if it has none.
Status read_map(const Node& node, EntryReader read_entry);

// A unit enumeration: a string equal to one of `names`, or a table holding
// exactly one key equal to one of them with an empty table (or array) as its
// value. Gives the index of the name; an unknown word is "unknown variant `x`,
// expected ..." listing `names`, any other value "wanted string or table".
Read<std::size_t> read_variant(const Node& node, std::span<const std::string_view> names);
// The same with a list of accepted words longer than the variants (aliases):
// word i stands for variant `variant_of[i]`, and the message lists `names`.
Read<std::size_t> read_variant(const Node& node, std::span<const std::string_view> names,
                               std::span<const std::size_t> variant_of);

template <class E>
Read<E> read_enum(const Node& node, std::span<const std::string_view> names) {
    auto index = read_variant(node, names);
    if (!index) return err(std::move(index).error());
    return static_cast<E>(*index);
}

// Elements of an array, each read by `read` (a reader of one node).
template <class F, class T = detail::read_type_t<F>>
Read<std::vector<T>> read_vec(const Node& node, F&& read) {
    std::vector<T> out;
    Status st = read_seq(node, [&](std::size_t, const Node& v) -> Status {
        Read<T> r = read(v);
        if (!r) return err(std::move(r).error());
        out.push_back(std::move(*r));
        return {};
    });
    if (!st) return err(std::move(st).error());
    return out;
}

// Entries of a table keyed by their text, each value read by `read`.
template <class F, class T = detail::read_type_t<F>>
Read<std::map<std::string, T, std::less<>>> read_string_map(const Node& node, F&& read) {
    std::map<std::string, T, std::less<>> out;
    Status st = read_map(node, [&](std::string_view key, const Node& v) -> Status {
        Read<T> r = read(v);
        if (!r) return err(std::move(r).error());
        out.emplace(std::string(key), std::move(*r));
        return {};
    });
    if (!st) return err(std::move(st).error());
    return out;
}

// An absent value (nullptr, as from Node::find) is none; a present one is read.
template <class F, class T = detail::read_type_t<F>>
Read<std::optional<T>> read_optional(const Node* node, F&& read) {
    if (!node) return std::optional<T>();
    Read<T> r = read(*node);
    if (!r) return err(std::move(r).error());
    return std::optional<T>(std::move(*r));
}

template <class F, class T = detail::read_type_t<F>>
Read<Spanned<T>> read_spanned(const Node& node, F&& read) {
    Read<T> r = read(node);
    if (!r) return err(std::move(r).error());
    return Spanned<T>{std::move(*r), node.span()};
}

// "data did not match any variant of untagged enum X" with the node's span.
Error untagged_error(const Node& node, std::string_view enum_name);

// Tries each reader in order; the first success, converted to T, wins. When
// all fail their errors are dropped for the untagged message. An overflowed
// number fails as such, before any reader is tried.
template <class T, class... F>
Read<T> read_untagged(const Node& node, std::string_view enum_name, F&&... readers) {
    if (Status st = read_ignored(node); !st) return err(std::move(st).error());
    std::optional<T> found;
    auto attempt = [&](auto& reader) {
        if (found) return;
        auto r = reader(node);
        if (r) found.emplace(std::move(*r));
    };
    (attempt(readers), ...);
    if (!found) return err(untagged_error(node, enum_name));
    return std::move(*found);
}

}  // namespace veltrana::base::toml::de
