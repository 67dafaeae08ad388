#pragma once
// Rows the shortcut, advanced, aux-code, dictionaries and usage pages build
// the same way: a switch or a choice bound to one message, and the page
// stack put into its frame once every part was built.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-platform/library_entry.hpp"
#include "panel/blocks.hpp"

namespace veltrana::panel::rows {

// A switch row whose handler is named by page and key.
Node switch_setting(Ctx& c, std::string_view page, std::string_view key, std::string label, std::string help, bool on,
                    Msg kind);
// A choice row sending `kind` with the chosen index.
Node choice_setting(Ctx& c, std::string_view page, std::string_view key, std::string label, std::string help,
                    const std::vector<std::string>& labels, std::size_t current, Msg kind);
// A list row of a dictionary or table file: keyed by its path, so that two
// files of one name never share a row; named by the file's id; the summary
// from what the file says of itself. Ticking and removal are the page's.
CheckRowSpec file_row(platform::library::LibraryKind kind, const std::string& id, const std::filesystem::path& path,
                      bool built_in);
// The import button and, 12 to its right, its hint.
Node import_row(Ctx& c, std::string_view key, std::string label, Msg kind, std::string hint);
// The first failed part, or the parts stacked `gap` apart in the page frame.
Node finish_page(Ctx& c, std::string title, float gap, std::vector<Node> parts);
// The first failed part, or the parts stacked `gap` apart.
Node finish_stack(Ctx& c, float gap, std::vector<Node> parts);

}  // namespace veltrana::panel::rows
