#pragma once
// A TOML 1.1 document that keeps every byte of its source.
//
// The document is its text plus a tree of nodes that point into that text, so
// to_string() gives back the input exactly and every node knows where it was
// written (for error messages and for edits). Edits (edit.hpp) splice the text
// and read it again, which keeps all untouched bytes identical; node
// references and pointers are invalidated by any edit.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::base::toml {

// A byte range [start, end) in the document text.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - start; }
    bool empty() const { return start == end; }
    friend bool operator==(const Span&, const Span&) = default;
};

struct ParseError {
    std::string message;
    Span span;
    std::size_t line = 1;    // 1-based
    std::size_t column = 1;  // 1-based, counted in characters
    std::string source_line;  // the line of the fault, without its line break

    // "line 3, column 7: <message>" followed by the source line and a ^ marker
    // under the fault.
    std::string to_string() const;
};

enum class Kind { String, Integer, Float, Boolean, Datetime, Array, Table };

enum class DatetimeKind { OffsetDatetime, LocalDatetime, LocalDate, LocalTime };

// How a table came to exist.
enum class TableKind {
    Root,      // the document itself
    Standard,  // [header], and each [[header]] element of an array of tables
    Implicit,  // only named on the way to a deeper header, e.g. `a` in [a.b]
    Dotted,    // made by a dotted key, e.g. `a` in a.b = 1
    Inline,    // { ... }
};

enum class StringStyle { Basic, Literal, MultilineBasic, MultilineLiteral };

// "string", "integer", "float", "boolean", "datetime", "array", "table".
std::string_view kind_name(Kind kind);

// An integer as written: -2^63 ..= 2^64-1 is representable; a literal beyond
// that still parses (the document stays lossless) but is marked overflowed.
struct Integer {
    bool negative = false;
    std::uint64_t magnitude = 0;  // saturated when overflowed
    bool overflowed = false;
    int radix = 10;  // 10, 16, 8 or 2

    // The value when it fits, nullopt otherwise.
    std::optional<std::int64_t> to_i64() const;
    std::optional<std::uint64_t> to_u64() const;
};

struct Float {
    double value = 0;
    bool overflowed = false;  // a finite literal too large for a double, such as 1e400
};

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct Time {
    int hour = 0;
    int minute = 0;
    int second = 0;              // 0 when the seconds were left out
    bool has_seconds = true;
    std::uint32_t nanosecond = 0;  // digits past nanoseconds are cut off
    std::string fraction;          // the fraction digits as written, without the dot
};

struct Offset {
    bool z = false;   // written as Z or z
    int minutes = 0;  // east of UTC; 0 for Z
};

struct Datetime {
    std::optional<Date> date;
    std::optional<Time> time;
    std::optional<Offset> offset;

    DatetimeKind kind() const;
    // RFC 3339 form: "1979-05-27T07:32:00.5-07:00", "1979-05-27", "07:32:00";
    // seconds are always written, the fraction as it was written, Z upper case.
    std::string to_string() const;
    friend bool operator==(const Datetime&, const Datetime&);
};

class Node;
class Document;
namespace detail {
class Parser;
class Editor;
struct Impl;
}  // namespace detail

// One key of a table, in document order.
struct Entry {
    std::string_view key;  // decoded key text
    Span key_span;         // where the key was first written (one segment of a dotted key or header)
    const Node* node = nullptr;

    const Node& value() const { return *node; }
};

class Node {
public:
    Kind kind() const { return kind_; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_integer() const { return kind_ == Kind::Integer; }
    bool is_float() const { return kind_ == Kind::Float; }
    bool is_boolean() const { return kind_ == Kind::Boolean; }
    bool is_datetime() const { return kind_ == Kind::Datetime; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_table() const { return kind_ == Kind::Table; }

    // Scalars, inline arrays and inline tables: the value as written. Standard
    // tables and arrays of tables: the (first) header. Dotted and implicit
    // tables: the key segment that first named them. Root: empty at 0.
    Span span() const { return span_; }
    // The text of span(): for scalars the notation as written.
    std::string_view raw() const { return raw_; }
    // The table or array holding this node; nullptr for the root.
    const Node* parent() const { return parent_; }

    // Strings: the decoded text; nullptr for other kinds.
    const std::string* as_string() const { return std::get_if<std::string>(&scalar_); }
    StringStyle string_style() const { return string_style_; }
    // Integers; nullptr for other kinds.
    const Integer* as_integer() const { return std::get_if<Integer>(&scalar_); }
    // Shorthands: nullopt for other kinds and for values out of range.
    std::optional<std::int64_t> as_i64() const;
    std::optional<std::uint64_t> as_u64() const;
    // Floats; nullptr for other kinds.
    const Float* as_float() const { return std::get_if<Float>(&scalar_); }
    std::optional<bool> as_bool() const;
    const Datetime* as_datetime() const {
        auto* d = std::get_if<std::unique_ptr<Datetime>>(&scalar_);
        return d ? d->get() : nullptr;
    }

    // Arrays: elements in order; tables: entries. Other kinds: 0 / nullptr.
    std::size_t size() const;
    // Array element i; nullptr when out of range or not an array.
    const Node* at(std::size_t i) const;
    bool is_array_of_tables() const { return kind_ == Kind::Array && array_of_tables_; }

    class ItemIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = const Node*;
        using reference = const Node&;
        ItemIterator() = default;
        explicit ItemIterator(const Node* const* p) : p_(p) {}
        reference operator*() const { return **p_; }
        pointer operator->() const { return *p_; }
        ItemIterator& operator++() { ++p_; return *this; }
        ItemIterator operator++(int) { auto t = *this; ++p_; return t; }
        ItemIterator& operator--() { --p_; return *this; }
        ItemIterator& operator+=(difference_type n) { p_ += n; return *this; }
        ItemIterator operator+(difference_type n) const { return ItemIterator(p_ + n); }
        difference_type operator-(const ItemIterator& o) const { return p_ - o.p_; }
        reference operator[](difference_type n) const { return *p_[n]; }
        friend bool operator==(const ItemIterator&, const ItemIterator&) = default;
        friend auto operator<=>(const ItemIterator&, const ItemIterator&) = default;

    private:
        const Node* const* p_ = nullptr;
    };
    // Array elements (empty for other kinds).
    ItemIterator begin() const { return ItemIterator(items_.data()); }
    ItemIterator end() const { return ItemIterator(items_.data() + items_.size()); }

    // Tables: how the table came to exist (Root for non-tables too).
    TableKind table_kind() const { return table_kind_; }
    bool is_inline_table() const { return kind_ == Kind::Table && table_kind_ == TableKind::Inline; }
    // Tables: entries in document order (empty for other kinds).
    std::span<const Entry> entries() const { return entries_; }
    // Tables: the node under a decoded key; nullptr when absent or not a table.
    const Node* find(std::string_view key) const;
    const Entry* find_entry(std::string_view key) const;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    Node(Node&&) = default;
    Node& operator=(Node&&) = default;

private:
    friend class detail::Parser;
    friend class detail::Editor;
    friend class Document;

    Kind kind_ = Kind::Table;
    TableKind table_kind_ = TableKind::Root;
    StringStyle string_style_ = StringStyle::Basic;
    bool array_of_tables_ = false;
    bool boolean_ = false;
    Span span_;
    std::string_view raw_;
    Node* parent_ = nullptr;
    // Datetimes are rare and large, so they live outside the node.
    std::variant<std::monostate, std::string, Integer, Float, std::unique_ptr<Datetime>> scalar_;
    std::vector<const Node*> items_;
    std::vector<Entry> entries_;
    // Index into the document's bookkeeping (key/value lines, sections) used by edits.
    std::uint32_t line_ = UINT32_MAX;     // the key/value line holding this value, if any
    std::uint32_t section_ = UINT32_MAX;  // the [header] section of a standard table
    Span pair_;                           // inside an inline table: from the key to the end of the value
    struct Index;
    std::shared_ptr<Index> index_;  // hash index for large tables
};

class Document {
public:
    // An empty document.
    Document();
    Document(const Document& other);
    Document& operator=(const Document& other);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    const Node& root() const;
    // The exact bytes of the document.
    const std::string& to_string() const;
    std::string_view text() const { return to_string(); }

    // The 1-based line and character column of a byte offset.
    std::pair<std::size_t, std::size_t> line_column(std::size_t offset) const;

private:
    friend class detail::Parser;
    friend class detail::Editor;
    friend Result<Document, ParseError> parse(std::string_view text);
    explicit Document(std::unique_ptr<detail::Impl> impl);
    std::unique_ptr<detail::Impl> impl_;
};

// Nesting deeper than this (arrays and inline tables) is refused.
inline constexpr std::size_t max_nesting_depth = 128;

Result<Document, ParseError> parse(std::string_view text);

// Parses a (possibly dotted) key as written in TOML, such as `a."b.c".d`.
Result<std::vector<std::string>, ParseError> parse_key(std::string_view text);

}  // namespace veltrana::base::toml

// read API ready
