/*
 * Turns nodes of a parsed tree into typed values, or into errors worded by the serde helpers and
 * placed at a position in the text. The scalar readers test the node's kind and range; the record,
 * sequence and map readers walk a container and hand each child to a callback, stopping at the
 * first failure. The record readers return a FieldSet of the fields seen, which the caller can
 * then check with require. Variants are read in two steps: the name first, then the data it
 * carries, if there is any.
 */
#include "veltrana-base/json/read.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrana::base::json {
namespace {

// Wrong kind and wrong range are told apart: for an 8-bit unsigned target, 300 is a value error,
// while "300" in quotes or 3.0 is a type error.
template <class T>
Read<T> read_integer(const Content& node, std::string_view expected) {
    using L = std::numeric_limits<T>;
    // Content::signed_integer stores zero and up as unsigned, so this branch also serves signed
    // targets; only the upper limit can be broken here.
    if (const std::uint64_t* u = node.as_unsigned()) {
        if (*u > static_cast<std::uint64_t>(L::max())) return err(value_error(node, expected));
        return static_cast<T>(*u);
    }
    if (const std::int64_t* i = node.as_signed()) {
        // The unsigned case must be split off at compile time: a signed node holds a negative
        // number, which no unsigned type can take, and the lower-limit test below is meant for
        // signed types only.
        if constexpr (std::is_unsigned_v<T>) {
            return err(value_error(node, expected));
        } else {
            if (*i < static_cast<std::int64_t>(L::min())) return err(value_error(node, expected));
            return static_cast<T>(*i);
        }
    }
    return err(type_error(node, expected));
}

// Integers are accepted where a float is wanted. Those beyond 2^53 may be rounded to the nearest
// double.
std::optional<double> number_value(const Content& node) {
    if (const Float* f = node.as_float()) return f->value;
    if (const std::uint64_t* u = node.as_unsigned()) return static_cast<double>(*u);
    if (const std::int64_t* i = node.as_signed()) return static_cast<double>(*i);
    return std::nullopt;
}

// The index returned is the one the field callbacks and Variant use, so the order of the names is
// part of the contract with the caller.
std::optional<std::size_t> find_name(std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return std::nullopt;
}

// Members are visited in document order, so with several bad members the one written first is
// reported. A null read_other means that unknown members are skipped.
Read<FieldSet> read_record_impl(const Content& node, const RecordShape& shape, FieldReader read_field,
                                const MemberReader* read_other) {
    FieldSet seen(shape.fields, node.end());
    if (node.is_object()) {
        for (const Member& m : node.members()) {
            auto field = find_name(shape.fields, m.key);
            if (!field) {
                if (!read_other) continue;
                if (Status st = (*read_other)(m.key, m.value); !st) return err(std::move(st).error());
                continue;
            }
            // A repeated known key fails at its second occurrence, before its value is read.
            // Unknown keys are not checked for repeats here.
            if (!seen.mark(*field)) return err(Error(serde::duplicate_field(m.key), m.key_position));
            if (Status st = read_field(*field, m.value); !st) return err(std::move(st).error());
        }
        return seen;
    }
    if (node.is_array()) {
        // Present elements are read before the length is judged, as serde
        // visits a sequence: a bad first element is reported before a short array.
        auto items = node.items();
        // The loop is bounded by both sizes: surplus elements are never passed to read_field,
        // which has no field for them. With 3 fields, 2 of them required, an array of 1 has
        // element 0 read and then fails with length 1.
        for (std::size_t i = 0; i < items.size() && i < shape.fields.size(); ++i) {
            seen.mark(i);
            if (Status st = read_field(i, items[i]); !st) return err(std::move(st).error());
        }
        if (items.size() < shape.required_elements || items.size() > shape.fields.size()) {
            return err(Error(
                serde::invalid_length(items.size(), serde::struct_with_elements(shape.name, shape.fields.size())),
                node.end()));
        }
        return seen;
    }
    return err(type_error(node, "struct " + std::string(shape.name)));
}

// Differs from read_record_impl in two ways: members are visited in key order, which changes which
// of several errors is reported, and a short array is accepted only where each absent element is
// marked as defaulted.
Read<FieldSet> read_struct_impl(const Content& node, const RecordShape& shape, std::span<const bool> defaulted,
                                FieldReader read_field, const MemberReader* read_other) {
    FieldSet seen(shape.fields, node.end());
    if (node.is_object()) {
        for (const Member* m : members_by_key(node)) {
            auto field = find_name(shape.fields, m->key);
            if (!field) {
                if (!read_other) continue;
                if (Status st = (*read_other)(m->key, m->value); !st) return err(std::move(st).error());
                continue;
            }
            if (!seen.mark(*field)) return err(Error(serde::duplicate_field(m->key), m->key_position));
            if (Status st = read_field(*field, m->value); !st) return err(std::move(st).error());
        }
        return seen;
    }
    if (node.is_array()) {
        auto items = node.items();
        // The loop runs over the fields, not the elements, so each absent position is judged in
        // turn. With 3 fields and only the last one defaulted, 2 elements pass, while 1 element
        // fails at index 1 with length 1.
        for (std::size_t i = 0; i < shape.fields.size(); ++i) {
            if (i < items.size()) {
                seen.mark(i);
                if (Status st = read_field(i, items[i]); !st) return err(std::move(st).error());
                continue;
            }
            // defaulted may be shorter than the field list; fields past its end count as not
            // defaulted. A defaulted field stays unmarked in the result, so the caller can tell
            // that it was not read.
            if (i < defaulted.size() && defaulted[i]) continue;
            return err(Error(serde::invalid_length(i, serde::struct_with_elements(shape.name, shape.fields.size())),
                             node.end()));
        }
        // Surplus is judged last, so a bad element among the known fields is reported before the
        // excess length.
        if (items.size() > shape.fields.size()) {
            return err(Error(serde::invalid_length(items.size(), expected::fewer_elements), node.end()));
        }
        return seen;
    }
    return err(type_error(node, "struct " + std::string(shape.name)));
}

}  // namespace

// Describes what was found, for the error texts. Each dereference relies on kind() agreeing with
// the accessor of the same case; a new kind needs its own case, or it is described as a map.
serde::Unexpected unexpected(const Content& node) {
    switch (node.kind()) {
        case Content::Kind::Null: return serde::Unexpected::unit();
        case Content::Kind::Bool: return serde::Unexpected::boolean(*node.as_bool());
        case Content::Kind::Unsigned: return serde::Unexpected::unsigned_integer(*node.as_unsigned());
        case Content::Kind::Signed: return serde::Unexpected::signed_integer(*node.as_signed());
        case Content::Kind::Float: return serde::Unexpected::floating(node.as_float()->value);
        case Content::Kind::String: return serde::Unexpected::string(*node.as_string());
        case Content::Kind::Array: return serde::Unexpected::seq();
        case Content::Kind::Object: break;
    }
    return serde::Unexpected::map();
}

// For a node of the wrong kind. The error stands at the node's own position, unlike missing fields
// and wrong lengths, which are reported at its end.
Error type_error(const Content& node, std::string_view expected) {
    return Error(serde::invalid_type(unexpected(node), expected), node.position());
}

// For a node of a suitable kind whose content does not fit, such as a number out of range.
Error value_error(const Content& node, std::string_view expected) {
    return Error(serde::invalid_value(unexpected(node), expected), node.position());
}

Error error_at(const Content& node, std::string message) { return Error(std::move(message), node.position()); }

Read<bool> read_bool(const Content& node) {
    if (const bool* b = node.as_bool()) return *b;
    return err(type_error(node, serde::expected::boolean));
}

Read<std::string> read_string(const Content& node) {
    if (const std::string* s = node.as_string()) return *s;
    return err(type_error(node, serde::expected::string));
}

// The view borrows the node's string, so the tree must outlive it and stay unchanged; read_string
// gives a copy instead.
Read<std::string_view> read_str(const Content& node) {
    if (const std::string* s = node.as_string()) return std::string_view(*s);
    return err(type_error(node, serde::expected::string));
}

// A string that is not a single character is a value error; anything but a string is a type error.
Read<char32_t> read_char(const Content& node) {
    const std::string* s = node.as_string();
    if (!s) return err(type_error(node, serde::expected::character));
    if (auto c = text::single_scalar(*s)) return *c;
    return err(value_error(node, serde::expected::character));
}

Read<std::uint8_t> read_u8(const Content& node) { return read_integer<std::uint8_t>(node, serde::expected::u8); }
Read<std::uint16_t> read_u16(const Content& node) { return read_integer<std::uint16_t>(node, serde::expected::u16); }
Read<std::uint32_t> read_u32(const Content& node) { return read_integer<std::uint32_t>(node, serde::expected::u32); }
Read<std::uint64_t> read_u64(const Content& node) { return read_integer<std::uint64_t>(node, serde::expected::u64); }
Read<std::size_t> read_usize(const Content& node) { return read_integer<std::size_t>(node, serde::expected::usize); }
Read<std::int8_t> read_i8(const Content& node) { return read_integer<std::int8_t>(node, serde::expected::i8); }
Read<std::int16_t> read_i16(const Content& node) { return read_integer<std::int16_t>(node, serde::expected::i16); }
Read<std::int32_t> read_i32(const Content& node) { return read_integer<std::int32_t>(node, serde::expected::i32); }
Read<std::int64_t> read_i64(const Content& node) { return read_integer<std::int64_t>(node, serde::expected::i64); }

Read<float> read_f32(const Content& node) {
    auto v = number_value(node);
    if (!v) return err(type_error(node, serde::expected::f32));
    // Rust's `as f32`: nearest float, infinite from half a step past the
    // largest one. A plain C++ conversion out of range is undefined.
    double magnitude = std::fabs(*v);
    // Between the largest float and the halfway point to 2^128 the result is still the largest
    // float: 3.4028235e38 gives that, 3.4028236e38 gives infinity. The halfway point itself goes
    // to infinity, hence >=.
    if (magnitude > std::numeric_limits<float>::max()) {
        float limit = magnitude >= 0x1.ffffffp127 ? std::numeric_limits<float>::infinity()
                                                  : std::numeric_limits<float>::max();
        return *v > 0 ? limit : -limit;
    }
    return static_cast<float>(*v);
}

Read<double> read_f64(const Content& node) {
    if (auto v = number_value(node)) return *v;
    return err(type_error(node, serde::expected::f64));
}

Status read_unit(const Content& node) {
    if (node.is_null()) return {};
    return err(type_error(node, expected::unit));
}

Status FieldSet::require(std::initializer_list<std::size_t> required) const {
    return require(std::span<const std::size_t>(required.begin(), required.size()));
}

// Reports one missing field per call, at the end position given when the set was made. Fields
// absent from the list passed in may be missing without an error.
Status FieldSet::require(std::span<const std::size_t> required) const {
    if (auto missing = seen_.first_missing(required)) return err(Error(serde::missing_field(*missing), end_));
    return {};
}

Read<FieldSet> read_record(const Content& node, const RecordShape& shape, FieldReader read_field) {
    return read_record_impl(node, shape, read_field, nullptr);
}

// read_other is a by-value parameter, so its address is good for the whole call and must not be
// kept beyond it.
Read<FieldSet> read_record(const Content& node, const RecordShape& shape, FieldReader read_field,
                           MemberReader read_other) {
    return read_record_impl(node, shape, read_field, &read_other);
}

// The sort is stable so that equal keys keep their document order: b, a, a becomes a, a, b, and
// read_struct_impl then reports the duplicate at the later "a". The pointers refer to the node's
// own members, and a node that is not an object gives an empty list.
std::vector<const Member*> members_by_key(const Content& node) {
    auto members = node.members();
    std::vector<const Member*> out;
    out.reserve(members.size());
    for (const Member& m : members) out.push_back(&m);
    std::stable_sort(out.begin(), out.end(), [](const Member* a, const Member* b) { return a->key < b->key; });
    return out;
}

Read<FieldSet> read_struct(const Content& node, const RecordShape& shape, std::span<const bool> defaulted,
                           FieldReader read_field) {
    return read_struct_impl(node, shape, defaulted, read_field, nullptr);
}

Read<FieldSet> read_struct(const Content& node, const RecordShape& shape, std::span<const bool> defaulted,
                           FieldReader read_field, MemberReader read_other) {
    return read_struct_impl(node, shape, defaulted, read_field, &read_other);
}

// An empty array succeeds without a call to read_element. Elements already handed over before a
// failure are not taken back, so the callback's target may be partly filled.
Status read_seq(const Content& node, ElementReader read_element) {
    if (!node.is_array()) return err(type_error(node, serde::expected::sequence));
    auto items = node.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (Status st = read_element(i, items[i]); !st) return st;
    }
    return {};
}

// Repeated keys are passed on each time, in document order; whether the last one wins or it is an
// error is up to read_member.
Status read_map(const Content& node, MemberReader read_member) {
    if (!node.is_object()) return err(type_error(node, serde::expected::map));
    for (const Member& m : node.members()) {
        if (Status st = read_member(m.key, m.value); !st) return st;
    }
    return {};
}

// Two forms are accepted: a bare string "a" gives the index with null data, and {"a": 1} gives the
// index with data pointing at the 1 inside the tree. The Variant therefore must not outlive the
// node.
Read<Variant> read_variant(const Content& node, std::span<const std::string_view> names) {
    if (const std::string* name = node.as_string()) {
        auto index = find_name(names, *name);
        if (!index) return err(Error(serde::unknown_variant(*name, names), node.position()));
        return Variant{*index, nullptr, node.position()};
    }
    if (node.is_object()) {
        auto members = node.members();
        // Both {} and an object with two or more members are refused before any name is looked up.
        if (members.size() != 1) return err(value_error(node, expected::single_key_map));
        const Member& m = members.front();
        auto index = find_name(names, m.key);
        if (!index) return err(Error(serde::unknown_variant(m.key, names), m.key_position));
        return Variant{*index, &m.value, m.key_position};
    }
    return err(type_error(node, expected::string_or_map));
}

// Both "a" and {"a": null} count as a unit variant; any other data is a type error at that data.
Status unit_variant(const Variant& variant) {
    if (!variant.data) return {};
    return read_unit(*variant.data);
}

// The reverse of unit_variant: the bare string form is refused, since it has no data to point at.
Read<const Content*> variant_data(const Variant& variant, std::string_view what) {
    if (variant.data) return variant.data;
    return err(Error(serde::invalid_type(serde::Unexpected::other("unit variant"), what), variant.position));
}

// The name is checked before the data, so an unknown variant is reported even if its data is wrong
// as well.
Read<std::size_t> read_unit_variant(const Content& node, std::span<const std::string_view> names) {
    auto variant = read_variant(node, names);
    if (!variant) return err(std::move(variant).error());
    if (Status st = unit_variant(*variant); !st) return err(std::move(st).error());
    return variant->index;
}

Error untagged_error(const Content& node, std::string_view enum_name) {
    return Error(serde::untagged_no_match(enum_name), node.end());
}

}  // namespace veltrana::base::json
