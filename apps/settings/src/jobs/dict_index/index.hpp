#pragma once
// The makers' dictionary index ("index.json", kept as the cache file
// dict-index.json) and the manifest of one download ("manifest.json"), read
// strictly: a field given twice, a missing field, a wrong type or a number
// that is negative, fractional or out of range rejects the whole document.
//
// Ids, tags and part names become file and folder names under the downloads
// folder, and a download's temporary folder is later removed with everything
// in it; a name that could step out of its folder is therefore never let
// through (see is_safe_name).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::settings::jobs::dict_index {

// What an index entry downloads. Unknown kind names read as `other`.
enum class DictKind : std::uint8_t { base, extra, glossary, wordlist, other };

struct Author {
    std::string name;
    std::optional<std::string> url;

    friend bool operator==(const Author&, const Author&) = default;
};

struct DictEntry {
    std::string id;
    std::string name;
    DictKind kind = DictKind::other;
    std::optional<std::string> language;
    std::string version;
    std::string tag;
    std::uint64_t bytes = 0;
    std::uint16_t vt_format = 0;
    std::string license;
    std::string description;
    Author author;
    bool official = false;

    friend bool operator==(const DictEntry&, const DictEntry&) = default;
};

// Size and SHA-256 (64 lowercase hexadecimal digits) of some bytes.
struct Piece {
    std::uint64_t bytes = 0;
    std::string sha256;

    friend bool operator==(const Piece&, const Piece&) = default;
};

struct Part {
    std::string name;
    std::uint64_t bytes = 0;
    std::string sha256;

    friend bool operator==(const Part&, const Part&) = default;
};

struct Manifest {
    std::string tag;
    Piece archive;
    std::vector<Part> parts;

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The largest index or manifest document read, in bytes.
inline constexpr std::size_t max_document_bytes = 524'288;

// A name that may become one path component: 1 to 64 bytes of ASCII letters,
// digits, '.', '_' and '-', starting with a letter or digit, and without "..".
bool is_safe_name(std::string_view name);

// The usable entries of an index document, in document order, or a text in
// the user's language: "download.bad_index" with the reader's description
// for any syntax or structure fault, "download.index_too_new" for a format
// other than 1. Entries with vt_format 0, of a kind other than extra or a
// glossary with a known language, or whose id or tag is not a safe name are
// left out silently.
base::Result<std::vector<DictEntry>, std::string> read_index(std::string_view bytes);

// A manifest document under the same rules; the error is the reader's own
// description (position and cause), to be put into the caller's message.
// Part names that are not safe names are refused like any other fault.
base::Result<Manifest, std::string> read_manifest(std::string_view bytes);

// The install name of an entry: "glossary-" and the two-letter code for a
// glossary of a known language, else the id.
std::string install_name(const DictEntry& entry);

// The two-letter code ("zh", "en", "ja", "es", "vi", "de") of a language
// text as the index writes it, none when it names no known language.
std::optional<std::string_view> language_code(std::string_view text);

}  // namespace veltrana::settings::jobs::dict_index
