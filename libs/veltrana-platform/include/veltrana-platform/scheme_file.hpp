#pragma once
// scheme.toml, the file that describes a scheme folder. Three kinds of scheme
// share the one format and the one set of scheme folders: shuangpin layouts,
// aux-code schemes and shape-code schemes. Each catalogue reads every file it
// meets with its own kind's reader and then looks at `type`, so a file is
// always read whole, and keys of the other kinds are simply not keys of the
// record in use (they are dropped like any unknown key).
//
// The readers check kinds of values only: texts stay exactly as written
// (the catalogues trim where they need to), tables keep their entries in byte
// order of the keys, and what a text means (a layout name, a rule, a table
// file) is the catalogue's business.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/de.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-platform/config/toml_value.hpp"

namespace veltrana::platform::scheme_file {

namespace de = base::toml::de;
using config::toml_value::OneOrMany;
using config::toml_value::OneOrManyTable;
using config::toml_value::TextTable;

// The descriptive keys, common to every kind; they stand at the top level of
// scheme.toml beside the kind's own keys.
struct SchemeMeta {
    std::string author;
    std::string version;
    std::string description;
    std::string license;

    friend bool operator==(const SchemeMeta&, const SchemeMeta&) = default;
};

inline constexpr std::string_view default_table = "table.tsv";

// A shuangpin layout (also described as `shuangpin_schemes::Descriptor`).
struct ShuangpinSchemeFile {
    std::string type;
    std::string name;
    std::string base;        // a built-in layout to start from; blank: from nothing
    TextTable initials;      // key character -> initial
    OneOrManyTable finals;   // key character -> final or finals
    OneOrManyTable zero;     // syllable without an initial -> its two-key spelling(s)
    SchemeMeta meta;
};

// An aux-code scheme (also described as `aux_schemes::Descriptor`).
struct AuxSchemeFile {
    std::string type;
    std::string name;
    std::string table{default_table};  // a file name inside the scheme folder
    TextTable words;                   // word length -> word-code rule
    SchemeMeta meta;
};

// A shape-code scheme (also described as `code_schemes::Descriptor`).
struct CodeSchemeFile {
    std::string type;
    std::string name;
    std::string table{default_table};
    bool auto_commit = true;
    bool top = true;
    std::optional<std::size_t> code_length;  // present even when written as 0
    std::string phrase_rule;                 // kept as written, not parsed
    SchemeMeta meta;
};

// A failed read together with the text it points into, so that it can be
// shown with line, column and the offending line.
struct ReadError {
    de::Error error;
    std::string source;

    // Several lines: position, the offending line with a marker, the message.
    std::string render() const { return error.render(source); }
    // One line for a log field: "line 3, column 7: <message> in `key.path`".
    std::string one_line() const;
};

// Root table of a parsed scheme.toml -> record. A value of the wrong kind
// (the descriptive keys included) fails the whole file; unknown keys never do.
de::Read<ShuangpinSchemeFile> read_shuangpin(const base::toml::Node& root);
de::Read<AuxSchemeFile> read_aux(const base::toml::Node& root);
de::Read<CodeSchemeFile> read_code(const base::toml::Node& root);

// Text of a scheme.toml -> record; a syntax error is a ReadError too.
base::Result<ShuangpinSchemeFile, ReadError> parse_shuangpin(std::string_view text);
base::Result<AuxSchemeFile, ReadError> parse_aux(std::string_view text);
base::Result<CodeSchemeFile, ReadError> parse_code(std::string_view text);

// One key a kind's reader did not take, kept for SchemeMeta.
using LeftOver = std::pair<std::string_view, const base::toml::Node*>;

// SchemeMeta from the left-over entries: each descriptive key present must be
// a string; every other entry is ignored.
de::Read<SchemeMeta> read_flattened_meta(const std::vector<LeftOver>& left_over);

}  // namespace veltrana::platform::scheme_file
