#pragma once
// The small readers every theme record shares, on top of the strict JSON
// layer. Theme messages name a found null "null" (the JSON layer's own
// readers call it a unit value), so the type errors of these records go
// through here.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/json/read.hpp"
#include "veltrana-render/theme/values.hpp"

namespace veltrana::render::theme::detail {

namespace json = base::json;
namespace serde = base::serde;
using base::err;

// "invalid type: <found>, expected <what>", a found null named "null".
ReadError wrong_type(const Content& node, std::string_view expected);
// "invalid value: ..." with the same wording.
ReadError wrong_value(const Content& node, std::string_view expected);
// Any message, at the value.
ReadError message_at(const Content& node, std::string message);
// "data did not match any variant of untagged enum <name>", at the value's end.
ReadError untagged(const Content& node, std::string_view name);

Read<float> f32(const Content& node);
Read<std::optional<float>> optional_f32(const Content& node);
Read<bool> boolean(const Content& node);
Read<std::string> string(const Content& node);
Read<std::optional<std::string>> optional_string(const Content& node);

// The elements of a JSON array, each read by `read`; else "a sequence".
template <class F, class T = typename std::invoke_result_t<F&, const Content&>::value_type>
Read<std::vector<T>> list(const Content& node, F&& read) {
    if (!node.is_array()) return err(wrong_type(node, serde::expected::sequence));
    std::vector<T> out;
    out.reserve(node.items().size());
    for (const Content& item : node.items()) {
        Read<T> r = read(item);
        if (!r) return err(std::move(r).error());
        out.push_back(std::move(*r));
    }
    return out;
}

// The members of a JSON object in key order, each value read by `read`; else
// "a map". A repeated name keeps its last value.
template <class M, class F>
Status name_map(const Content& node, M& out, F&& read) {
    if (!node.is_object()) return err(wrong_type(node, serde::expected::map));
    for (const json::Member* m : json::members_by_key(node)) {
        auto r = read(m->value);
        if (!r) return err(std::move(r).error());
        out.insert_or_assign(m->key, std::move(*r));
    }
    return {};
}

// A word of a closed set: a JSON string, or an object whose only key is the
// word with the value null. Gives the word's index in `names`.
Read<std::size_t> unit_word(const Content& node, std::span<const std::string_view> names);

template <class E>
Read<E> word(const Content& node, std::span<const std::string_view> names) {
    auto i = unit_word(node, names);
    if (!i) return err(std::move(i).error());
    return static_cast<E>(*i);
}

// A record by key (ascending byte order) or by position; null and other
// values refused naming "struct <name>". `defaulted` marks the positions an
// array may leave out.
Read<json::FieldSet> record(const Content& node, const json::RecordShape& shape, std::span<const bool> defaulted,
                            json::FieldReader read_field);

// record() followed by the check of the required fields, in declared order.
Status read_record(const Content& node, const json::RecordShape& shape, std::span<const bool> defaulted,
                   std::initializer_list<std::size_t> required, json::FieldReader read_field);

// null is none, anything else read by `read`.
template <class T, class F>
Status optional_into(std::optional<T>& out, const Content& v, F&& read) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    return json::assign(out, read(v));
}

// Visits the members of an object in ascending key order, for records whose
// keys are looked up by hand (the node envelope, tagged objects).
std::vector<const json::Member*> sorted(const Content& node);

// A known key of a buffered object given twice: "duplicate field `x`".
ReadError duplicate(const json::Member& m);
// "missing field `x`" at the end of the value.
ReadError missing(const Content& node, std::string_view field);

// Bounds how deep node trees are read, whatever built the value: past the
// cap the read fails with "recursion limit exceeded" instead of exhausting
// the stack.
class DepthGuard {
public:
    DepthGuard();
    ~DepthGuard();
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool exceeded() const { return exceeded_; }

private:
    bool exceeded_ = false;
};

}  // namespace veltrana::render::theme::detail
