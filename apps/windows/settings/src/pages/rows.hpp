#pragma once
// Rows the shortcut, advanced, aux-code, dictionaries and usage pages build
// the same way: a switch or a choice bound to one message, and the page
// stack put into its frame once every part was built.

#include <string>
#include <string_view>
#include <vector>

#include "panel/blocks.hpp"

namespace veltrana::panel::rows {

// A switch row whose handler is named by page and key.
Node switch_setting(Ctx& c, std::string_view page, std::string_view key, std::string label, std::string help, bool on,
                    Msg kind);
// A choice row sending `kind` with the chosen index.
Node choice_setting(Ctx& c, std::string_view page, std::string_view key, std::string label, std::string help,
                    const std::vector<std::string>& labels, std::size_t current, Msg kind);
// The first failed part, or the parts stacked `gap` apart in the page frame.
Node finish_page(Ctx& c, std::string title, float gap, std::vector<Node> parts);
// The first failed part, or the parts stacked `gap` apart.
Node finish_stack(Ctx& c, float gap, std::vector<Node> parts);

}  // namespace veltrana::panel::rows
