/*
 * Reads supplement tables and holds the helpers for working with word lists. parse feeds each line
 * to a Reader, which steps from the text before the header through the header into the body. Rows
 * are only stored on the way; finish interprets them once the header has settled which column
 * holds the text and which the code. The remaining functions stand apart: one splits bracketed
 * lists for the header, one tests whether a string divides into known words, and one fits a
 * straight line to points.
 */
#include "veltrana-dictionary/supplement.hpp"

#include "detail/text_lines.hpp"
#include "tables/text_rows.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <cstdint>

namespace veltrana::dictionary::supplement {
namespace {

namespace text = base::text;

bool is_quote(char c) { return c == '\'' || c == '"'; }

// Quotes are removed from each end separately, however many there are and whether or not they
// match: both "'a'" and 'a" become a.
std::string_view strip_quotes(std::string_view s) {
    while (!s.empty() && is_quote(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_quote(s.back())) s.remove_suffix(1);
    return s;
}

// Codes longer than this are not codes of any scheme the tables serve.
constexpr std::size_t max_code_length = 8;

// Upper case is folded before the check, so "Ab" is accepted as "ab", while "a1" or a word of nine
// bytes gives none.
std::optional<std::string> accepted_code(std::string_view word) {
    if (word.size() > max_code_length) return std::nullopt;
    std::string code(word);
    for (char& c : code) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!tables::is_lower_ascii(code)) return std::nullopt;
    return code;
}

// The reader moves only forward through these states, and Body is final.
enum class Region { BeforeHeader, Header, Body };

class Reader {
public:
    void line(std::string_view raw) {
        std::string_view trimmed = text::trim(raw);
        // Once in the body, "---" and "..." lose their meaning and are stored as ordinary rows.
        if (region_ != Region::Body) {
            if (trimmed == "---") {
                region_ = Region::Header;
                return;
            }
            if (trimmed == "...") {
                region_ = Region::Body;
                return;
            }
        }
        switch (region_) {
            case Region::BeforeHeader:
                if (trimmed.empty() || trimmed.starts_with('#')) return;
                // A tab in the first meaningful line means there is no header: the body begins at
                // once, and this line is its first row and must not be lost.
                if (text::trim_end(raw).find('\t') != std::string_view::npos) {
                    region_ = Region::Body;
                    row(raw);
                    return;
                }
                // A header may also start without "---". This line is already part of it, and from
                // here only "..." leads to the body, so lines with tabs are read as header lines
                // too.
                region_ = Region::Header;
                header_line(trimmed);
                return;
            case Region::Header:
                header_line(trimmed);
                return;
            case Region::Body:
                if (trimmed.empty() || trimmed.starts_with('#')) return;
                row(raw);
                return;
        }
    }

    // Moves the table out, so it can be called once per reader, after the last line.
    SupplementTable finish() {
        table_.text_column = 0;
        table_.code_column.reset();
        // Walking backwards lets the first of several equal names win. Columns "code text" give
        // text 1 and code 0. Without a "text" name the text column stays 0; without a "code" name
        // there is no code column.
        for (std::size_t i = columns_.size(); i-- > 0;) {
            if (columns_[i] == "text") table_.text_column = i;
            if (columns_[i] == "code") table_.code_column = i;
        }
        for (std::string_view r : rows_) read_row(r);
        return std::move(table_);
    }

private:
    // Only the end is trimmed: a leading tab stands for an empty first field, and dropping it
    // would shift every column after it.
    void row(std::string_view raw) { rows_.push_back(text::trim_end(raw)); }

    void header_line(std::string_view trimmed) {
        // While a list is open, "- item" lines add to it. Any other line, a blank one included,
        // closes the list and is then itself read as a possible key.
        if (list_ != List::None) {
            if (trimmed.size() >= 2 && trimmed.starts_with("- ")) {
                std::string_view item = strip_quotes(text::trim(trimmed.substr(2)));
                if (!item.empty()) (list_ == List::ImportTables ? table_.import_tables : columns_).emplace_back(item);
                return;
            }
            list_ = List::None;
        }
        std::size_t colon = trimmed.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view key = text::trim(trimmed.substr(0, colon));
        // The split is at the first colon, so the value may contain further colons.
        std::string_view value = text::trim(trimmed.substr(colon + 1));
        if (key.empty() || detail::contains_white_space(key)) return;

        if (key == "name") {
            table_.name = std::string(strip_quotes(value));
        } else if (key == "version") {
            table_.version = std::string(strip_quotes(value));
        } else if (key == "columns") {
            // Replaces the default columns, or those of an earlier "columns" key; import_tables
            // entries, by contrast, add up over repeated keys.
            columns_.clear();
            if (auto items = parse_inline_list(value)) {
                columns_ = std::move(*items);
            } else if (value.empty()) {
                // Rime's own dictionaries list their columns on the lines
                // that follow, one "- name" each.
                list_ = List::Columns;
            } else {
                detail::for_each_word(value, [&](std::string_view w) { columns_.emplace_back(w); });
            }
        } else if (key == "import_tables") {
            if (auto items = parse_inline_list(value)) {
                for (auto& item : *items) table_.import_tables.push_back(std::move(item));
            } else {
                list_ = List::ImportTables;
            }
        }
    }

    // Adds each row to exactly one of the three outcome counts, so together they equal rows. With
    // columns text and code, "x", tab, "ab cd" adds two entries but counts as one row with codes;
    // a code field of "12" is rejected, and a row with only "x" counts as without code.
    void read_row(std::string_view r) {
        ++table_.rows;
        std::optional<std::string_view> text_field;
        std::string_view code_field;
        std::size_t index = 0;
        std::size_t pos = 0;
        // Goes through all fields, since the code column may come before or after the text column.
        while (true) {
            std::size_t tab = r.find('\t', pos);
            std::string_view field = r.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
            if (index == table_.text_column) text_field = field;
            if (table_.code_column && index == *table_.code_column) code_field = field;
            if (tab == std::string_view::npos) break;
            pos = tab + 1;
            ++index;
        }
        if (!text_field || text_field->empty()) {
            ++table_.rejected_rows;
            return;
        }
        if (!table_.code_column) {
            ++table_.rows_without_code;
            return;
        }
        bool any = false;
        detail::for_each_word(code_field, [&](std::string_view word) {
            if (auto code = accepted_code(word)) {
                table_.entries.push_back({std::string(*text_field), std::move(*code)});
                any = true;
            }
        });
        if (any) {
            ++table_.rows_with_codes;
        } else if (!code_field.empty()) {
            ++table_.rejected_rows;
        } else {
            ++table_.rows_without_code;
        }
    }

    Region region_ = Region::BeforeHeader;
    // The key whose "- item" lines follow.
    enum class List { None, ImportTables, Columns };
    List list_ = List::None;
    // Holds when no header names the columns, as in a text that starts straight with rows.
    std::vector<std::string> columns_ = {"text", "code", "weight"};
    // Views into the input of parse, which must stay alive until finish has read them.
    std::vector<std::string_view> rows_;
    SupplementTable table_;
};

}  // namespace

SupplementTable parse(std::string_view input) {
    Reader reader;
    detail::for_each_line(input, [&](std::size_t, std::string_view line) {
        reader.line(line);
        return true;
    });
    return reader.finish();
}

HeaderColumns header_columns() { return {1, 0}; }

// None means the value is not in brackets, which the caller treats differently from the empty list
// that "[]" gives. Blank items are dropped, so [text, "code",] yields text and code. Commas split
// even inside quotes.
std::optional<std::vector<std::string>> parse_inline_list(std::string_view value) {
    if (value.size() < 2 || !value.starts_with('[') || !value.ends_with(']')) return std::nullopt;
    std::string_view inner = value.substr(1, value.size() - 2);
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (true) {
        std::size_t comma = inner.find(',', pos);
        std::string_view piece = inner.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        std::string_view item = strip_quotes(text::trim(piece));
        if (!item.empty()) items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return items;
}

bool is_compound(std::string_view input, base::FunctionRef<bool(std::string_view)> is_word) {
    // bounds[k] is the byte offset of character k, so pieces are measured in characters but cut in
    // bytes. ok[k] says that the first k characters divide into accepted pieces of two or more.
    // For ABCD, ok[4] holds if ABCD is a word, or if AB and CD both are. ok[1] stays false, so
    // three characters pass only as one word. Empty input returns true.
    std::vector<std::size_t> bounds;
    for (auto [offset, length, c] : text::scalar_indices(input)) {
        (void)length;
        (void)c;
        bounds.push_back(offset);
    }
    // The closing offset lets the last piece be cut like the others.
    bounds.push_back(input.size());
    std::size_t n = bounds.size() - 1;
    std::vector<bool> ok(n + 1, false);
    ok[0] = true;
    for (std::size_t k = 2; k <= n; ++k) {
        for (std::size_t j = 0; j + 2 <= k; ++j) {
            if (ok[j] && is_word(input.substr(bounds[j], bounds[k] - bounds[j]))) {
                ok[k] = true;
                break;
            }
        }
    }
    return ok[n];
}

bool is_compound(std::string_view input, const WordSet& words) {
    return is_compound(input, [&](std::string_view piece) { return words.find(piece) != words.end(); });
}

// Least squares: the slope is the summed product of the x and y deviations over the summed squared
// x deviations, and the line passes through the mean point. With means 3 and 7 and slope 2, the
// intercept is 7 - 2 * 3 = 1.
std::optional<Line> fit_line(std::span<const Point> points) {
    // Too few shared words give a line that says more about chance than about
    // the two lists.
    constexpr std::size_t min_points = 100;
    if (points.size() < min_points) return std::nullopt;
    // Negative zero is the neutral start for a floating-point sum: adding -0.0 to it keeps the
    // sign, which a start at 0.0 would lose.
    double sx = -0.0;
    double sy = -0.0;
    for (const Point& p : points) {
        sx += p.x;
        sy += p.y;
    }
    auto n = static_cast<double>(points.size());
    double mx = sx / n;
    double my = sy / n;
    double vxx = -0.0;
    double vxy = -0.0;
    for (const Point& p : points) {
        vxx += (p.x - mx) * (p.x - mx);
        vxy += (p.x - mx) * (p.y - my);
    }
    // Points that share one x have no slope, and dividing would be by zero. The negated form also
    // catches NaN, for which every comparison is false.
    if (!(vxx > 0)) return std::nullopt;
    double slope = vxy / vxx;
    return Line{my - slope * mx, slope};
}

}  // namespace veltrana::dictionary::supplement
