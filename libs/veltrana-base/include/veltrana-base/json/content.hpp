#pragma once
// JSON text read into a tree that hides nothing from a strict reader: integers
// keep their sign class, floats remember whether a fraction or exponent was
// written, objects keep their members in order and keep repeated keys, and
// every value knows where it stood. Records are then read from the tree with
// the readers of read.hpp, in the manner of serde_json.
//
// Positions follow serde_json: lines and columns count from 1 and columns count
// bytes, and a position is the place reading had reached, so a scalar stands at
// its last byte, a container's wrong-type position is just before its opening
// bracket and its end is its closing bracket.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::base::json {

struct Position {
    std::size_t line = 0;  // 0: no position (a value built in code)
    std::size_t column = 0;

    friend bool operator==(const Position&, const Position&) = default;
};

struct Error {
    std::string message;
    std::size_t line = 0;  // 0: the error has no position
    std::size_t column = 0;

    Error() = default;
    explicit Error(std::string message_, Position at = {})
        : message(std::move(message_)), line(at.line), column(at.column) {}

    // "<message> at line L column C", or the message alone without a position.
    std::string to_string() const;

    friend bool operator==(const Error&, const Error&) = default;
};

// Containers deeper than this are refused with "recursion limit exceeded", so
// hostile input cannot exhaust the stack of a recursive reader.
inline constexpr std::size_t max_depth = 128;

struct ParseOptions {
    // `//` line and `/* */` block comments where white space may stand, for
    // hand-written files such as themes.
    bool allow_comments = false;
};

class Content;
struct Member;

// A number written with a fraction or an exponent, or an integer beyond the
// 64-bit range (kept as the nearest double, as serde_json keeps it).
struct Float {
    double value = 0;
    bool fraction_or_exponent = false;

    friend bool operator==(const Float&, const Float&) = default;
};

class Content {
public:
    // In the order of the alternatives of the stored variant.
    enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

    Content() = default;
    Content(std::nullptr_t) {}
    explicit Content(bool v) : data_(v) {}
    // Non-negative integers; negative ones are signed().
    explicit Content(std::uint64_t v) : data_(v) {}
    explicit Content(Float v) : data_(v) {}
    explicit Content(std::string v) : data_(std::move(v)) {}
    explicit Content(std::vector<Content> items) : data_(std::move(items)) {}
    explicit Content(std::vector<Member> members) : data_(std::move(members)) {}
    // A negative integer (serde_json's i64 class); a non-negative value is stored unsigned.
    static Content signed_integer(std::int64_t v);

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Each gives nullptr for other kinds.
    const bool* as_bool() const { return std::get_if<bool>(&data_); }
    const std::uint64_t* as_unsigned() const { return std::get_if<std::uint64_t>(&data_); }
    const std::int64_t* as_signed() const { return std::get_if<std::int64_t>(&data_); }
    const Float* as_float() const { return std::get_if<Float>(&data_); }
    const std::string* as_string() const { return std::get_if<std::string>(&data_); }
    // Elements and members (empty for other kinds).
    std::span<const Content> items() const;
    std::span<const Member> members() const;
    std::vector<Content>* mutable_items() { return std::get_if<std::vector<Content>>(&data_); }
    std::vector<Member>* mutable_members() { return std::get_if<std::vector<Member>>(&data_); }
    // The first member named `key`; nullptr when there is none or this is no object.
    const Content* find(std::string_view key) const;

    // Scalars: their last byte. Containers: just before the opening bracket.
    Position position() const { return position_; }
    // Containers: their closing bracket; scalars: as position().
    Position end() const { return end_; }
    void set_position(Position position, Position end) {
        position_ = position;
        end_ = end;
    }

    // Equal values; positions are not compared.
    friend bool operator==(const Content& a, const Content& b);

private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, Float, std::string, std::vector<Content>,
                 std::vector<Member>>
        data_;
    Position position_;
    Position end_;
};

struct Member {
    std::string key;
    Position key_position;  // the key's closing quote
    Content value;

    friend bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }
};

// Exactly one JSON value (RFC 8259), white space around it allowed, nothing
// else after it. Text must be UTF-8 without a byte order mark. Errors carry
// serde_json's wording ("EOF while parsing a list", "trailing characters",
// "expected `,` or `}`", "number out of range", "recursion limit exceeded", ...)
// and the position where reading stopped.
Result<Content, Error> parse(std::string_view text, const ParseOptions& options = {});

}  // namespace veltrana::base::json
