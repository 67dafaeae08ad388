#pragma once
// The listing of every dictionary-like file the engine may load: the
// installation's base and domain dictionaries, the user's imported and
// downloaded dictionaries, code tables, auxiliary-code tables (built-in, the
// user's and the schemes'), the scheme catalogues and the downloaded
// glossaries. Files are opened only to describe them; nothing here writes a
// dictionary. A user file taken out of the library is moved into a folder
// "removed" beside it, never deleted.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-platform/library_entry.hpp"

namespace veltrana::settings::library {

// The entries are the platform's description of one file.
using platform::library::code_table_scheme;
using platform::library::LibraryEntry;
using platform::library::LibraryKind;
using platform::library::open_aux_file;
using platform::library::open_code_table;
using platform::library::open_dictionary;

// A scheme of a catalogue as the lists show it.
struct SchemeName {
    std::string id;
    std::string name;
    // A shape-code scheme's own rules, where the configuration sets none.
    bool auto_commit = true;
    bool top = true;

    friend bool operator==(const SchemeName&, const SchemeName&) = default;
};

// Every list keeps the order in which its files were found.
struct Library {
    std::vector<LibraryEntry> builtin;      // data/generated/dicts
    std::vector<LibraryEntry> user;         // custom/dicts, then downloads/dicts
    std::vector<LibraryEntry> code_tables;  // custom/code_dicts
    std::vector<LibraryEntry> builtin_aux;  // data/generated/codes
    std::vector<LibraryEntry> user_aux;     // custom/codes
    std::vector<LibraryEntry> scheme_aux;   // one per auxiliary-code scheme
    std::vector<SchemeName> code_schemes;
    std::vector<SchemeName> shuangpin_schemes;
    std::vector<LibraryEntry> glossaries;  // downloads/glossaries
    std::vector<core::Language> glossary_languages;
    std::optional<LibraryEntry> base;  // data/generated/dict.vt

    friend bool operator==(const Library&, const Library&) = default;
};

// The whole listing, read afresh.
Library scan();

// Replaces only the scheme lists (scheme_aux, code_schemes, shuangpin_schemes).
void reload(Library& library);

// builtin_aux, user_aux, then scheme_aux, each id once (its first entry).
std::vector<std::reference_wrapper<const LibraryEntry>> unique_code_tables(const Library& library);

// The display name of the code scheme with this id, else the id.
std::string code_scheme_name(const Library& library, std::string_view id);

// The user's folder of the kind (custom/dicts, custom/code_dicts,
// custom/codes); none without user folders. Imports write there.
std::optional<std::filesystem::path> user_folder(LibraryKind kind);

struct FoundFile {
    std::filesystem::path folder;
    std::filesystem::path path;
};

// Which user folders a lookup searches: all of the kind's (the user's own
// imports, then the downloads), or the downloads folder alone, for the
// download shelf's Delete, which must never touch the user's own import of
// the same name.
enum class Scope : std::uint8_t { All, Downloads };

// The first user file of the kind whose listed name is the id, or the text
// "library.gone". Built-in files are never found.
base::Result<FoundFile, std::string> find_file(LibraryKind kind, std::string_view id, Scope scope = Scope::All);

// Moves the file into "removed" beside it (replacing a file of that name
// there); the error text otherwise.
base::Result<void, std::string> remove(LibraryKind kind, std::string_view id, Scope scope = Scope::All);

}  // namespace veltrana::settings::library
