#pragma once
// The UI text catalog: translated texts compiled into a program, looked up by
// a dotted key ("candidate_menu.pin") in the process's UI language.
//
// A catalog is a static value over an embedded table of (locale code, TOML
// text) pairs; the library holds no texts of its own, each component defines
// its catalog over its own table (see tessaline_i18n_embed_catalog in this
// library's CMakeLists.txt). The TOML texts are parsed once, at the first
// lookup, into one map per locale, and never change afterwards, so texts
// handed out are borrowed for the life of the process.
//
// A lookup tries the UI locale (ASCII case ignored); only when no locale has
// that code, its part before the first "-"; then "en"; then the table's first
// locale; and last answers with the key itself:
//
//   catalog::set_locale("ja");
//   lookup_catalog_text(engine_catalog(), "panel.chinese");   // "Chinese"
//   catalog::text_with_args(engine_catalog(), "panel.translate_to", {{"language", "English"}});
//
// The UI locale is one value for the whole process, shared by every catalog.

#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/document.hpp"

namespace tessaline::i18n::catalog {

// One pair of an embedded table: a BCP 47 style code ("zh-Hans") and that
// locale's TOML text, both static data.
struct LocaleText {
    std::string_view code;
    std::string_view toml;
};

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Dotted key to text; looked up by string_view without allocating.
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

class Catalog {
public:
    // `locales` must outlive the catalog; its order matters: the first pair is
    // the last resort of every lookup.
    constexpr explicit Catalog(std::span<const LocaleText> locales) noexcept : locales_(locales) {}
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    std::span<const LocaleText> locales() const { return locales_; }

    // The text maps, one per pair of the table in table order, built on the
    // first call (a second thread waits until they are complete). A locale
    // whose text is not valid TOML has an empty map and is logged once.
    std::span<const TextMap> init() const;

    // (locale code, the locale's own `meta.name`, or the code without one),
    // one pair per locale in table order; for a language picker.
    std::vector<std::pair<std::string_view, std::string_view>> languages() const;

    // The texts of `key` in every locale that has it, in table order, each
    // distinct text once; for finding a window whatever language it shows.
    std::vector<std::string_view> texts_in_all_locales(std::string_view key) const;

private:
    std::span<const LocaleText> locales_;
    mutable std::once_flag built_;
    // Never freed: texts borrowed from the maps must outlive every static
    // destructor that might still show one.
    mutable const std::vector<TextMap>* texts_ = nullptr;
};

// The text of `key` (matched exactly) in the current UI locale, along the
// fallback chain; the key itself when no locale has it, in which case the
// result borrows from `key`. Never fails, allocates nothing once built.
std::string_view lookup_catalog_text(const Catalog& catalog, std::string_view key);

// A named argument of text_with_args: the value is kept as text.
struct Arg {
    std::string_view name;
    std::string value;

    template <class T>
    Arg(std::string_view n, const T& v) : name(n), value(to_text(v)) {}

private:
    template <class T>
    static std::string to_text(const T& v) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(v));
        } else if constexpr (std::is_same_v<T, bool>) {
            return v ? "true" : "false";
        } else if constexpr (requires { { v.to_string() } -> std::convertible_to<std::string>; }) {
            return v.to_string();
        } else {
            return fmt::format("{}", v);
        }
    }
};

// The text of `key` with each argument's "{name}" filled, the arguments
// applied one after another to the text built so far. A placeholder that no
// argument names stays as written; there is no escape for braces.
std::string text_with_args(const Catalog& catalog, std::string_view key, std::span<const Arg> args);
inline std::string text_with_args(const Catalog& catalog, std::string_view key, std::initializer_list<Arg> args) {
    return text_with_args(catalog, key, std::span<const Arg>(args.begin(), args.size()));
}
// The filling step alone, on any text.
std::string fill_placeholders(std::string_view text, std::span<const Arg> args);

// ---- the process's UI locale ------------------------------------------------------

// Sets the UI locale: the request is trimmed and normalised; an empty request
// asks for the system's UI language ("zh-Hans" when it names none).
// Configuration loaders pass "system" as "" and an empty value as "zh-Hans".
void set_locale(std::string_view request);
// The current locale code; the system's UI language when nothing was set yet.
// The code stays valid for the life of the process, whatever is set later.
std::string_view current_locale();
// zh_CN.UTF-8 → "zh-Hans", zh-TW / zh-Hans-HK → "zh-Hant", en_US.UTF-8 →
// "en-US"; codes other than zh keep their case.
std::string normalize_locale(std::string_view code);
// Stores an already normalised code unless the same code is in place.
void store_locale(std::string code);

// ---- building the maps -------------------------------------------------------------

// One locale's TOML text into a new map, or the TOML reader's error.
veltrana::base::Result<TextMap, veltrana::base::toml::ParseError> load_locale(std::string_view toml);
// Every pair of the table in order; a broken text is logged and gives an empty map.
std::vector<TextMap> load_all_locales(std::span<const LocaleText> locales);
// Inserts the values of `table` under "prefix.key" (or "key" with an empty
// prefix), entries in byte order of their keys, nested tables recursively;
// values that are not strings go in as their TOML text.
void flatten_table(TextMap& map, std::string_view prefix, const veltrana::base::toml::Node& table);

}  // namespace tessaline::i18n::catalog

namespace tessaline::i18n {
using catalog::Catalog;
using catalog::lookup_catalog_text;
}  // namespace tessaline::i18n
