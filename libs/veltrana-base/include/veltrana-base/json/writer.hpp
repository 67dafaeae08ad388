#pragma once
// JSON written byte for byte as serde_json writes it, because the peer program
// compares and parses our output: members in the order the caller writes them,
// strings with only the escapes serde_json uses (\" \\ \b \t \n \f \r and
// lower-case \u00xx for other control bytes; "/", DEL and non-ASCII as they
// are), floats in the ryu crate's shortest form of their own type and null when
// not finite.
//
//     std::string out;
//     json::Writer w(out);
//     w.begin_object().key("Key").begin_object().key("session").integer(3).end_object().end_object();
//     // {"Key":{"session":3}}
//
// The pretty style is serde_json's to_string_pretty: two-space indent,
// "key": value, LF line ends, no final newline, [] and {} for empty containers.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace veltrana::base::json {

class Content;

// Whether serde_json writes the byte as an escape.
constexpr bool needs_escape(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
}

// A member name spelled out in the program. It is checked for escapes when
// the program is built (a name that needs one does not compile), so that
// writing it copies it as it is: the replies of the engine process name
// several hundred members each. A name of up to short_name bytes also comes
// as the compact text of its member, separator and quotes and colon put
// around it already, which goes into the output with one copy.
class MemberName {
public:
    static constexpr std::size_t short_name = 36;

    template <std::size_t N>
    consteval MemberName(const char (&text)[N]) : text_(text, N - 1) {
        if (text[N - 1] != '\0') not_a_string_literal();
        for (const char c : text_) {
            if (needs_escape(c)) name_needs_an_escape();
        }
        if (text_.size() <= short_name) {
            std::size_t n = 0;
            member_[n++] = ',';
            member_[n++] = '"';
            for (const char c : text_) member_[n++] = c;
            member_[n++] = '"';
            member_[n++] = ':';
            member_size_ = static_cast<std::uint8_t>(n);
        }
    }
    std::string_view text() const { return text_; }
    // `,"name":`; empty for a longer name.
    std::string_view compact_member() const { return {member_, member_size_}; }

private:
    // Not constant expressions: a name that reaches one does not compile.
    static void not_a_string_literal() {}
    static void name_needs_an_escape() {}

    std::string_view text_;
    char member_[short_name + 4] = {};
    std::uint8_t member_size_ = 0;
};

enum class Style : bool { Compact, Pretty };

class Writer {
public:
    explicit Writer(std::string& out, Style style = Style::Compact) : out_(out), pretty_(style == Style::Pretty) {}

    // These and the member names below are written inline: a reply of the
    // engine process makes several hundred such calls, each adding a few
    // bytes, and a call would cost more than the bytes.
    Writer& begin_object() { return open('{'); }
    Writer& end_object() { return close('}'); }
    Writer& begin_array() { return open('['); }
    Writer& end_array() { return close(']'); }
    // The next value is this member's. The name is taken by reference: a
    // copy of its record for each member would cost more than its bytes.
    Writer& key(const MemberName& name) {
        if (pretty_) return text_key(name.text());
        const std::string_view member = name.compact_member();
        if (member.empty()) return plain_key(name.text());
        const std::size_t skip = after_key_ || depth_ == 0 || !has_element_ ? 1 : 0;
        out_.append(member.data() + skip, member.size() - skip);
        after_key_ = true;
        has_element_ = true;
        return *this;
    }
    // A name made while the program runs, escaped as it needs.
    template <class Text>
        requires(std::convertible_to<const Text&, std::string_view> && !std::is_array_v<Text>)
    Writer& key(const Text& key) {
        return text_key(key);
    }

    Writer& null() {
        start_value();
        out_.append("null", 4);
        return *this;
    }
    Writer& boolean(bool v) {
        start_value();
        if (v) {
            out_.append("true", 4);
        } else {
            out_.append("false", 5);
        }
        return *this;
    }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Writer& integer(T v) {
        if constexpr (std::is_signed_v<T>) {
            return signed_integer(v);
        } else {
            return unsigned_integer(v);
        }
    }
    Writer& f32(float v);
    Writer& f64(double v);
    // Text assumed valid UTF-8; it is not checked.
    Writer& string(std::string_view v);
    // Pre-encoded JSON, written as it is.
    Writer& raw(std::string_view json);
    // A whole content tree: floats as f64, members in their order.
    Writer& content(const Content& value);

    std::string& output() { return out_; }

private:
    Writer& text_key(std::string_view key);
    // Compact, and the name needs no escape.
    Writer& plain_key(std::string_view key);
    Writer& signed_integer(std::int64_t v);
    Writer& unsigned_integer(std::uint64_t v);
    // Separator, line break and indent before a value or a key.
    void before_value() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (depth_ == 0) return;
        if (has_element_) out_ += ',';
        if (pretty_) newline_indent(depth_);
    }
    // The same for a scalar, which the open container then holds.
    void start_value() {
        before_value();
        has_element_ = true;
    }
    void newline_indent(std::size_t depth);
    Writer& open(char bracket) {
        before_value();
        out_ += bracket;
        ++depth_;
        has_element_ = false;
        return *this;
    }
    Writer& close(char bracket) {
        if (depth_ > 0) --depth_;
        if (pretty_ && has_element_) newline_indent(depth_);
        out_ += bracket;
        has_element_ = true;
        return *this;
    }

    std::string& out_;
    bool pretty_;
    bool after_key_ = false;
    bool has_element_ = false;  // the open container holds something already
    std::size_t depth_ = 0;
};

// serde_json's string form of `text`, quotes included, appended to `out`.
void append_quoted(std::string& out, std::string_view text);

// One value in one call: compact (or pretty) text of `value`.
std::string to_string(const Content& value, Style style = Style::Compact);

}  // namespace veltrana::base::json
