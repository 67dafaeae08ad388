#pragma once
// The symbol panel as the UI thread draws it: the group and tab strips, the
// visible rows of the grid, and the translation draft with the candidates
// under it when the translation group is shown.

#include "veltrana-platform/candidate_menu.hpp"
#include "veltrana-platform/config/values.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::server::ui {

// One cell of the grid or of the candidate page: empty, or an entry.
struct PanelCell {
    bool empty = true;
    std::string text;
    platform::CandidateKind kind = platform::CandidateKind::Symbol;
    // The entry's name or reading, shown as its tooltip.
    std::optional<std::string> detail;
    friend bool operator==(const PanelCell&, const PanelCell&) = default;
};

// The translation group's draft box and the composition serving it.
struct PanelDraftView {
    std::string text;
    std::size_t cursor = 0;
    // (start, end) in characters when something is selected.
    std::optional<std::pair<std::size_t, std::size_t>> selection;
    std::string placeholder;
    // The typed composition, whose candidates are listed under the draft.
    std::string composition;
    // The candidate page: the absolute indexes [page_first, page_end), its
    // cells in order, and the highlighted candidate's place on it.
    std::uint64_t page_first = 0;
    std::uint64_t page_end = 0;
    std::vector<PanelCell> candidates;
    std::uint64_t highlight_offset = 0;
    friend bool operator==(const PanelDraftView&, const PanelDraftView&) = default;
};

struct PanelView {
    // The group kinds in panel order, one entry per group.
    std::vector<std::uint8_t> visible_kinds;
    // The shown group's place among them.
    std::uint64_t current_group = 0;
    // The tabs of the current group and the current one among them.
    std::vector<std::string> tabs;
    std::uint64_t current_tab = 0;
    // The translation group's header line; empty elsewhere.
    std::string status;
    // The visible rows of the grid, each padded to the column count.
    std::vector<std::vector<PanelCell>> rows;
    std::uint64_t columns = 0;
    // The highlighted cell counted from the first visible cell; none when it
    // is outside the visible rows.
    std::optional<std::uint64_t> highlighted;
    // "row/rows" for a grid of two rows or more.
    std::optional<std::string> page_label;
    platform::config::Appearance appearance = platform::config::Appearance::System;
    std::optional<PanelDraftView> draft;
    friend bool operator==(const PanelView&, const PanelView&) = default;
};

}  // namespace veltrana::server::ui
