/*
 * Builds a chart of wubi roots in keyboard order from a tab-separated table. Rows are first
 * grouped by key letter, then the keys are laid out along the three keyboard rows. The glyphs
 * refer to the table's text instead of owning it, so that text must outlive the chart;
 * shared_chart keeps both for the life of the program.
 */
#include "veltrana-core/wubi_roots/chart.hpp"

#include "chaizi/data_file.hpp"

#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <string>

namespace veltrana::core::wubi_roots {

namespace detail = chaizi::detail;
namespace text = base::text;
namespace numbers = base::numbers;

namespace {

constexpr std::string_view log_target = "wubi_roots";
constexpr std::string_view table_name = "五笔字根表";
constexpr std::array<std::string_view, 3> keyboard_rows = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};

// Words separated by white space; the words that read as numbers count, and
// only exactly four of them make a region.
std::optional<Region> region_of(std::string_view field) {
    float values[4] = {};
    std::size_t kept = 0;
    std::size_t pos = 0;
    while (pos < field.size()) {
        auto is_space = [&](std::size_t at, std::size_t* len) {
            auto d = text::decode_utf8(field, at);
            *len = d.length;
            return text::is_white_space(d.scalar);
        };
        std::size_t len = 0;
        if (is_space(pos, &len)) {
            pos += len;
            continue;
        }
        std::size_t end = pos;
        while (end < field.size() && !is_space(end, &len)) end += len;
        auto number = numbers::parse_f32(field.substr(pos, end - pos));
        if (number.ok()) {
            // Numbers past the fourth are counted but not stored, so five are rejected without
            // writing beyond the array.
            if (kept < 4) values[kept] = *number;
            ++kept;
        }
        pos = end;
    }
    if (kept != 4) return std::nullopt;
    return Region{values[0], values[1], values[2], values[3]};
}

// Text that is no number, or one above 255, gives no zone.
std::optional<std::uint8_t> zone_of(std::string_view field) {
    auto zone = numbers::parse_int<std::uint8_t>(field, numbers::PlusSign::Allowed);
    if (!zone.ok()) return std::nullopt;
    return *zone;
}

}  // namespace

Chart parse_glyph_table(std::string_view table) {
    std::vector<Key> keys;
    {
        detail::SkippedRows skipped(log_target, table_name);
        detail::for_each_line(table, [&](std::size_t number, std::string_view line) {
            if (line.empty() || line.front() == '#') return;
            auto fields = detail::split(line, '\t');
            // A bad row is skipped and the rest still load, while a bad region or zone only leaves
            // that value unset.
            if (fields.size() != 7) return skipped.skip(number, "not 7 columns");
            if (fields[0].empty()) return skipped.skip(number, "empty key column");
            // Only the first character of the column names the key.
            char32_t letter = text::decode_utf8(fields[0], 0).scalar;
            Glyph glyph{fields[3], fields[6], region_of(fields[5])};
            for (Key& key : keys) {
                if (key.letter == letter) {
                    key.glyphs.push_back(glyph);
                    return;
                }
            }
            // The zone comes from the first row of a letter; later rows add only their glyph.
            keys.push_back(Key{{glyph}, letter, zone_of(fields[1])});
        });
    }
    Chart chart;
    for (std::size_t r = 0; r < keyboard_rows.size(); ++r) {
        for (char letter : keyboard_rows[r]) {
            // A letter absent from the table still gets its place, with no glyphs. Table keys
            // other than the capitals in keyboard_rows, lower-case letters included, do not reach
            // the chart.
            Key key;
            key.letter = static_cast<char32_t>(letter);
            for (const Key& k : keys) {
                if (k.letter == key.letter) {
                    key = k;
                    break;
                }
            }
            chart.rows[r].push_back(std::move(key));
        }
    }
    return chart;
}

const Chart& shared_chart() {
    // The glyphs borrow from this text, so it lives as long as the chart.
    static const std::string text =
        detail::read_installed_table(glyph_file, max_glyph_table_bytes, log_target, table_name).value_or(std::string());
    // Built once, on the first call, and after the text it refers to. If the table cannot be read
    // the text is empty, and the chart has all its keys but no glyphs.
    static const Chart chart = parse_glyph_table(text);
    return chart;
}

}  // namespace veltrana::core::wubi_roots
