/*
 * Appends JSON text to one output string as the calls come in. A value call runs start_value() and
 * then adds its text; a key call adds the quoted name and a colon and sets after_key_, so that
 * what follows is taken as that name's value. content() walks a Content tree through these same
 * calls, and to_string() runs it on a fresh string. Calls must follow the order of the document: a
 * key, then its value, between a begin and its end.
 */
#include "veltrana-base/json/writer.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/numbers/float_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace veltrana::base::json {
namespace {

// For each byte: 0 when written as it is, else the letter after the
// backslash ('u' for the \u00xx form).
constexpr std::array<char, 256> escapes = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (needs_escape(static_cast<char>(c))) t[static_cast<std::size_t>(c)] = 'u';
    }
    // These must come after the loop, since they replace the general 'u' with the short form.
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}();

template <class T>
void append_integer(std::string& out, T v) {
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars
    // cannot run out of room and its error code is not looked at.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t plain = 0;
    while (plain < text.size() && escapes[static_cast<unsigned char>(text[plain])] == 0) ++plain;
    if (plain == text.size()) {
        // Nearly every text and every member name needs no escape. The
        // appends are inline where a growth of the output by resizing is a
        // call that first fills what is then copied over.
        out += '"';
        out.append(text.data(), text.size());
        out += '"';
        return;
    }
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    // Bytes before `plain` are known to need no escape, so the scan skips them, but `run` starts
    // at 0 so that they are still copied. For a, newline, b: `plain` is 1, "a" is copied, `run`
    // becomes 2, the escape follows, and the last append adds "b".
    for (std::size_t i = plain; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        char e = escapes[byte];
        if (e == 0) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (e == 'u') {
            const char seq[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
            out.append(seq, sizeof seq);
        } else {
            const char seq[] = {'\\', e};
            out.append(seq, sizeof seq);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void Writer::newline_indent(std::size_t depth) {
    out_ += '\n';
    out_.append(2 * depth, ' ');
}

Writer& Writer::text_key(std::string_view key) {
    // plain_key() copies the name unescaped and adds no indentation or space, so it serves compact
    // output of names without escapes.
    if (!pretty_ && std::all_of(key.begin(), key.end(),
                                [](char c) { return escapes[static_cast<unsigned char>(c)] == 0; })) {
        return plain_key(key);
    }
    before_value();
    append_quoted(out_, key);
    out_ += ':';
    if (pretty_) out_ += ' ';
    after_key_ = true;
    has_element_ = true;
    return *this;
}

// A member name as the writers give them: the separator, the quoted name
// and the colon in one growth of the output.
Writer& Writer::plain_key(std::string_view key) {
    const bool comma = !after_key_ && depth_ > 0 && has_element_;
    const std::size_t at = out_.size();
    // The 3 are two quotes and the colon: "id" after an earlier member takes 1 + 2 + 3 = 6 bytes.
    // The pointer is taken after this, as resizing may move the buffer.
    out_.resize(at + (comma ? 1 : 0) + key.size() + 3);
    char* p = out_.data() + at;
    if (comma) *p++ = ',';
    *p++ = '"';
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!key.empty()) std::memcpy(p, key.data(), key.size());
    p += key.size();
    p[0] = '"';
    p[1] = ':';
    after_key_ = true;
    has_element_ = true;
    return *this;
}

Writer& Writer::signed_integer(std::int64_t v) {
    start_value();
    append_integer(out_, v);
    return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t v) {
    start_value();
    append_integer(out_, v);
    return *this;
}

Writer& Writer::f32(float v) {
    // JSON has no NaN or infinity, so both become null.
    if (!std::isfinite(v)) return null();
    start_value();
    numbers::append_shortest(out_, v);
    return *this;
}

Writer& Writer::f64(double v) {
    if (!std::isfinite(v)) return null();
    start_value();
    numbers::append_shortest(out_, v);
    return *this;
}

Writer& Writer::string(std::string_view v) {
    start_value();
    append_quoted(out_, v);
    return *this;
}

// The text goes in unchecked and unescaped, so it must be one complete JSON value.
Writer& Writer::raw(std::string_view json) {
    start_value();
    out_.append(json);
    return *this;
}

Writer& Writer::content(const Content& value) {
    switch (value.kind()) {
        case Content::Kind::Null: return null();
        case Content::Kind::Bool: return boolean(*value.as_bool());
        case Content::Kind::Unsigned: return integer(*value.as_unsigned());
        case Content::Kind::Signed: return integer(*value.as_signed());
        case Content::Kind::Float: return f64(value.as_float()->value);
        case Content::Kind::String: return string(*value.as_string());
        case Content::Kind::Array:
            begin_array();
            for (const Content& item : value.items()) content(item);
            return end_array();
        case Content::Kind::Object: break;
    }
    begin_object();
    // Nested values recurse, so the stack used grows with the depth of the tree.
    for (const Member& m : value.members()) key(m.key).content(m.value);
    return end_object();
}

std::string to_string(const Content& value, Style style) {
    std::string out;
    Writer(out, style).content(value);
    return out;
}

}  // namespace veltrana::base::json
