// The read side of the document: node accessors, datetimes, error text.

#include <cstdio>
#include <limits>

#include "toml/impl.hpp"
#include "toml/text_util.hpp"

namespace veltrana::base::toml {

// The switch has no default label, so a compiler can warn when a new Kind lacks a case; the return
// after it is reached only by a value outside the listed ones.
std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::String: return "string";
        case Kind::Integer: return "integer";
        case Kind::Float: return "float";
        case Kind::Boolean: return "boolean";
        case Kind::Datetime: return "datetime";
        case Kind::Array: return "array";
        case Kind::Table: return "table";
    }
    return "value";
}

namespace detail {

// Specific wording is tried before general: an array of tables is asked about before a plain
// array. Integers get their own branch because the fallback puts "a " in front of the kind name,
// which suits the remaining kinds.
std::string describe_node(const Node& n) {
    if (n.is_table()) {
        switch (n.table_kind()) {
            case TableKind::Inline: return "an inline table";
            case TableKind::Dotted: return "a table defined by dotted keys";
            default: return "a table";
        }
    }
    if (n.is_array_of_tables()) return "an array of tables";
    if (n.is_array()) return "an array";
    if (n.is_integer()) return "an integer";
    return "a " + std::string(kind_name(n.kind()));
}

}  // namespace detail

// The value is held as a sign and an unsigned magnitude, so the range check differs by sign: up to
// 9223372036854775807 when positive, one more when negative.
std::optional<std::int64_t> Integer::to_i64() const {
    if (overflowed) return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > max) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max + 1) return std::nullopt;
    // The cast below cannot hold 9223372036854775808, so this one magnitude is answered directly
    // instead of being cast and negated.
    if (magnitude == max + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

std::optional<std::uint64_t> Integer::to_u64() const {
    // A negative zero is accepted and gives 0; any other negative value has no unsigned form.
    if (overflowed || (negative && magnitude != 0)) return std::nullopt;
    return magnitude;
}

// The date is tested first, so a value without one is a LocalTime, and the offset matters only
// when both date and time are present.
DatetimeKind Datetime::kind() const {
    if (!date) return DatetimeKind::LocalTime;
    if (!time) return DatetimeKind::LocalDate;
    return offset ? DatetimeKind::OffsetDatetime : DatetimeKind::LocalDatetime;
}

std::string Datetime::to_string() const {
    char buf[64];
    std::string out;
    if (date) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date->year, date->month, date->day);
        out += buf;
    }
    if (time) {
        if (date) out += 'T';
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", time->hour, time->minute, time->second);
        out += buf;
        // The fraction is written from its stored digits, not from nanosecond, so its length is
        // kept as it stands.
        if (!time->fraction.empty()) {
            out += '.';
            out += time->fraction;
        }
    }
    if (offset) {
        if (offset->z) {
            out += 'Z';
        } else {
            int m = offset->minutes;
            // The sign is taken before the division, since -30 minutes has zero hours and would
            // lose it. For example, -90 becomes 90 and prints as "-01:30".
            char sign = m < 0 ? '-' : '+';
            if (m < 0) m = -m;
            std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, m / 60, m % 60);
            out += buf;
        }
    }
    return out;
}

// Compares values rather than spelling: fractions by nanosecond, and offsets by minutes alone, so
// a Z equals a numeric offset of zero minutes. A part present on one side only makes the two
// unequal.
bool operator==(const Datetime& a, const Datetime& b) {
    auto same_date = [](const std::optional<Date>& x, const std::optional<Date>& y) {
        if (x.has_value() != y.has_value()) return false;
        return !x || (x->year == y->year && x->month == y->month && x->day == y->day);
    };
    auto same_time = [](const std::optional<Time>& x, const std::optional<Time>& y) {
        if (x.has_value() != y.has_value()) return false;
        return !x || (x->hour == y->hour && x->minute == y->minute && x->second == y->second &&
                      x->nanosecond == y->nanosecond);
    };
    auto same_offset = [](const std::optional<Offset>& x, const std::optional<Offset>& y) {
        if (x.has_value() != y.has_value()) return false;
        return !x || x->minutes == y->minutes;
    };
    return same_date(a.date, b.date) && same_time(a.time, b.time) && same_offset(a.offset, b.offset);
}

// An empty result means either that the node is not an integer or that its value does not fit; use
// as_integer to tell these apart.
std::optional<std::int64_t> Node::as_i64() const {
    const Integer* i = as_integer();
    return i ? i->to_i64() : std::nullopt;
}

std::optional<std::uint64_t> Node::as_u64() const {
    const Integer* i = as_integer();
    return i ? i->to_u64() : std::nullopt;
}

std::optional<bool> Node::as_bool() const {
    if (kind_ != Kind::Boolean) return std::nullopt;
    return boolean_;
}

std::size_t Node::size() const {
    if (kind_ == Kind::Array) return items_.size();
    if (kind_ == Kind::Table) return entries_.size();
    return 0;
}

const Node* Node::at(std::size_t i) const {
    if (kind_ != Kind::Array || i >= items_.size()) return nullptr;
    return items_[i];
}

const Entry* Node::find_entry(std::string_view key) const {
    if (kind_ != Kind::Table) return nullptr;
    // The index maps a key to its position in entries_, so any change to the order or number of
    // entries must keep it in step. Without an index the entries are scanned in order.
    if (index_) {
        auto it = index_->by_key.find(key);
        return it == index_->by_key.end() ? nullptr : &entries_[it->second];
    }
    for (const Entry& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

const Node* Node::find(std::string_view key) const {
    const Entry* e = find_entry(key);
    return e ? e->node : nullptr;
}

std::string ParseError::to_string() const {
    std::string out = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                      message + "\n";
    std::vector<text::ScalarAt> chars;
    for (text::ScalarAt c : text::scalar_indices(source_line)) chars.push_back(c);
    // Turns a character index into a byte offset; an index past the last character gives the end
    // of the line, so the slice below can run to it.
    auto byte_at = [&](std::size_t ch) { return ch < chars.size() ? chars[ch].offset : source_line.size(); };
    // A very long line (minified text) is shown as a window around the fault.
    constexpr std::size_t before = 60, width = 160;
    // From here on positions count characters, from zero. A column past the end is clamped to just
    // after the last character.
    std::size_t fault = std::min(column - 1, chars.size());
    // With the fault at index 100 of a 300-character line, from is 40 and to is 200, so both ends
    // get an ellipsis.
    std::size_t from = fault > before ? fault - before : 0;
    std::size_t to = std::min(chars.size(), from + width);
    const char* ellipsis = "\xE2\x80\xA6";
    std::string number = std::to_string(line);
    std::string gutter(number.size(), ' ');
    out += gutter + " |\n";
    out += number + " | " + (from > 0 ? ellipsis : "") +
           source_line.substr(byte_at(from), byte_at(to) - byte_at(from)) + (to < chars.size() ? ellipsis : "") + "\n";
    // The extra space matches the one column the leading ellipsis takes.
    out += gutter + " | " + (from > 0 ? " " : "");
    // Under the fault, keep tabs as tabs and wide characters two columns wide
    // so the marker lines up in a terminal.
    for (std::size_t ch = from; ch < fault; ++ch) {
        if (chars[ch].scalar == '\t')
            out += '\t';
        else
            out.append(detail::display_width(chars[ch].scalar), ' ');
    }
    // As many marks as the span covers on this line, at least one.
    std::size_t marks = 0;
    // The span's size is in bytes, so its end is compared with byte offsets, not character
    // indexes. Marks stop at the window's edge, even if the span runs further.
    std::size_t span_end = byte_at(fault) + span.size();
    for (std::size_t ch = fault; ch < to && chars[ch].offset < span_end; ++ch)
        marks += detail::display_width(chars[ch].scalar);
    // A fault at the end of the line covers no character, and still gets one mark.
    out.append(std::max<std::size_t>(marks, 1), '^');
    out += '\n';
    return out;
}

// ---- Document -------------------------------------------------------------

Document::Document() : impl_(std::make_unique<detail::Impl>()) {
    // The root node must exist before front() is called, and stays first. The arena never moves
    // nodes, so the pointer in the section remains good as more are added.
    impl_->nodes.emplace_back();
    detail::Section root;
    root.table = &impl_->nodes.front();
    impl_->sections.push_back(root);
    // An index into sections, where the root is entry 0.
    impl_->nodes.front().section_ = 0;
}

// Takes over a finished Impl, which must already hold its root node because root() reads the first
// one.
Document::Document(std::unique_ptr<detail::Impl> impl) : impl_(std::move(impl)) {}

Document::Document(const Document& other) : Document() {
    // The tree points into its own text, so a copy is a fresh reading of it.
    auto copy = parse(other.to_string());
    // If the text does not parse, the empty document built by the delegated constructor stays in
    // place.
    if (copy) *this = std::move(*copy);
}

Document& Document::operator=(const Document& other) {
    if (this != &other) {
        // The copy is completed before this document is replaced, so an exception while copying
        // leaves it unchanged.
        Document copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Only the pointer to the Impl changes hands, so the text and nodes stay where they are and the
// tree's pointers remain valid. The source is left with a null impl_, which root() and to_string()
// check for.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
// Defaulted here, where Impl is a complete type, as unique_ptr needs in order to delete it.
Document::~Document() = default;

// A moved-from document reads as empty.
const Node& Document::root() const {
    static const Node empty;
    return impl_ ? impl_->nodes.front() : empty;
}

const std::string& Document::to_string() const {
    static const std::string empty;
    return impl_ ? impl_->text : empty;
}

std::pair<std::size_t, std::size_t> Document::line_column(std::size_t offset) const {
    // Reads the text through to_string(), so a moved-from document is treated as empty text rather
    // than dereferencing a null impl_.
    auto lc = detail::line_column(to_string(), offset);
    return {lc.line, lc.column};
}

}  // namespace veltrana::base::toml
