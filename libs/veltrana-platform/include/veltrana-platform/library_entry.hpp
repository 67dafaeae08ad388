#pragma once
// What the settings programs show of one dictionary-like file the engine
// may load (a dictionary, a code table, an auxiliary-code table): its name,
// licence, version and entry count, read through the engine's own file
// kinds. Files are opened only to describe them; nothing here writes one.
// Also the lister of a folder's dictionary files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::platform::library {

enum class LibraryKind : std::uint8_t { Dictionary = 0, CodeTable = 1, AuxCodeTable = 2 };

struct LibraryEntry {
    // The file stem; "base" for the base dictionary; a scheme's id for its table.
    std::string id;
    std::string name;
    std::string license;
    std::string version;
    std::uint64_t entries = 0;
    // The file could not be opened.
    bool broken = false;

    friend bool operator==(const LibraryEntry&, const LibraryEntry&) = default;
};

// Describes one file; a file that does not open gives a broken entry (and a
// warning in the log).
LibraryEntry open_dictionary(LibraryKind kind, std::string_view id, const std::filesystem::path& path);
// A code table (a source or a container) named "id（label）".
LibraryEntry open_code_table(std::string_view id, const std::filesystem::path& path, std::string_view label);
// An auxiliary-code table container, named by its metadata, else by the id.
LibraryEntry open_aux_file(std::string_view id, const std::filesystem::path& path);

// The code-table scheme id of a code-table source file: the rest of a first
// line "# scheme:", trimmed, else "wubi86"; none when it cannot be read.
std::optional<std::string> code_table_scheme(const std::filesystem::path& path);

struct Listed {
    std::string stem;
    std::filesystem::path path;
};

// Regular files whose name does not start with "." and whose extension is
// ".vt" or ".tsv", by stem, a ".vt" before a ".tsv" of the same stem (so
// that removal and export act on the container). A folder that does not
// exist or cannot be read lists nothing; nothing below it is visited, so
// files in "removed" are never seen again.
std::vector<Listed> dictionary_files(const std::filesystem::path& folder);

}  // namespace veltrana::platform::library
