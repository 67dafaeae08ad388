/*
 * Supplies the theme readers with error values and with checks for scalars, closed word sets and
 * records, on top of the JSON layer. The plain scalar readers refuse null and the optional ones
 * turn it into none. Errors carry the start of the value, except that a duplicate points at its
 * repeated key and a missing field at the end of the value. DepthGuard keeps a count of nested
 * guards per thread.
 */
#include "theme/read_support.hpp"

namespace veltrana::render::theme::detail {
namespace {

std::string found(const Content& node) {
    if (node.is_null()) return "null";
    return json::unexpected(node).describe();
}

// One counter per thread, so reads running side by side do not add to each other's depth.
thread_local std::size_t node_depth = 0;

}  // namespace

ReadError wrong_type(const Content& node, std::string_view expected) {
    return ReadError("invalid type: " + found(node) + ", expected " + std::string(expected), node.position());
}

ReadError wrong_value(const Content& node, std::string_view expected) {
    return ReadError("invalid value: " + found(node) + ", expected " + std::string(expected), node.position());
}

ReadError message_at(const Content& node, std::string message) { return ReadError(std::move(message), node.position()); }

ReadError untagged(const Content& node, std::string_view name) { return json::untagged_error(node, name); }

Read<float> f32(const Content& node) {
    if (node.is_null()) return err(wrong_type(node, serde::expected::f32));
    return json::read_f32(node);
}

// Two outcomes stay apart: null succeeds with an empty optional, while a wrong type is an error.
Read<std::optional<float>> optional_f32(const Content& node) {
    if (node.is_null()) return std::optional<float>();
    auto v = f32(node);
    if (!v) return err(std::move(v).error());
    return std::optional<float>(*v);
}

Read<bool> boolean(const Content& node) {
    if (const bool* b = node.as_bool()) return *b;
    return err(wrong_type(node, serde::expected::boolean));
}

Read<std::string> string(const Content& node) {
    if (const std::string* s = node.as_string()) return *s;
    return err(wrong_type(node, serde::expected::string));
}

Read<std::optional<std::string>> optional_string(const Content& node) {
    if (node.is_null()) return std::optional<std::string>();
    if (const std::string* s = node.as_string()) return std::optional<std::string>(*s);
    return err(wrong_type(node, serde::expected::string));
}

Read<std::size_t> unit_word(const Content& node, std::span<const std::string_view> names) {
    if (node.as_string() || node.is_object()) {
        // Checked before read_variant, so {} and an object with two keys are both told that a
        // single key is needed.
        if (node.is_object() && node.members().size() != 1) return err(wrong_value(node, json::expected::single_key_map));
        auto v = json::read_variant(node, names);
        if (!v) return err(std::move(v).error());
        // With the names "normal" and "italic", {"italic": null} gives 1, while {"italic": 3} is
        // refused with the error placed at the 3.
        if (v->data && !v->data->is_null()) return err(wrong_type(*v->data, json::expected::unit));
        return v->index;
    }
    return err(wrong_type(node, json::expected::string_or_map));
}

Read<json::FieldSet> record(const Content& node, const json::RecordShape& shape, std::span<const bool> defaulted,
                            json::FieldReader read_field) {
    if (!node.is_object() && !node.is_array()) return err(wrong_type(node, "struct " + std::string(shape.name)));
    return json::read_struct(node, shape, defaulted, read_field);
}

Status read_record(const Content& node, const json::RecordShape& shape, std::span<const bool> defaulted,
                   std::initializer_list<std::size_t> required, json::FieldReader read_field) {
    // The callback has already filled the caller's record when require runs, so on a missing field
    // the record is partly written.
    auto seen = record(node, shape, defaulted, read_field);
    if (!seen) return err(std::move(seen).error());
    return seen->require(required);
}

std::vector<const json::Member*> sorted(const Content& node) { return json::members_by_key(node); }

ReadError duplicate(const json::Member& m) { return ReadError(serde::duplicate_field(m.key), m.key_position); }

ReadError missing(const Content& node, std::string_view field) {
    return ReadError(serde::missing_field(field), node.end());
}

DepthGuard::DepthGuard() {
    // At the cap the counter is left alone and the guard remembers that in exceeded_. The
    // constructor cannot stop the read itself; its owner has to ask exceeded() before going
    // deeper.
    if (node_depth >= base::json::max_depth) {
        exceeded_ = true;
        return;
    }
    ++node_depth;
}

DepthGuard::~DepthGuard() {
    // A refused guard added nothing, so it must take nothing away; otherwise the count would sink
    // below the number of live guards.
    if (!exceeded_) --node_depth;
}

}  // namespace veltrana::render::theme::detail
