/*
 * Turns a theme's JSON text, comments allowed, into one document merged over the themes it
 * extends. Each text is parsed and its repeated keys folded, then the chain is climbed by
 * recursion and each child is laid over its resolved parent on the way back. The climb ends at the
 * base theme, which is also the parent of a theme that names none. The first failure is passed
 * back as a ThemeError in place of a document.
 */
#include "veltrana-render/theme/document.hpp"

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltrana-base/json/jsonc.hpp"
#include "veltrana-base/json/pointer.hpp"
#include "veltrana-base/json/writer.hpp"

namespace veltrana::render::theme {

namespace {

// Objects keep one member per key, the last written, where the first stood.
// The nesting cap of the parser bounds the recursion.
void fold_repeated_keys(json::Content& value) {
    if (auto* items = value.mutable_items()) {
        for (auto& item : *items) fold_repeated_keys(item);
        return;
    }
    auto* members = value.mutable_members();
    if (!members) return;
    std::unordered_map<std::string, std::size_t> slot;
    slot.reserve(members->size());
    std::vector<json::Member> kept;
    kept.reserve(members->size());
    for (auto& m : *members) {
        // With the keys a, b, a the result is a, b, and a holds its second value. The map has its
        // own copy of the key, so moving the member afterwards is harmless.
        auto [at, fresh] = slot.try_emplace(m.key, kept.size());
        if (fresh) {
            kept.push_back(std::move(m));
        } else {
            kept[at->second].value = std::move(m.value);
            kept[at->second].key_position = m.key_position;
        }
    }
    *members = std::move(kept);
    // Runs after the repeats are dropped, so replaced values are not folded for nothing.
    for (auto& m : *members) fold_repeated_keys(m.value);
}

// The view points into `doc` and is good only while that stays in place.
std::optional<std::string_view> own_id_of(const json::Content& doc) {
    const json::Content* id = json::pointer(doc, "/meta/id");
    if (id == nullptr || id->as_string() == nullptr) return std::nullopt;
    return std::string_view(*id->as_string());
}

}  // namespace

std::string ThemeError::display() const {
    switch (kind) {
        case Kind::Read:
            return "cannot read theme file: " + text;
        case Kind::Parse:
            return "invalid theme file: " + parse.to_string();
        case Kind::UnknownBase:
            return "unknown base theme " + text;
        case Kind::TooDeep:
            return "theme inheritance too deep at " + text;
        case Kind::Components:
            return "invalid components: " + text;
    }
    return text;
}

ThemeResult<json::Content> parse_theme_text(std::string_view text) {
    auto value = json::parse(json::strip_jsonc(text));
    if (!value) return base::err(ThemeError::parse_error(std::move(value).error()));
    fold_repeated_keys(*value);
    return std::move(*value);
}

ThemeResult<json::Content> read_theme_document(std::string_view text, ThemeResolver resolver,
                                               std::string_view base_id) {
    auto value = parse_theme_text(text);
    if (!value) return base::err(std::move(value).error());
    // Copied, because the next step moves the document the id was read from.
    std::optional<std::string> own;
    if (auto id = own_id_of(*value)) own.emplace(*id);
    return resolve_extends(std::move(*value), own, resolver, base_id, 0);
}

ThemeResult<json::Content> resolve_extends(json::Content value, std::optional<std::string_view> own_id,
                                           ThemeResolver resolver, std::string_view base_id, int depth) {
    std::string parent_id;
    bool named = false;
    if (auto* members = value.mutable_members()) {
        for (auto it = members->begin(); it != members->end(); ++it) {
            if (it->key != "extends") continue;
            json::Content extends = std::move(it->value);
            // Removing the member keeps "extends" out of the merged result. The iterator is
            // invalid from here on, and both ways out leave the loop.
            members->erase(it);
            if (extends.as_string() == nullptr) {
                return base::err(ThemeError::unknown_base(json::to_string(extends)));
            }
            parent_id = *extends.as_string();
            named = true;
            break;
        }
    }
    if (!named) {
        // Without this stop the base theme would become its own parent.
        if (own_id && *own_id == base_id) return value;
        parent_id = std::string(base_id);
    }
    // Also ends a circle, such as two themes that extend each other, which would otherwise never
    // reach the base.
    if (depth >= max_extends_depth) return base::err(ThemeError::too_deep(std::move(parent_id)));
    std::optional<std::string_view> parent_text = resolver(parent_id);
    if (!parent_text) return base::err(ThemeError::unknown_base(std::move(parent_id)));
    auto parent = parse_theme_text(*parent_text);
    if (!parent) return base::err(std::move(parent).error());
    // The parent goes by the id it was looked up with, not by one written in its own text.
    auto resolved = resolve_extends(std::move(*parent), std::string_view(parent_id), resolver, base_id, depth + 1);
    if (!resolved) return base::err(std::move(resolved).error());
    return merge_json(std::move(*resolved), std::move(value));
}

// Objects merge key by key; otherwise the child's value replaces the parent's whole, arrays
// included. Parent {"a":{"x":1,"y":2},"b":[1,2]} with child {"a":{"y":3},"b":[4]} gives
// {"a":{"x":1,"y":3},"b":[4]}. Parent keys keep their places and new ones follow.
json::Content merge_json(json::Content parent, json::Content child) {
    auto* into = parent.mutable_members();
    auto* from = child.mutable_members();
    if (into == nullptr || from == nullptr) return child;
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(into->size());
    for (std::size_t i = 0; i < into->size(); ++i) index.try_emplace((*into)[i].key, i);
    for (auto& m : *from) {
        auto at = index.find(m.key);
        if (at == index.end()) {
            index.emplace(m.key, into->size());
            into->push_back(std::move(m));
        } else {
            json::Member& target = (*into)[at->second];
            target.value = merge_json(std::move(target.value), std::move(m.value));
            target.key_position = m.key_position;
        }
    }
    return parent;
}

// Reports only a parent the text names itself. Text that does not parse and an "extends" that is
// not a string both give nothing, and the base theme is not filled in.
std::optional<std::string> parent_theme_id(std::string_view text) {
    auto value = json::parse(json::strip_jsonc(text));
    if (!value) return std::nullopt;
    const json::Content* extends = value->find("extends");
    if (extends == nullptr || extends->as_string() == nullptr) return std::nullopt;
    return *extends->as_string();
}

}  // namespace veltrana::render::theme
