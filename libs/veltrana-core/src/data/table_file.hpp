#pragma once
// The one reader of the installation's table files (emoji, symbols,
// kaomoji, the panel catalog, decompositions, strokes, tones, wubi roots):
// bounded, regular files only, checked against the data build's manifest,
// and every refusal logged with the table it costs.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::data {

// The bytes of a table file; none, after a warning under `target` naming the
// table and the path, when the file is missing, not a regular file (a FIFO, a
// device), larger than `max_bytes`, unreadable, or not the file the data
// build made. The table's feature is then off.
std::optional<std::string> read_table_file(const std::filesystem::path& path, std::size_t max_bytes,
                                           std::string_view target, std::string_view table);

struct InstalledTable {
    std::filesystem::path path;
    std::string text;
};

// read_table_file of the resource folder's file `relative`
// ("data/generated/tones.tsv"), with the path it read; none, logged,
// without a resource folder.
std::optional<InstalledTable> read_installed_file(std::string_view relative, std::size_t max_bytes,
                                                  std::string_view target, std::string_view table);
// The same, the text alone.
std::optional<std::string> read_installed_table(std::string_view relative, std::size_t max_bytes,
                                                std::string_view target, std::string_view table);

}  // namespace veltrana::core::data
