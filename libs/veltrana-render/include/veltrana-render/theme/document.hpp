#pragma once
// A theme document, `theme.json`, is JSON with comments that names a parent
// theme with "extends" and writes only what it changes. Reading one gives the
// merged JSON value of the whole theme: comments and trailing commas blanked
// in place (so error positions point into the user's file), the parent chain
// fetched through a resolver and merged key by key beneath the document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/function_ref.hpp"
#include "veltrana-base/json/content.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::render::theme {

namespace json = veltrana::base::json;

// The id of the base theme, which ends every chain.
inline constexpr std::string_view base_theme_id = "veltrana";

// How many ancestors a theme may have: the theme itself and at most four
// more, the last of which must be the base theme.
inline constexpr int max_extends_depth = 4;

// Why a theme could not be read.
struct ThemeError {
    enum class Kind : std::uint8_t {
        Read,         // the file could not be read; `text` says why
        Parse,        // not JSON, or a value that does not fit the records
        UnknownBase,  // `text` is the parent named (or the written "extends" value)
        TooDeep,      // `text` is the parent that could not be fetched any more
        // Components that use themselves or nest too deeply; `text` names them.
        Components,
    };
    Kind kind = Kind::Parse;
    std::string text;
    json::Error parse;  // Parse only

    static ThemeError read(std::string what) { return {Kind::Read, std::move(what), {}}; }
    static ThemeError parse_error(json::Error e) { return {Kind::Parse, {}, std::move(e)}; }
    static ThemeError unknown_base(std::string id) { return {Kind::UnknownBase, std::move(id), {}}; }
    static ThemeError too_deep(std::string id) { return {Kind::TooDeep, std::move(id), {}}; }
    static ThemeError components(std::string what) { return {Kind::Components, std::move(what), {}}; }

    // "cannot read theme file: …", "invalid theme file: …",
    // "unknown base theme …", "theme inheritance too deep at …",
    // "invalid components: …".
    std::string display() const;
};

template <class T>
using ThemeResult = veltrana::base::Result<T, ThemeError>;

// The text of a parent theme by its id, or nothing for an id it does not know.
using ThemeResolver = veltrana::base::FunctionRef<std::optional<std::string_view>(std::string_view id)>;

// The normalised text read as one JSON value (nesting capped), with repeated
// keys of an object folded into the last one written, as a map keeps them.
ThemeResult<json::Content> parse_theme_text(std::string_view text);

// The document read and merged over its parent chain.
ThemeResult<json::Content> read_theme_document(std::string_view text, ThemeResolver resolver,
                                               std::string_view base_id = base_theme_id);

// One step of the chain: `value` (a document's own value) merged over its
// resolved parent. `own_id` is the document's own "meta.id", when it has one.
ThemeResult<json::Content> resolve_extends(json::Content value, std::optional<std::string_view> own_id,
                                           ThemeResolver resolver, std::string_view base_id, int depth);

// The child merged over the parent: objects key by key, recursively; any
// other child value (arrays, scalars, null) replaces the parent's whole.
json::Content merge_json(json::Content parent, json::Content child);

// The string value of the document's top-level "extends", or nothing when
// the text does not read, has no such key or names no string.
std::optional<std::string> parent_theme_id(std::string_view text);

}  // namespace veltrana::render::theme
