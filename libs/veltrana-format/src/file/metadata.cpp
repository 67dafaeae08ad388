/*
 * Converts Metadata to TOML text and back, driven by one numbering of the fields. A Field number
 * selects both the key in field_names and the member in text_field(), so writing and reading agree
 * on which key belongs to which member. Entries is the one numeric field, and both directions
 * handle it before they reach text_field().
 */
#include "veltrana-format/file/metadata.hpp"

#include <array>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"

namespace veltrana::format::file {

namespace toml = base::toml;
namespace de = base::toml::de;

namespace {

// The order must match field_names, as the values are used as indexes into it; it also sets the
// order of the lines written.
enum Field : std::size_t { Name, License, Attribution, Source, Version, Description, Entries, Generator };

constexpr std::array<std::string_view, 8> field_names = {"name",        "license", "attribution", "source",
                                                         "version",     "description", "entries",  "generator"};
constexpr de::RecordShape shape{"Metadata", field_names, field_names.size()};

// A template so that to_toml() gets pointers to const strings and from_toml() gets writable ones.
// Entries gives null, and the callers dereference without a test, so they must branch on it first.
template <class M>
auto text_field(M& m, std::size_t field) -> decltype(&m.name) {
    switch (field) {
        case Name: return &m.name;
        case License: return &m.license;
        case Attribution: return &m.attribution;
        case Source: return &m.source;
        case Version: return &m.version;
        case Description: return &m.description;
        case Generator: return &m.generator;
        default: return nullptr;
    }
}

}  // namespace

base::Result<std::string, FormatError> Metadata::to_toml() const {
    toml::Document doc;
    for (std::size_t f = 0; f < field_names.size(); ++f) {
        base::Result<void, toml::EditError> set = {};
        if (f == Entries) {
            set = toml::set(doc, {field_names[f]}, toml::Value(entries));
        } else {
            const std::string& text = *text_field(*this, f);
            // Only the description is skipped; another empty text is still written, as in license
            // = "".
            if (f == Description && text.empty()) continue;
            set = toml::set(doc, {field_names[f]}, toml::Value(std::string_view(text)));
        }
        if (!set) return base::err(FormatError::metadata_serialize(set.error().message));
    }
    return doc.to_string();
}

base::Result<Metadata, FormatError> Metadata::from_toml(std::string_view text) {
    auto doc = toml::parse(text);
    if (!doc) return base::err(FormatError::metadata_toml(de::from_parse_error(doc.error()).render(text)));
    Metadata m;
    auto seen = de::read_record(doc->root(), shape, [&](std::size_t f, const toml::Node& v) -> de::Status {
        if (f == Entries) return de::assign(m.entries, de::read_u64(v));
        return de::assign(*text_field(m, f), de::read_string(v));
    });
    if (!seen) return base::err(FormatError::metadata_toml(seen.error().render(text)));
    // Runs after the record is read, so a wrong value type is reported ahead of a missing name.
    if (auto st = seen->require({Name}); !st) return base::err(FormatError::metadata_toml(st.error().render(text)));
    return m;
}

}  // namespace veltrana::format::file
