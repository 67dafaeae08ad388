#pragma once
// The blocks both tabs of the statistics page are built from: the stat tile
// and its grid, tables of equal-width columns, the padded paragraph, the
// value row, and the texts of the vocabulary and cloud request lines.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"
#include "veltrana-predict/usage.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::stats {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

// Caption, large figure, muted lines, on the control fill with a card's border.
Result<NodeId> stat_tile(ui::FrameScene& f, const Look& look, std::string caption, std::string figure,
                         std::vector<std::string> lines);
// The tiles in pairs that never split: one line when the page is wide
// enough, else the second pair below the first.
Result<NodeId> tile_grid(ui::FrameScene& f, const Look& look, const std::vector<NodeId>& tiles);
// A wrapping information text in the text colour, 12 units above and below.
Result<NodeId> paragraph(ui::FrameScene& f, const Look& look, std::string text);
// A settings row whose control is the value as plain text.
Result<NodeId> value_row(ui::FrameScene& f, const Look& look, std::string title, std::optional<std::string> tip,
                         std::string value);
Result<NodeId> table_cell(ui::FrameScene& f, const Look& look, std::string text, std::uint16_t weight,
                          tessaline::Color color, bool first);
Result<NodeId> table_row(ui::FrameScene& f, const Look& look, std::string first, std::vector<std::string> cells,
                         bool header);
Result<NodeId> level_table(ui::FrameScene& f, const Look& look,
                           std::span<const learning::vocabulary_book::LevelStats> levels);
Result<NodeId> token_counts(ui::FrameScene& f, const Look& look, const predict::ApiUsageStats& totals);

std::string vocabulary_line(const learning::vocabulary_book::VocabularyStats& counts);
std::string cloud_counts(const predict::ApiUsageStats& totals);
std::string none_yet();

}  // namespace veltrana::settings::view::pages::stats
