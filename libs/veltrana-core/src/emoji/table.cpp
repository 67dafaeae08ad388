/*
 * Parses line-based text into a table of names and their texts, held in a few flat buffers. Text
 * goes through read_map into a NameMap, which from_map packs with reserve, append and index_names;
 * merge and rebuild skip the map and append from existing buffers. The texts lie end to end in
 * text_, cut by offsets_, and each name owns a contiguous range of entries. Lookups by name work
 * only after index_names has run over the finished names.
 */
#include "veltrana-core/emoji/table.hpp"

#include "emoji/lines.hpp"

#include "veltrana-format/hash/index.hpp"

#include "veltrana-base/function_ref.hpp"
#include "veltrana-base/text/properties.hpp"

#include <algorithm>
#include <cassert>
#include <fmt/format.h>
#include <limits>
#include <utility>

namespace veltrana::core::emoji {
namespace {

using base::err;

// Keeps the order of first appearance; a repeated text adds nothing.
void add_text(std::vector<std::string>& list, std::string_view text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
}

bool is_white_space_only(std::string_view line) {
    for (char32_t c : base::text::scalars(line)) {
        if (!base::text::is_white_space(c)) return false;
    }
    return true;
}

// Trims white space but keeps TABs: a data-file line "⇥😀" files its texts
// under the empty name and "开心⇥" gives a name without texts, which a trim
// that took the TAB would turn into malformed lines.
std::string_view trim_keeping_tabs(std::string_view line) {
    auto is_trimmed = [](char32_t c) { return c != U'\t' && base::text::is_white_space(c); };
    // Nearly every line starts and ends with text: its first and last
    // characters tell so without decoding those between. The last is read
    // from its lead byte, where the walk below would begin it too.
    if (!line.empty()) {
        // Steps back over at most three continuation bytes, the most a UTF-8 character can have.
        // For a line ending in F0 9F 98 80, last_at moves from the 80 to the F0.
        std::size_t last_at = line.size() - 1;
        while (last_at > 0 && line.size() - last_at < 4 && (static_cast<unsigned char>(line[last_at]) & 0xC0) == 0x80) {
            --last_at;
        }
        const base::text::Decoded first = base::text::decode_utf8(line, 0);
        const base::text::Decoded last = base::text::decode_utf8(line, last_at);
        // The length test requires the last character to end exactly where the line does; if the
        // bytes are not clean UTF-8, the full walk below decides.
        if (first.valid && last.valid && last_at + last.length == line.size() && !is_trimmed(first.scalar) &&
            !is_trimmed(last.scalar)) {
            return line;
        }
    }
    // `begin` is fixed at the first kept character and `end` moves past each later one, so inner
    // white space stays. Two spaces, "a", TAB, "b" and a space give begin 2 and end 5.
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen = false;
    for (auto [offset, length, c] : base::text::scalar_indices(line)) {
        if (is_trimmed(c)) continue;
        if (!seen) begin = offset;
        seen = true;
        end = offset + length;
    }
    return seen ? line.substr(begin, end - begin) : std::string_view{};
}

// One line into the map; false when it is malformed.
bool read_line(NameMap& map, std::string_view line, Syntax syntax) {
    // Only a data file is trimmed and has '#' comments; in a built-in table a leading '#' is part
    // of the name.
    if (syntax == Syntax::DataFile) {
        line = trim_keeping_tabs(line);
        if (line.empty() || line.starts_with('#')) return true;
    } else if (is_white_space_only(line)) {
        return true;
    }
    // Comes after the comment test, so odd bytes in a data file's comment do not make the line
    // malformed.
    if (detail::has_bad_bytes(line)) return false;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    // Creates the name before any text is seen, so a data-file line with nothing after its TAB
    // leaves a name with an empty list. A name on several lines collects all their texts in one
    // list.
    auto& list = map[std::string(line.substr(0, tab))];
    std::string_view rest = line.substr(tab + 1);
    // All that follows the first TAB is a single text here, spaces included.
    if (syntax == Syntax::Builtin) {
        add_text(list, rest);
        return true;
    }
    while (!rest.empty()) {
        std::size_t space = rest.find(' ');
        std::string_view piece = rest.substr(0, space);
        // Doubled, leading or trailing spaces give empty pieces, which are dropped: "a  b" yields
        // "a" and "b".
        if (!piece.empty()) add_text(list, piece);
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    return true;
}

// The map of the lines; each malformed line is handed to `bad`, which says
// whether to go on.
NameMap read_map(std::string_view text, Syntax syntax, base::FunctionRef<bool(std::size_t)> bad) {
    NameMap map;
    detail::for_each_line(detail::strip_byte_order_mark(text), [&](std::size_t number, std::string_view line) {
        // `bad` is called only when read_line fails, and its answer tells the walk whether to go
        // on.
        return read_line(map, line, syntax) || bad(number);
    });
    return map;
}

// Stops at the first malformed line and returns its number; the rows read before it are discarded.
base::Result<Table, LineError> read_strict(std::string_view text, Syntax syntax) {
    std::optional<LineError> failure;
    NameMap map = read_map(text, syntax, [&](std::size_t number) {
        failure = LineError{number};
        return false;
    });
    if (failure) return err(*failure);
    return Table::from_map(std::move(map));
}

}  // namespace

std::string builtin_line_message(std::string_view table_name, LineError error) {
    return fmt::format("built-in {} table line {}: malformed entry", table_name, error.line);
}

std::string file_line_message(LineError error) { return fmt::format("emoji table line {}: malformed entry", error.line); }

// The leading 0 lets entry i span offsets_[i] to offsets_[i + 1], so offsets_ holds one element
// more than there are entries. append and entry_text rely on this.
Table::Table() : offsets_{0} {}

base::Result<Table, LineError> Table::parse_builtin(std::string_view text) { return read_strict(text, Syntax::Builtin); }

base::Result<Table, LineError> Table::from_file_text(std::string_view text) { return read_strict(text, Syntax::DataFile); }

// Answers true for each malformed line, so the walk reaches the end and the numbers come back in
// file order.
Skipping Table::read_skipping(std::string_view text, Syntax syntax) {
    std::vector<std::size_t> bad_lines;
    NameMap map = read_map(text, syntax, [&](std::size_t number) {
        bad_lines.push_back(number);
        return true;
    });
    return Skipping{from_map(std::move(map)), std::move(bad_lines)};
}

// Goes over the map twice: first to add up the sizes, so that each buffer is reserved once, then
// to copy.
Table Table::from_map(NameMap map) {
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::size_t name_bytes = 0;
    for (const auto& [name, list] : map) {
        count += list.size();
        for (const auto& text : list) bytes += text.size();
        name_bytes += name.size();
    }
    Table table;
    table.reserve(count, bytes, map.size(), name_bytes);
    std::vector<std::string_view> texts;
    for (const auto& [name, list] : map) {
        texts.assign(list.begin(), list.end());
        table.append(name, texts);
    }
    table.index_names();
    return table;
}

void Table::reserve(std::size_t count, std::size_t bytes, std::size_t names, std::size_t name_bytes) {
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    text_.reserve(std::min(bytes, limit));
    // The + 1 is for the leading 0; capping at limit - 1 keeps the sum within 32 bits.
    offsets_.reserve(std::min(count, limit - 1) + 1);
    name_text_.reserve(std::min(name_bytes, limit));
    names_.reserve(std::min(names, limit - 1));
}

// Adds a name with all its texts or leaves the table as it was: the sizes are checked before
// anything is written, as positions are stored in 32 bits. The caller must pass each name once,
// and no views into this table, whose buffers may move as they grow.
void Table::append(std::string_view name, const std::vector<std::string_view>& texts) {
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    std::size_t list_bytes = 0;
    for (std::string_view text : texts) list_bytes += text.size();
    if (text_.size() + list_bytes > limit || offsets_.size() + texts.size() > limit) return;
    if (name_text_.size() + name.size() > limit || names_.size() + 1 >= limit) return;
    // The range is half-open. With offsets_ at {0, 4}, adding texts of 3 and 4 bytes gives first =
    // 1, offsets_ {0, 4, 7, 11} and the range 1 to 3.
    auto first = static_cast<std::uint32_t>(offsets_.size() - 1);
    for (std::string_view text : texts) {
        text_ += text;
        offsets_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    names_.push_back({static_cast<std::uint32_t>(name_text_.size()), static_cast<std::uint32_t>(name.size()),
                      EntryRange{first, static_cast<std::uint32_t>(offsets_.size() - 1)}});
    name_text_ += name;
}

// The slots refer to names by their index in names_, so this must run after the last append.
void Table::index_names() {
    name_slots_.clear();
    if (!names_.empty()) {
        name_slots_ = format::hash::build(names_.size(), [&](std::uint32_t i) { return name_at(i); });
    }
}

std::string_view Table::name_at(std::uint32_t i) const {
    // Lookups ask only for entries the slots hold.
    const Name& n = names_[i];
    return std::string_view(name_text_).substr(n.at, n.size);
}

// Copies every name and text into strings before the table is reset to empty, so the map holds no
// view of the old buffers.
NameMap Table::into_map() && {
    NameMap map;
    map.reserve(names_.size());
    for (std::uint32_t n = 0; n < names_.size(); ++n) {
        const EntryRange range = names_[n].range;
        auto& list = map[std::string(name_at(n))];
        list.reserve(range.size());
        for (std::uint32_t i = range.first; i < range.end; ++i) list.emplace_back(entry_text(i));
    }
    *this = Table();
    return map;
}

// Both build the new table straight from the old one's buffers: going
// through the name map made a string per name and per text, a third of the
// start-up's instructions.
void Table::merge(Table other) {
    // A separate table is filled because `list` and `name` are views into the buffers of both
    // sources, which must stay unchanged until the end.
    Table out;
    out.reserve(entry_count() + other.entry_count(), text_.size() + other.text_.size(),
                names_.size() + other.names_.size(), name_text_.size() + other.name_text_.size());
    std::vector<std::string_view> list;
    for (std::uint32_t n = 0; n < names_.size(); ++n) {
        const std::string_view name = name_at(n);
        list.clear();
        for (std::uint32_t i = names_[n].range.first; i < names_[n].range.end; ++i) list.push_back(entry_text(i));
        // For a name on both sides, the other table's texts follow this one's, without those
        // already listed.
        if (const auto theirs = other.get(name)) {
            for (std::uint32_t i = theirs->first; i < theirs->end; ++i) {
                const std::string_view text = other.entry_text(i);
                if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
            }
        }
        out.append(name, list);
    }
    for (std::uint32_t n = 0; n < other.names_.size(); ++n) {
        const std::string_view name = other.name_at(n);
        // The first loop has already written this name with the texts of both tables; appending it
        // again would enter it twice.
        if (get(name)) continue;
        list.clear();
        for (std::uint32_t i = other.names_[n].range.first; i < other.names_[n].range.end; ++i) {
            list.push_back(other.entry_text(i));
        }
        out.append(name, list);
    }
    out.index_names();
    *this = std::move(out);
}

// Keeps only the texts that contain an emoji, in their old order. The old sizes serve as upper
// bounds for the reservation.
void Table::rebuild() {
    Table out;
    out.reserve(entry_count(), text_.size(), names_.size(), name_text_.size());
    std::vector<std::string_view> list;
    for (std::uint32_t n = 0; n < names_.size(); ++n) {
        list.clear();
        for (std::uint32_t i = names_[n].range.first; i < names_[n].range.end; ++i) {
            if (contains_emoji(entry_text(i))) list.push_back(entry_text(i));
        }
        // A name left without texts is dropped, so get no longer finds it.
        if (!list.empty()) out.append(name_at(n), list);
    }
    out.index_names();
    *this = std::move(out);
}

std::string_view Table::entry_text(std::uint32_t i) const {
    // i must be below the entry count, since i + 1 is read too; the cast keeps that sum from
    // wrapping in 32 bits.
    assert(static_cast<std::size_t>(i) + 1 < offsets_.size());
    return std::string_view(text_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
}

// The returned indices belong to this table as it stands; merge and rebuild renumber the entries.
std::optional<EntryRange> Table::get(std::string_view name) const {
    const auto found = format::hash::lookup(name_slots_, name, [&](std::uint32_t i) { return name_at(i); });
    if (!found) return std::nullopt;
    return names_[*found].range;
}

// The views point into text_ and do not outlive a change to the table. An unknown name and a name
// without texts both give an empty vector; get tells them apart.
std::vector<std::string_view> Table::texts(std::string_view name) const {
    std::vector<std::string_view> out;
    if (auto range = get(name)) {
        out.reserve(range->size());
        for (std::uint32_t i = range->first; i < range->end; ++i) out.push_back(entry_text(i));
    }
    return out;
}

}  // namespace veltrana::core::emoji
