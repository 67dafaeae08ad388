/*
 * Builds a lookup table of characters, their components, readings and strokes from three
 * tab-separated texts. Loading moves the texts into one block owned by the table, and three
 * readers then fill the containers from it. The order matters: the decomposition pass numbers the
 * entries, the stroke pass sorts by those numbers, and the first-letter index consults strokes and
 * aliases. The texts come either from a directory given by the caller or, for the table shared by
 * the process, from the installed files. Bad rows are reported and skipped, so one of them does
 * not stop a load.
 */
#include "veltrana-core/chaizi/table.hpp"

#include "chaizi/data_file.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::chaizi {

namespace text = base::text;

namespace {

constexpr std::string_view log_target = "chaizi::table";
constexpr std::string_view decomposition_name = "拆字表";
constexpr std::string_view stroke_name = "笔顺表";
constexpr std::string_view alias_name = "部件别名表";

using detail::split;

bool is_one_character(std::string_view s) { return text::single_scalar(s).has_value(); }

// The result is a view of the leading bytes of `s`, so it can be looked up in the maps without a
// copy. A Chinese character of three bytes gives three bytes.
std::string_view first_character(std::string_view s) {
    auto d = text::decode_utf8(s, 0);
    return s.substr(0, d.length);
}

char32_t first_scalar(std::string_view s) { return text::decode_utf8(s, 0).scalar; }

// Walks the rows of one table: blank and comment lines are passed over, and
// so is a row whose first column is `header` (a column header of the format);
// a row with fewer than `min_columns` columns or whose first column is not one
// character is reported and skipped; f(number, columns) gets the others.
template <class F>
void for_each_row(std::string_view source, std::size_t min_columns, std::string_view header,
                  detail::SkippedRows& skipped, F&& f) {
    detail::for_each_line(source, [&](std::size_t number, std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        auto cols = split(line, '\t');
        // Tested before the other two checks, so that a header of two characters such as 部件 is not
        // reported as a bad row.
        if (!header.empty() && cols[0] == header) return;
        if (cols.size() < min_columns) return skipped.skip(number, "too few columns");
        if (!is_one_character(cols[0])) return skipped.skip(number, "first column is not one character");
        f(number, cols);
    });
}

// The key of a decomposition: the first reading of every component joined.
std::string key_of(std::string_view readings) {
    std::string key;
    // Apostrophes part the components and commas part the alternative readings of one component,
    // so "mu,mo'cai" gives "mucai". Without a comma find returns npos and the whole group is
    // taken.
    for (std::string_view group : split(readings, '\'')) key += group.substr(0, group.find(','));
    return key;
}

// Reads the three texts with `read` (file, size limit, table name) -> optional
// text. Without decompositions there is nothing to type components for, so
// the other two are not read either.
template <class Read>
Table load_with(Read read) {
    auto decompositions = read(decomposition_file, max_decomposition_bytes, decomposition_name);
    if (!decompositions) return Table();
    auto strokes = read(stroke_file, max_stroke_bytes, stroke_name);
    auto aliases = read(alias_file, max_alias_bytes, alias_name);
    // A stroke or alias text that could not be read becomes an empty one; the decompositions still
    // load without it.
    return Table::load(std::move(*decompositions), strokes ? std::move(*strokes) : std::string(),
                       aliases ? std::move(*aliases) : std::string());
}

}  // namespace

// Keeps the three texts alive for as long as the table that was read from them.
struct Table::Sources {
    std::string decompositions;
    std::string strokes;
    std::string aliases;
};

// These members are defined here, after Sources is complete, because a unique_ptr needs the full
// type to destroy what it owns.
Table::Table() = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;

Table Table::load(std::string decompositions, std::string strokes, std::string aliases) {
    Table table;
    // The texts sit behind a pointer so that moving the Table leaves them at the same address. A
    // short string held directly would carry its characters along, and views into it would dangle.
    table.sources_ = std::make_unique<const Sources>(
        Sources{std::move(decompositions), std::move(strokes), std::move(aliases)});
    const Sources& s = *table.sources_;
    // Must run first: read_strokes looks characters up in entry_of_ and numbers the unknown ones
    // from the final size of entries_.
    table.read_decompositions(s.decompositions);
    table.read_strokes(s.strokes);
    table.read_aliases(s.aliases);
    // Last: letters from strokes and aliases count for every decomposition.
    table.file_first_letters();
    VLOG_DEBUG("chaizi::table", "拆字表已建好", base::log::field("entries", table.entries_.size()),
               base::log::field("decompositions", table.decompositions_.size()),
               base::log::field("keys", table.keys_.size()),
               base::log::field("strokes", table.strokes_by_index_.size()),
               base::log::field("aliases", table.aliases_.size()));
    return table;
}

Table Table::load_files(const std::filesystem::path& root) {
    return load_with([&](std::string_view file, std::size_t limit, std::string_view name) {
        return detail::read_table_file(root / std::filesystem::path(file), limit, log_target, name);
    });
}

// In each row the decompositions, their readings and the optional source marks are lists parted by
// spaces and matched by position.
void Table::read_decompositions(std::string_view source) {
    detail::SkippedRows skipped(log_target, decomposition_name);
    std::size_t dropped = 0;
    for_each_row(source, 4, {}, skipped, [&](std::size_t number, const std::vector<std::string_view>& cols) {

        // The number offered is the size before the push, so it equals the position of the new
        // entry. A character seen again keeps its first entry and first readings, and its further
        // decompositions are attached to that entry.
        auto [found, added] = entry_of_.try_emplace(cols[0], static_cast<std::uint32_t>(entries_.size()));
        if (added) entries_.push_back(Entry{cols[0], cols[1]});
        std::uint32_t entry = found->second;

        auto pieces = split(cols[2], ' ');
        auto readings = split(cols[3], ' ');
        std::vector<std::string_view> sources;
        if (cols.size() > 4) sources = split(cols[4], ' ');
        // Pieces or readings without a partner at the same position are left out.
        std::size_t n = std::min(pieces.size(), readings.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (pieces[i].empty()) continue;
            std::size_t components = text::count_scalars(pieces[i]);
            // One apostrophe means two groups: "mu'mu" fits a piece of two components, while "mu"
            // beside such a piece is dropped.
            std::size_t groups = static_cast<std::size_t>(std::count(readings[i].begin(), readings[i].end(), '\'')) + 1;
            if (components != groups || components > max_components) {
                ++dropped;
                VLOG_DEBUG("chaizi::table", "拆法的部件数和读音组数不符或部件太多，此拆法不用",
                           base::log::field("line", number), base::log::field("components", components),
                           base::log::field("groups", groups));
                continue;
            }
            // A row whose source list is absent or too short leaves the flag false.
            bool traditional = i < sources.size() && sources[i] == "ft";
            decompositions_.push_back(Decomposition{pieces[i], readings[i], entry, traditional});
            // The key leads to the character's entry, not to the decomposition, so two
            // decompositions of one character with equal keys add the same number twice.
            keys_[key_of(readings[i])].push_back(entry);
        }
    });
    for (auto& [key, list] : keys_) {
        // unique only removes equal neighbours, hence the sort: 3, 1, 3 becomes 1, 3. Afterwards
        // each list holds ascending entry numbers without repeats.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    if (dropped > 0) {
        VLOG_DEBUG("chaizi::table", "有些拆法不合格，已略过", base::log::field("dropped", dropped));
    }
}

void Table::read_strokes(std::string_view source) {
    detail::SkippedRows skipped(log_target, stroke_name);
    std::uint32_t outside = 0;
    for_each_row(source, 2, {}, skipped, [&](std::size_t, const std::vector<std::string_view>& cols) {
        // The last row for a character wins in strokes_, while strokes_by_index_ receives an item
        // for every accepted row.
        strokes_.insert_or_assign(cols[0], cols[1]);
        StrokeItem item{{}, cols[1], cols[0], 0};
        if (auto e = entry_of_.find(cols[0]); e != entry_of_.end()) {
            item.readings = entries_[e->second].readings;
            item.index = e->second;
        } else {
            // Characters without an entry are placed after all entries in file order. With 100
            // entries they get 101, 102 and so on.
            item.index = static_cast<std::uint32_t>(entries_.size()) + 1 + outside++;
        }
        strokes_by_index_.push_back(item);
    });
    // Stable, so items with the same index keep their file order.
    std::stable_sort(strokes_by_index_.begin(), strokes_by_index_.end(),
                     [](const StrokeItem& a, const StrokeItem& b) { return a.index < b.index; });
}

void Table::read_aliases(std::string_view source) {
    detail::SkippedRows skipped(log_target, alias_name);
    for_each_row(source, 2, "部件", skipped, [&](std::size_t, const std::vector<std::string_view>& cols) {
        Alias alias;
        for (std::string_view r : split(cols[1], ' ')) {
            if (!r.empty()) alias.readings.push_back(r);
        }
        if (cols.size() > 2) {
            std::string joined;
            // The stroke column may be written in spaced groups, which are joined: "ab cd" becomes
            // "abcd". A column of spaces alone leaves the optional unset.
            for (std::string_view s : split(cols[2], ' ')) joined += s;
            if (!joined.empty()) alias.strokes = std::move(joined);
        }
        // A later row for the same component replaces the earlier one as a whole, readings and
        // strokes together.
        aliases_.insert_or_assign(cols[0], std::move(alias));
    });
}

// Files each decomposition under every letter with which its first component can begin: the first
// letter of each of its readings, of each alias reading and of its strokes.
void Table::file_first_letters() {
    std::vector<char32_t> letters;
    for (std::size_t d = 0; d < decompositions_.size(); ++d) {
        const Decomposition& dec = decompositions_[d];
        letters.clear();
        auto collect = [&](char32_t c) {
            // Several readings often share a first letter; without this test the decomposition
            // would be listed repeatedly under it.
            if (std::find(letters.begin(), letters.end(), c) == letters.end()) letters.push_back(c);
        };
        std::string_view first_group = dec.readings.substr(0, dec.readings.find('\''));
        for (std::string_view r : split(first_group, ',')) {
            if (!r.empty()) collect(first_scalar(r));
        }
        std::string_view component = first_character(dec.components);
        if (auto a = aliases_.find(component); a != aliases_.end()) {
            // read_aliases has already dropped empty readings, so there is a character to decode.
            for (std::string_view r : a->second.readings) collect(first_scalar(r));
        }
        if (auto s = component_strokes(component)) collect(first_scalar(*s));
        // d only grows, so the list of each letter is in ascending order.
        for (char32_t c : letters) first_letters_[c].push_back(static_cast<std::uint32_t>(d));
    }
}

// The component's own row in the stroke table goes before the strokes of its alias. An empty value
// counts as missing in both places, so a caller that gets a value can decode its first character.
std::optional<std::string_view> Table::component_strokes(std::string_view component) const {
    if (auto s = strokes_.find(component); s != strokes_.end() && !s->second.empty()) return s->second;
    if (auto a = aliases_.find(component); a != aliases_.end() && a->second.strokes && !a->second.strokes->empty()) {
        return std::string_view(*a->second.strokes);
    }
    return std::nullopt;
}

bool Table::has_key_prefix(std::string_view t) const {
    if (t.empty()) return false;
    // Keys that begin with `t` sort directly from `t` on, so the first key not less than `t`
    // decides. With "mucai" and "shui", "mu" lands on "mucai" and succeeds, while "sa" lands on
    // "shui" and fails.
    auto it = keys_.lower_bound(t);
    return it != keys_.end() && std::string_view(it->first).starts_with(t);
}

const Table& shared_table() {
    // Built once, on the first call, with initialisation that is thread-safe in C++. If the
    // decompositions cannot be read then, the empty table stays for the life of the process.
    static const Table table = load_with([](std::string_view file, std::size_t limit, std::string_view name) {
        return detail::read_installed_table(file, limit, log_target, name);
    });
    return table;
}

}  // namespace veltrana::core::chaizi
