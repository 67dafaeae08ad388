// Parsing one locale's TOML text into its text map.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/toml/edit.hpp"

namespace tessaline::i18n::catalog {

namespace toml = veltrana::base::toml;

namespace {

// Deeper tables than this are left out rather than risk the stack; real
// catalogs nest two levels.
constexpr std::size_t max_table_depth = 64;

// The value written back as TOML: integers in decimal, strings as basic
// strings, arrays and tables inline.
void append_toml_text(std::string& out, const toml::Node& node, std::size_t depth) {
    switch (node.kind()) {
        // Strings reach this case only as items of an array or inline table, where they need
        // quotes; flatten stores a string value itself without them.
        case toml::Kind::String: out += toml::format_string(*node.as_string()); return;
        case toml::Kind::Integer: {
            const toml::Integer& i = *node.as_integer();
            // An overflowed integer has no usable magnitude, so its raw text is kept instead.
            if (i.overflowed) {
                out += node.raw();
            } else {
                // The sign is held apart from the magnitude: -5 is a negative flag and 5.
                if (i.negative) out += '-';
                out += std::to_string(i.magnitude);
            }
            return;
        }
        case toml::Kind::Float: out += node.raw(); return;
        case toml::Kind::Boolean: out += *node.as_bool() ? "true" : "false"; return;
        case toml::Kind::Datetime: out += node.as_datetime()->to_string(); return;
        case toml::Kind::Array: {
            out += '[';
            bool first = true;
            for (const toml::Node& item : node) {
                if (!first) out += ", ";
                first = false;
                // The depth carries on from the count flatten started, so nested tables and arrays
                // share one limit.
                if (depth < max_table_depth) append_toml_text(out, item, depth + 1);
            }
            out += ']';
            return;
        }
        // Reached only for tables somewhere inside an array, because flatten descends into the
        // others itself.
        case toml::Kind::Table: {
            // Without this case an empty table would come out with two spaces between its braces.
            if (node.entries().empty()) {
                out += "{}";
                return;
            }
            out += "{ ";
            bool first = true;
            for (const toml::Entry& entry : node.entries()) {
                if (!first) out += ", ";
                first = false;
                out += toml::format_key(entry.key);
                out += " = ";
                if (depth < max_table_depth) append_toml_text(out, entry.value(), depth + 1);
            }
            out += " }";
            return;
        }
    }
}

void flatten(TextMap& map, std::string_view prefix, const toml::Node& table, std::size_t depth) {
    // Pointers are sorted instead of entries, which leaves the document's own order alone and
    // copies no values.
    std::vector<const toml::Entry*> entries;
    entries.reserve(table.entries().size());
    for (const toml::Entry& entry : table.entries()) entries.push_back(&entry);
    // Byte order, so that which of two equal paths wins does not depend on
    // the order the texts were written in.
    std::sort(entries.begin(), entries.end(),
              [](const toml::Entry* a, const toml::Entry* b) { return a->key < b->key; });
    for (const toml::Entry* entry : entries) {
        std::string key;
        if (prefix.empty()) {
            key = entry->key;
        } else {
            key.reserve(prefix.size() + 1 + entry->key.size());
            key.append(prefix).append(".").append(entry->key);
        }
        const toml::Node& value = entry->value();
        if (value.is_table()) {
            // The root has depth 0, so tables up to 64 levels below it are kept and deeper ones
            // dropped. A table never gets a text of its own, and an empty one leaves no trace in
            // the map.
            if (depth < max_table_depth) flatten(map, key, value, depth + 1);
            continue;
        }
        std::string text;
        if (value.is_string()) {
            text = *value.as_string();
        } else {
            append_toml_text(text, value, depth);
        }
        // The later of two equal paths wins. A quoted top-level key "a.b" and key b of table a
        // both give "a.b"; "a" sorts before "a.b", so the quoted key is inserted last and replaces
        // the other.
        map.insert_or_assign(std::move(key), std::move(text));
    }
}

}  // namespace

void flatten_table(TextMap& map, std::string_view prefix, const toml::Node& table) { flatten(map, prefix, table, 0); }

// Keys and texts are copied into the map's own strings, so neither the parsed document nor the
// map's builder needs to stay alive after the return. On a parse error no partial map is returned,
// just the error moved out of the result.
veltrana::base::Result<TextMap, toml::ParseError> load_locale(std::string_view text) {
    auto document = toml::parse(text);
    if (!document) return veltrana::base::err(std::move(document).error());
    TextMap map;
    flatten_table(map, "", document->root());
    return map;
}

// Gives exactly one map per pair, whether or not the text parses, since lookups use a pair's index
// to find its map.
std::vector<TextMap> load_all_locales(std::span<const LocaleText> locales) {
    std::vector<TextMap> texts;
    texts.reserve(locales.size());
    for (const LocaleText& locale : locales) {
        auto map = load_locale(locale.toml);
        if (map) {
            texts.push_back(std::move(*map));
            continue;
        }
        VLOG_ERROR("tessaline_i18n::catalog", "Failed to parse UI text catalog",
                   veltrana::base::log::field("language", locale.code),
                   veltrana::base::log::debug_field("error", map.error().to_string()));
        // Keeps later maps in place: if the second of three texts is broken, the third still has
        // index 2. Lookups in the empty map find nothing and move on along the fallback chain.
        texts.emplace_back();
    }
    return texts;
}

}  // namespace tessaline::i18n::catalog
