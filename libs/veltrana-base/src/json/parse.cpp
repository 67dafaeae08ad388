#include "veltrana-base/json/content.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <iterator>
#include <new>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json/sax_types.hpp"

namespace veltrana::base::json {

std::string Error::to_string() const {
    if (line == 0) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

Content Content::signed_integer(std::int64_t v) {
    Content c;
    if (v >= 0) {
        c.data_ = static_cast<std::uint64_t>(v);
    } else {
        c.data_ = v;
    }
    return c;
}

std::span<const Content> Content::items() const {
    if (auto* v = std::get_if<std::vector<Content>>(&data_)) return *v;
    return {};
}

std::span<const Member> Content::members() const {
    if (auto* v = std::get_if<std::vector<Member>>(&data_)) return *v;
    return {};
}

const Content* Content::find(std::string_view key) const {
    for (const Member& m : members()) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

bool operator==(const Content& a, const Content& b) { return a.data_ == b.data_; }

namespace {

// Positions are counted the way serde_json counts: a newline starts a new
// line at column 0, every other byte is one column.
void count(Position& p, char byte) {
    if (byte == '\n') {
        ++p.line;
        p.column = 0;
    } else {
        ++p.column;
    }
}

// How far the lexer has read.
struct Tracker {
    std::string_view text;
    std::size_t offset = 0;
    Position now{1, 0};
    Position before_last{1, 0};  // before the byte read last

    void advance() {
        before_last = now;
        count(now, text[offset++]);
    }
};

// The input iterator handed to nlohmann's lexer; it tells the tracker about
// every byte the lexer takes. nlohmann gives no positions to a SAX handler, and
// this is the only place that sees how far the lexer has got.
class Cursor {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    Cursor(Tracker* tracker, std::size_t offset) : tracker_(tracker), offset_(offset) {}

    // The lexer takes a NUL byte for the end of the input (it was written for C
    // strings), which would let "1\0garbage" through. 0x01 is refused in every
    // place a NUL is, inside strings and out, so the lexer sees that instead.
    char operator*() const {
        char c = tracker_->text[offset_];
        return c == '\0' ? '\x01' : c;
    }
    Cursor& operator++() {
        tracker_->advance();
        ++offset_;
        return *this;
    }
    Cursor operator++(int) {
        Cursor old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.offset_ == b.offset_; }

private:
    Tracker* tracker_;
    std::size_t offset_;
};

bool is_number_byte(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the lexer was in the structure when it failed.
enum class Inside { Nothing, EmptyArray, Array, EmptyObject, Object };

// Where serde_json reports a fault: where reading stopped (inside a token or
// at the end), or at the first byte of the token that does not fit, which
// nlohmann has read whole by then.
enum class At { Reached, NextToken, TokenAfterSeparator };

struct Syntax {
    std::string_view message;
    At at = At::Reached;
};

// nlohmann's own words name its grammar states ("syntax error while parsing
// object key - unexpected '}'; expected string literal"); the same faults are
// told in serde_json's words, which the peer program and our logs expect.
Syntax syntax_error(std::string_view what, Inside inside) {
    if (what.ends_with("; expected end of input")) return {"trailing characters", At::NextToken};

    std::string_view context;
    std::string_view detail;
    if (auto at = what.find("while parsing "); at != std::string_view::npos) {
        context = what.substr(at + 14);
        auto dash = context.find(" - ");
        if (dash != std::string_view::npos) detail = context.substr(dash + 3);
        context = context.substr(0, dash);
    }
    // A lexer fault reads "<fault>; last read: '<token>'"; the token is input
    // and must not be searched for words.
    if (auto at = detail.find("; last read: '"); at != std::string_view::npos) {
        std::string_view fault = detail.substr(0, at);
        std::string_view token = detail.substr(at + 14);
        auto has = [&](std::string_view needle) { return fault.find(needle) != std::string_view::npos; };
        if (has("missing closing quote")) return {"EOF while parsing a string"};
        if (has("control character")) return {"control character (\\u0000-\\u001F) found while parsing a string"};
        if (has("ill-formed UTF-8")) return {"invalid unicode code point"};
        if (has("surrogate")) return {"lone leading surrogate in hex escape"};
        if (has("'\\u' must be followed") || has("after backslash")) return {"invalid escape"};
        if (has("invalid comment")) return {"invalid comment"};
        if (has("invalid number")) return {"invalid number"};
        if (context == "value" && !token.empty() && (token[0] == 't' || token[0] == 'f' || token[0] == 'n')) {
            return {"expected ident"};
        }
        detail = fault;
    }
    auto has = [&](std::string_view needle) { return detail.find(needle) != std::string_view::npos; };

    if (has("unexpected end of input")) {
        if (context == "array" || (context == "value" && inside == Inside::EmptyArray)) {
            return {"EOF while parsing a list"};
        }
        if (context == "value" || (context == "object key" && inside == Inside::Object)) {
            return {"EOF while parsing a value"};
        }
        return {"EOF while parsing an object"};
    }
    if (context == "value") {
        // A value is wanted first in a document or an array, else after `,` or `:`.
        if (inside == Inside::Nothing || inside == Inside::EmptyArray) return {"expected value", At::NextToken};
        if (has("unexpected ']'") && inside == Inside::Array) return {"trailing comma", At::TokenAfterSeparator};
        return {"expected value", At::TokenAfterSeparator};
    }
    if (context == "array") return {"expected `,` or `]`", At::NextToken};
    if (context == "object key") {
        if (inside == Inside::EmptyObject) return {"key must be a string", At::NextToken};
        if (has("unexpected '}'")) return {"trailing comma", At::TokenAfterSeparator};
        return {"key must be a string", At::TokenAfterSeparator};
    }
    if (context == "object separator") return {"expected `:`", At::NextToken};
    if (context == "object") return {"expected `,` or `}`", At::NextToken};
    return {"invalid JSON"};
}

// Builds the tree from nlohmann's SAX events. The containers being filled are
// kept as pointers: each is the last element of its parent, and a parent gets
// no new element while a child is open, so the pointers stay valid.
class Builder : public detail::SaxTypes {
public:

    explicit Builder(Tracker& tracker) : tracker_(tracker) {}

    bool null() { return scalar(Content(), tracker_.now); }
    bool boolean(bool v) { return scalar(Content(v), tracker_.now); }
    bool number_unsigned(number_unsigned_t v) { return scalar(Content(std::uint64_t{v}), number_end()); }
    bool number_integer(number_integer_t v) {
        // The lexer calls this only for literals with a minus sign. serde_json
        // keeps "-0" as the float -0.0, so an unsigned field refuses it.
        if (v == 0) return scalar(Content(Float{-0.0, false}), number_end());
        return scalar(Content::signed_integer(v), number_end());
    }
    bool number_float(number_float_t v, const string_t& literal) {
        bool written_float = literal.find_first_of(".eE") != string_t::npos;
        return scalar(Content(Float{v, written_float}), number_end());
    }
    bool string(string_t& v) { return scalar(Content(std::move(v)), tracker_.now); }
    bool binary(binary_t&) { return false; }  // JSON text has none

    bool start_object(std::size_t) { return open(Content(std::vector<Member>{})); }
    bool start_array(std::size_t) { return open(Content(std::vector<Content>{})); }
    bool key(string_t& k) {
        stack_.back()->mutable_members()->push_back(Member{std::move(k), tracker_.now, Content()});
        passed(tracker_.now, tracker_.offset);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        if (e.id == 406) {
            error_ = Error("number out of range", number_end());
        } else {
            Syntax syntax = syntax_error(e.what(), inside());
            Position at = syntax.at == At::Reached ? tracker_.now : token_position(syntax.at);
            error_ = Error(std::string(syntax.message), at);
        }
        return false;
    }

    std::optional<Error>& error() { return error_; }
    Content& root() { return root_; }

private:
    Content* place(Content value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Content* top = stack_.back();
        if (auto* items = top->mutable_items()) {
            items->push_back(std::move(value));
            return &items->back();
        }
        Member& m = top->mutable_members()->back();
        m.value = std::move(value);
        return &m.value;
    }

    bool scalar(Content value, Position at) {
        place(std::move(value))->set_position(at, at);
        passed(at, tracker_.offset - (value_lookahead_ ? 1 : 0));
        value_lookahead_ = false;
        return true;
    }

    // Notes where the last event ended, the start for finding the token after it.
    void passed(Position at, std::size_t offset) {
        last_end_ = at;
        last_end_offset_ = offset;
    }

    bool open(Content container) {
        if (stack_.size() >= max_depth) {
            error_ = Error("recursion limit exceeded", tracker_.now);
            return false;
        }
        Content* c = place(std::move(container));
        c->set_position(tracker_.before_last, tracker_.before_last);
        stack_.push_back(c);
        passed(tracker_.now, tracker_.offset);
        return true;
    }

    bool close() {
        Content* c = stack_.back();
        c->set_position(c->position(), tracker_.now);
        stack_.pop_back();
        passed(tracker_.now, tracker_.offset);
        return true;
    }

    // A number ends where the lexer stopped, less the byte it looked at to
    // see the number was over (it reads none at the end of the input).
    Position number_end() {
        const std::string_view text = tracker_.text;
        value_lookahead_ = !(tracker_.offset == text.size() && is_number_byte(text.back()));
        return value_lookahead_ ? tracker_.before_last : tracker_.now;
    }

    Inside inside() const {
        if (stack_.empty()) return Inside::Nothing;
        const Content* top = stack_.back();
        if (top->is_array()) return top->items().empty() ? Inside::EmptyArray : Inside::Array;
        return top->members().empty() ? Inside::EmptyObject : Inside::Object;
    }

    // The first byte of the token after the last event, past one `,` or `:`
    // when asked, as serde_json points at it.
    Position token_position(At at) const {
        const std::string_view text = tracker_.text;
        Position p = last_end_;
        std::size_t i = last_end_offset_;
        auto step = [&] { count(p, text[i++]); };
        auto skip_whitespace = [&] {
            while (i < text.size() && is_whitespace(text[i])) step();
        };
        skip_whitespace();
        if (at == At::TokenAfterSeparator && i < text.size() && (text[i] == ',' || text[i] == ':')) {
            step();
            skip_whitespace();
        }
        // Comments lie between: leave it at where the lexer stopped.
        if (i >= text.size() || text[i] == '/') return tracker_.now;
        ++p.column;
        return p;
    }

    Tracker& tracker_;
    Content root_;
    Position last_end_{1, 0};
    std::size_t last_end_offset_ = 0;
    bool value_lookahead_ = false;
    std::vector<Content*> stack_;
    std::optional<Error> error_;
};

// Where the byte at `offset` stands, as serde_json reports a fault at it.
Position position_of(std::string_view text, std::size_t offset) {
    Position at{1, 0};
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) count(at, text[i]);
    ++at.column;
    return at;
}

}  // namespace

Result<Content, Error> parse(std::string_view text, const ParseOptions& options) {
    // nlohmann skips a byte order mark; serde_json and the peer do not.
    if (text.starts_with("\xEF\xBB\xBF")) return err(Error("expected value", {1, 1}));
    // The lexer checks UTF-8 inside strings and refuses any other non-ASCII
    // byte, but passes over the bytes of a comment unread.
    if (options.allow_comments) {
        std::size_t valid = text::valid_utf8_prefix(text);
        if (valid != text.size()) return err(Error("invalid unicode code point", position_of(text, valid)));
    }
    try {
        Tracker tracker{text};
        Builder builder(tracker);
        bool ok = nlohmann::json::sax_parse(Cursor(&tracker, 0), Cursor(&tracker, text.size()), &builder,
                                            nlohmann::json::input_format_t::json, true, options.allow_comments);
        if (builder.error()) return err(std::move(*builder.error()));
        if (!ok) return err(Error("invalid JSON", tracker.now));
        return std::move(builder.root());
    } catch (const std::bad_alloc&) {
        return err(Error("out of memory"));
    } catch (const std::exception& e) {
        return err(Error(e.what()));
    } catch (...) {
        return err(Error("invalid JSON"));
    }
}

}  // namespace veltrana::base::json
