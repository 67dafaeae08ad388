#pragma once
// Strict typed reading of JSON content into plain records, with serde_json's
// rules and words: no type is converted into another (a float is never an
// integer, not even 1.0), integers are range-checked, a record refuses a field
// given twice and names the first missing one, unknown members are skipped.
// Every error carries the position of the value it is about.
//
// Records are read through callbacks that fill the caller's own struct:
//
//     static constexpr std::string_view fields[] = {"virtual_key", "character", "modifiers"};
//     static constexpr json::RecordShape shape{"KeyEvent", fields, 3};
//     KeyEvent k;
//     auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
//         switch (i) {
//             case 0: return json::assign(k.virtual_key, json::read_u32(v));
//             case 1: return json::assign(k.character, json::read_optional(v, json::read_char));
//             default: return read_modifiers(v, k.modifiers);
//         }
//     });
//     if (!seen) return err(std::move(seen).error());
//     if (auto st = seen->require({0, 2}); !st) return err(std::move(st).error());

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

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-base/function_ref.hpp"
#include "veltrana-base/serde/messages.hpp"
#include "veltrana-base/serde/record.hpp"

namespace veltrana::base::json {

template <class T>
using Read = Result<T, Error>;
using Status = Result<void, Error>;

// Expected-words of the JSON reader that the shared serde wording has no place
// for; they are serde_json's.
namespace expected {
inline constexpr std::string_view unit = "unit";
inline constexpr std::string_view newtype_variant = "newtype variant";
inline constexpr std::string_view struct_variant = "struct variant";
inline constexpr std::string_view tuple_variant = "tuple variant";
inline constexpr std::string_view string_or_map = "string or map";
inline constexpr std::string_view single_key_map = "map with a single key";
// The tag of an internally tagged enumeration given as neither name nor index.
inline constexpr std::string_view variant_identifier = "variant identifier";
// What a positional read with surplus elements expected.
inline constexpr std::string_view fewer_elements = "fewer elements in array";
}  // namespace expected

// Stores a successful read in `out` (which may be a std::optional of the
// value type) or passes the error on.
template <class Out, class T>
Status assign(Out& out, Read<T>&& read) {
    if (!read) return err(std::move(read).error());
    out = std::move(*read);
    return {};
}

// ---- what a value is, in error words ------------------------------------------

// null "unit value", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"x\"", "sequence", "map".
serde::Unexpected unexpected(const Content& node);
// "invalid type: <found>, expected <expected>" at the value.
Error type_error(const Content& node, std::string_view expected);
// "invalid value: <found>, expected <expected>" at the value.
Error value_error(const Content& node, std::string_view expected);
// Any message at the value, for the caller's own checks.
Error error_at(const Content& node, std::string message);

// ---- scalars ------------------------------------------------------------------

Read<bool> read_bool(const Content& node);
Read<std::string> read_string(const Content& node);
// Borrows the text from the content.
Read<std::string_view> read_str(const Content& node);
// A string of exactly one Unicode scalar value.
Read<char32_t> read_char(const Content& node);

// Integers written without fraction or exponent and within the type's range.
Read<std::uint8_t> read_u8(const Content& node);
Read<std::uint16_t> read_u16(const Content& node);
Read<std::uint32_t> read_u32(const Content& node);
Read<std::uint64_t> read_u64(const Content& node);
Read<std::size_t> read_usize(const Content& node);
Read<std::int8_t> read_i8(const Content& node);
Read<std::int16_t> read_i16(const Content& node);
Read<std::int32_t> read_i32(const Content& node);
Read<std::int64_t> read_i64(const Content& node);
// Any number; f32 takes the nearest float (a double beyond its range is infinite).
Read<float> read_f32(const Content& node);
Read<double> read_f64(const Content& node);

// null, as a unit value is read.
Status read_unit(const Content& node);

// ---- structures ---------------------------------------------------------------

namespace detail {

template <class F>
using read_type_t = typename std::invoke_result_t<F&, const Content&>::value_type;

}  // namespace detail

using FieldReader = FunctionRef<Status(std::size_t field, const Content& value)>;
using MemberReader = FunctionRef<Status(std::string_view key, const Content& value)>;
using ElementReader = FunctionRef<Status(std::size_t index, const Content& value)>;

using serde::RecordShape;

// Which fields a record read met.
class FieldSet {
public:
    FieldSet(std::span<const std::string_view> fields, Position end) : seen_(fields), end_(end) {}

    bool has(std::size_t field) const { return seen_.has(field); }
    // "missing field `x`" for the first of `required` in declared order that
    // was not met, at the end of the record as serde_json reports it.
    Status require(std::initializer_list<std::size_t> required) const;
    Status require(std::span<const std::size_t> required) const;
    // Notes a field as met; false when it was met before.
    bool mark(std::size_t field) { return seen_.mark(field); }

private:
    serde::SeenFields seen_;
    Position end_;
};

// An object is read member by member in written order: a key equal (exactly)
// to a field goes to `read_field` with the field's index, any other member is
// skipped, a field met twice is "duplicate field `x`" at its key. An array is
// read positionally: element i is field i; fewer than required_elements or more
// than the fields is "invalid length N, expected struct X with M elements";
// missing trailing elements are not visited (the caller's defaults stay). Any
// other value: "invalid type: ..., expected struct X".
Read<FieldSet> read_record(const Content& node, const RecordShape& shape, FieldReader read_field);
// The same, but members that are no field go to `read_other` (kept by the
// caller for a flattened sub-record, say) instead of being skipped.
Read<FieldSet> read_record(const Content& node, const RecordShape& shape, FieldReader read_field,
                           MemberReader read_other);

// Members of an object in ascending byte order of their keys; repeated keys
// keep their written order among themselves. Readers that must report the
// same first error however a file orders its keys visit members this way.
std::vector<const Member*> members_by_key(const Content& node);

// A record read the way a derived serde struct reads a JSON map whose keys
// are sorted. An object: members in ascending byte order of their keys (see
// members_by_key); a field goes to `read_field`, a field met twice is
// "duplicate field `x`", other members go to `read_other` when given and are
// skipped otherwise. An array: element i is field i, read in order; where the
// array has ended, a field with `defaulted[i]` keeps the caller's value and a
// field without is "invalid length i, expected struct X with N elements" (i is
// the position, not the array's length); after the last field, surplus
// elements are "invalid length L, expected fewer elements in array". Any
// other value: "invalid type: ..., expected struct X". shape.required_elements
// is not used: `defaulted` says which positions may be left out.
Read<FieldSet> read_struct(const Content& node, const RecordShape& shape, std::span<const bool> defaulted,
                           FieldReader read_field);
Read<FieldSet> read_struct(const Content& node, const RecordShape& shape, std::span<const bool> defaulted,
                           FieldReader read_field, MemberReader read_other);

// An array, element by element; else "invalid type: ..., expected a sequence".
Status read_seq(const Content& node, ElementReader read_element);
// An object, member by member in written order (repeated keys included); else
// "invalid type: ..., expected a map".
Status read_map(const Content& node, MemberReader read_member);

// Elements of an array, each read by `read` (a reader of one value).
template <class F, class T = detail::read_type_t<F>>
Read<std::vector<T>> read_vec(const Content& node, F&& read) {
    std::vector<T> out;
    out.reserve(node.items().size());
    Status st = read_seq(node, [&](std::size_t, const Content& v) -> Status {
        Read<T> r = read(v);
        if (!r) return err(std::move(r).error());
        out.push_back(std::move(*r));
        return {};
    });
    if (!st) return err(std::move(st).error());
    return out;
}

// Members of an object keyed by their text, each value read by `read`; a
// repeated key keeps its last value, as serde's maps do.
template <class F, class T = detail::read_type_t<F>>
Read<std::map<std::string, T, std::less<>>> read_string_map(const Content& node, F&& read) {
    std::map<std::string, T, std::less<>> out;
    Status st = read_map(node, [&](std::string_view key, const Content& v) -> Status {
        Read<T> r = read(v);
        if (!r) return err(std::move(r).error());
        out.insert_or_assign(std::string(key), std::move(*r));
        return {};
    });
    if (!st) return err(std::move(st).error());
    return out;
}

// null is none, anything else is read by `read`.
template <class F, class T = detail::read_type_t<F>>
Read<std::optional<T>> read_optional(const Content& node, F&& read) {
    if (node.is_null()) return std::optional<T>();
    Read<T> r = read(node);
    if (!r) return err(std::move(r).error());
    return std::optional<T>(std::move(*r));
}

// An absent value (nullptr, as from Content::find) is none as well.
template <class F, class T = detail::read_type_t<F>>
Read<std::optional<T>> read_optional(const Content* node, F&& read) {
    if (!node) return std::optional<T>();
    return read_optional(*node, std::forward<F>(read));
}

// ---- enumerations -------------------------------------------------------------

// One value of an externally tagged enumeration: "Name", or an object with
// exactly one member {"Name": data}.
struct Variant {
    std::size_t index = 0;          // into the names given
    const Content* data = nullptr;  // the member's value; nullptr for the "Name" form
    Position position;              // of the name
};

// Unknown names are "unknown variant `x`, expected ..." listing `names`; an
// object with more or fewer members "invalid value: map, expected map with a
// single key"; any other value "invalid type: ..., expected string or map".
Read<Variant> read_variant(const Content& node, std::span<const std::string_view> names);
// A variant without data: "Name" or {"Name": null}; other data is
// "invalid type: ..., expected unit".
Status unit_variant(const Variant& variant);
// The data of a variant that carries some; the "Name" form is
// "invalid type: unit variant, expected <what>" (expected::newtype_variant, ...).
Read<const Content*> variant_data(const Variant& variant, std::string_view what = expected::newtype_variant);

// An enumeration of unit variants only, named in declaration order.
Read<std::size_t> read_unit_variant(const Content& node, std::span<const std::string_view> names);

template <class E>
Read<E> read_enum(const Content& node, std::span<const std::string_view> names) {
    auto index = read_unit_variant(node, names);
    if (!index) return err(std::move(index).error());
    return static_cast<E>(*index);
}

// "data did not match any variant of untagged enum X" at the value.
Error untagged_error(const Content& node, std::string_view enum_name);

// Tries each reader in order; the first success, converted to T, wins. When
// all fail their errors are dropped for the untagged message.
template <class T, class... F>
Read<T> read_untagged(const Content& node, std::string_view enum_name, F&&... readers) {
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

// ---- text to value in one call ------------------------------------------------

// Parses `text` (one JSON value) and reads it with `read`, a reader of one
// value such as read_u32 or a lambda filling a record.
template <class F, class T = detail::read_type_t<F>>
Read<T> read(std::string_view text, F&& reader, const ParseOptions& options = {}) {
    auto content = parse(text, options);
    if (!content) return err(std::move(content).error());
    return reader(*content);
}

}  // namespace veltrana::base::json
