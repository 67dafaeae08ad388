#pragma once
// In-place edits of a toml::Document. Each edit changes only the bytes it
// must: the rest of the text, comments and blank lines included, stays as it
// was. The edited text is read again before it replaces the document, so an
// edit either gives a valid document or fails and leaves it untouched. Node
// references taken before an edit are invalid after it.
//
// Keys are addressed by a path of decoded keys. Where the path meets an array
// (an array of tables or an inline array), the next segment is a decimal
// index: {"servers", "1", "host"}.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/document.hpp"

namespace veltrana::base::toml {

struct EditError {
    std::string message;
};

class KeyPath {
public:
    KeyPath() = default;
    KeyPath(std::initializer_list<std::string_view> keys) : keys_(keys.begin(), keys.end()) {}
    KeyPath(std::span<const std::string_view> keys) : keys_(keys.begin(), keys.end()) {}
    KeyPath(std::span<const std::string> keys) : keys_(keys.begin(), keys.end()) {}
    KeyPath(const std::vector<std::string>& keys) : keys_(keys) {}
    // A dotted key as written in TOML: `ui.font."size.pt"`.
    static Result<KeyPath, ParseError> parse(std::string_view dotted);

    std::span<const std::string> keys() const { return keys_; }
    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    const std::string& operator[](std::size_t i) const { return keys_[i]; }

private:
    std::vector<std::string> keys_;
};

// A value to write, built from plain C++ values and written in the notation
// a person would use: "text" with minimal escapes, 42, 1.5 / 3.0 / inf / nan,
// true, 1979-05-27T07:32:00Z, [1, 2], { a = 1 }.
class Value {
public:
    using Array = std::vector<Value>;
    using Table = std::vector<std::pair<std::string, Value>>;

    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(bool b) : v_(b) {}
    template <std::signed_integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T i) : v_(static_cast<std::int64_t>(i)) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T i) : v_(static_cast<std::uint64_t>(i)) {}
    template <std::floating_point T>
    Value(T d) : v_(static_cast<double>(d)) {}
    Value(Datetime d) : v_(std::move(d)) {}

    static Value array(Array items = {});
    static Value array(std::initializer_list<Value> items) { return array(Array(items)); }
    static Value table(Table entries = {});
    static Value table(std::initializer_list<std::pair<std::string, Value>> entries) {
        return table(Table(entries));
    }

    // The TOML text of the value.
    std::string to_toml() const;

private:
    struct ArrayBox {
        Array items;
    };
    struct TableBox {
        Table entries;
    };
    Value() = default;
    std::variant<std::string, std::int64_t, std::uint64_t, double, bool, Datetime, ArrayBox, TableBox> v_;
};

// A key as TOML writes it: bare when it can be, else a basic string.
std::string format_key(std::string_view key);
// A basic string with only the escapes TOML needs.
std::string format_string(std::string_view text);
// The shortest text that reads back as the same double; ".0" on integral
// values; inf, -inf and nan spelled as TOML spells them.
std::string format_float(double value);

struct SetOptions {
    // The same-line comment after the value, written as `  # text`. An
    // existing comment is replaced by it, or dropped when there is none,
    // unless keep_comment is set.
    std::optional<std::string> comment = std::nullopt;
    bool keep_comment = false;
};

// Sets a key's value. An existing key keeps its place and the comment lines
// above it; its value and same-line comment are replaced. A new key goes
// after the last key of its table; missing tables on the way are created
// (a [header] at the end of the file or after the parent table's subtree, or
// a dotted key / inline entry when the parent is one).
Result<void, EditError> set(Document& doc, const KeyPath& path, const Value& value, const SetOptions& options = {});

// Creates the tables along the path that do not exist yet; the last one gets
// a header even when it stays empty. Existing tables are left alone.
Result<void, EditError> ensure_table(Document& doc, const KeyPath& path);

// Turns `key = { a = 1, b = 2 }` into a [key] section with one line per
// entry, placed after the parent table's subtree; the comment lines above
// the key move above the header.
Result<void, EditError> to_standard_table(Document& doc, const KeyPath& path);

// Removes a key with its line and the comment lines right above it; a table
// goes with its header, its lines and all its sub-tables; an element of an
// array or an array of tables goes with its text. A table that only existed
// through what was removed (a parent named in no header of its own, a table
// made by dotted keys, an array of tables left without elements) goes too.
Result<void, EditError> remove(Document& doc, const KeyPath& path);

// Replaces the comment lines right above a key or a table header with
// `# line` for each line given (none removes them).
Result<void, EditError> set_comment(Document& doc, const KeyPath& path, std::span<const std::string> lines);
Result<void, EditError> set_comment(Document& doc, const KeyPath& path, std::initializer_list<std::string> lines);

// Renames a key wherever it is written (its line, or every header and dotted
// key naming a table), keeping comments, spacing and value.
Result<void, EditError> rename(Document& doc, const KeyPath& path, std::string_view new_key);

// Appends an empty table to the array of tables at path (creating the array
// when it is missing) after the subtree of its last element; returns the
// new element's index.
Result<std::size_t, EditError> append_table(Document& doc, const KeyPath& path);

}  // namespace veltrana::base::toml
