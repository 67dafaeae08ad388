// Reading TOML 1.1 text into a document that points back into the text.
//
// The parser walks the text once, left to right, without recursion except for
// nested arrays and inline tables (capped at max_nesting_depth). Faults are
// raised as an internal exception and turned into a ParseError at the public
// boundary.

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "toml/impl.hpp"
#include "toml/parser.hpp"
#include "toml/text_util.hpp"
#include "veltrana-base/text/debug.hpp"
#include "veltrana-base/toml/edit.hpp"

namespace veltrana::base::toml {
namespace detail {

namespace {

// Compares ASCII ranges directly, so the result doesn't depend on the locale and bytes above 0x7F
// are simply not digits.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that is_hex() accepts; anything else gives a meaningless number.
// parse_escape() and parse_number() both check the digits first. 'b' gives 98 - 97 + 10 = 11.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Takes an unsigned char on purpose: where plain char is signed, a UTF-8 byte such as 0xC3 would
// be negative and pass the `< 0x20` test. Tab is the one low character let through.
bool is_control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// The set is wider than any one number or date needs. parse_number_or_datetime() takes the longest
// run of these characters as one token, so a malformed value is reported whole and not cut at its
// first odd character.
bool is_value_char(char c) {
    return is_bare_key_char(c) || c == '+' || c == '.' || c == ':';
}

// 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
bool is_leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// The month indexes the table, so it must be 1 to 12. parse_datetime() rejects other months before
// it calls this.
int days_in_month(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Joins the first `count` segments for a message. Callers pass i + 1 to name just the part of the
// path that caused the conflict: for `a.b.c` stopped at b, the result shows a.b.
std::string quoted(const std::vector<KeySegment>& segs, std::size_t count) {
    std::string out = "`";
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += '.';
        out += format_key(segs[i].key);
    }
    return out + "`";
}

}  // namespace

// The text must be in impl before the parser is built, since its view and length are taken here.
// An inline table at depth d reads its keys into buffer d + 1, and check_depth() keeps d + 1
// within max_nesting_depth, so the index stays in range. The outer vector isn't resized while
// parsing, which keeps references to its buffers valid.
Parser::Parser(Impl& impl)
    : impl_(impl), s_(impl.text), n_(impl.text.size()), key_buffers_(max_nesting_depth + 2) {}

// Leaves by throwing, so callers write no return after it and may rely on the tested condition
// from there on. An end before the start is pulled up to give an empty span.
void Parser::fail(std::string message, std::size_t start, std::size_t end) {
    if (end < start) end = start;
    throw Failure{std::move(message), Span{start, end}};
}

// Reports what was expected and what stands at pos_. At the end of the text the span is empty and
// sits at n_.
void Parser::fail_here(std::string_view expected) {
    if (pos_ >= n_) fail(std::string(expected) + ", found the end of the text", n_, n_);
    // Decodes a whole character, so that the span and the message cover all bytes of a multi-byte
    // one. The text has been checked as UTF-8 before any parsing starts.
    text::Decoded d = text::decode_utf8(s_, pos_);
    char32_t c = d.scalar;
    std::size_t len = d.length;
    std::string found;
    if (c == '\n' || (c == '\r' && pos_ + 1 < n_ && s_[pos_ + 1] == '\n'))
        found = "a line break";
    else
        found = text::debug_quote(c);
    fail(std::string(expected) + ", found " + found, pos_, pos_ + len);
}

// Nodes live in impl_.nodes and are linked by plain pointers. parse_array() holds the returned
// reference while its items add more nodes, so that container must keep its elements in place as
// it grows.
Node& Parser::make_node(Kind kind, Span span) {
    Node& n = impl_.nodes.emplace_back();
    n.kind_ = kind;
    n.span_ = span;
    n.raw_ = s_.substr(span.start, span.size());
    return n;
}

// Arrays and inline tables are created before their contents, when their end isn't known yet. This
// sets the span and raw text once pos_ is past the closing bracket.
void Parser::finish_span(Node& n, std::size_t start) {
    n.span_ = Span{start, pos_};
    n.raw_ = s_.substr(start, pos_ - start);
}

void Parser::skip_ws() {
    while (pos_ < n_ && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
}

// Stops in front of the line break, which is left for expect_line_end() or skip_trivia() to
// consume. Without a `#` at pos_ it consumes nothing and returns an empty span.
Span Parser::skip_comment() {
    std::size_t start = pos_;
    if (pos_ >= n_ || s_[pos_] != '#') return Span{pos_, pos_};
    ++pos_;
    while (pos_ < n_) {
        auto c = static_cast<unsigned char>(s_[pos_]);
        if (c == '\n') break;
        if (c == '\r') {
            if (pos_ + 1 < n_ && s_[pos_ + 1] == '\n') break;
            fail("a carriage return must be followed by a line feed", pos_, pos_ + 1);
        }
        if (is_control(c))
            fail("control character " + text::debug_quote(static_cast<char32_t>(c)) +
                     " is not allowed in a comment",
                 pos_, pos_ + 1);
        ++pos_;
    }
    return Span{start, pos_};
}

bool Parser::at_newline() const {
    return pos_ < n_ && (s_[pos_] == '\n' || (s_[pos_] == '\r' && pos_ + 1 < n_ && s_[pos_ + 1] == '\n'));
}

// Ends a one-line statement. Callers have already skipped blanks and a comment, so anything but a
// line break here is leftover text, as the 2 in `a = 1 2`.
void Parser::expect_line_end(std::string_view what) {
    // The last line may end with the text instead of a line break.
    if (pos_ >= n_) return;
    if (s_[pos_] == '\n') {
        ++pos_;
        return;
    }
    if (s_[pos_] == '\r' && pos_ + 1 < n_ && s_[pos_ + 1] == '\n') {
        pos_ += 2;
        return;
    }
    if (s_[pos_] == '\r') fail("a carriage return must be followed by a line feed", pos_, pos_ + 1);
    fail_here("expected a line break or a comment after " + std::string(what));
}

// Used inside arrays and inline tables, where line breaks carry no meaning. Top-level lines use
// skip_ws() and expect_line_end() instead, because there a line break ends the statement.
void Parser::skip_trivia() {
    for (;;) {
        skip_ws();
        if (pos_ >= n_) return;
        char c = s_[pos_];
        if (c == '#') {
            skip_comment();
        } else if (c == '\n') {
            ++pos_;
        } else if (c == '\r') {
            if (pos_ + 1 < n_ && s_[pos_ + 1] == '\n')
                pos_ += 2;
            else
                fail("a carriage return must be followed by a line feed", pos_, pos_ + 1);
        } else {
            return;
        }
    }
}

// ---- the document ---------------------------------------------------------

void Parser::parse_document() {
    // Runs before anything else because later steps decode characters without checking them again.
    // `valid` is the length of the good prefix and so the offset of the first bad byte.
    if (std::size_t valid = text::valid_utf8_prefix(s_); valid != n_) fail("invalid UTF-8", valid, valid + 1);
    // A byte order mark is stepped over but stays in the text, so offsets keep counting from the
    // real start.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;

    Node& root = impl_.root();
    root.section_ = 0;
    // Section 0 stands for the keys above the first header and exists even when there are none, so
    // parse_key_line() has a section to add to from the start.
    Section top;
    top.table = &root;
    top.line_start = 0;
    top.header_end = pos_;
    top.body_end = pos_;
    impl_.sections.push_back(top);
    section_ = 0;

    // Start of the block of comment lines directly above the current line, or npos when there is
    // none. For `# a`, `# b`, `k = 1` on three lines, k gets the offset of `# a` as its
    // decor_start.
    std::size_t decor = std::string_view::npos;
    while (pos_ < n_) {
        std::size_t line_start = pos_;
        skip_ws();
        if (pos_ >= n_) break;
        char c = s_[pos_];
        if (c == '#') {
            skip_comment();
            expect_line_end("a comment");
            // Just the first comment of a block sets the start; later ones extend the block
            // without moving it.
            if (decor == std::string_view::npos) decor = line_start;
            continue;
        }
        if (c == '\n' || c == '\r') {
            expect_line_end("whitespace");
            // A blank line cuts the comments above it off from the next key or header.
            decor = std::string_view::npos;
            continue;
        }
        // With no comments above, the decoration starts at the line itself, so decor_start is
        // never greater than line_start.
        std::size_t decor_start = decor == std::string_view::npos ? line_start : decor;
        decor = std::string_view::npos;
        if (c == '[')
            parse_header(line_start, decor_start);
        else
            parse_key_line(line_start, decor_start);
    }
}

// Reads the whole line before touching the tree: key, value, optional comment, line end, and then
// insert_key(). A syntax fault is therefore reported ahead of a duplicate key on the same line.
void Parser::parse_key_line(std::size_t line_start, std::size_t decor_start) {
    std::size_t key_start = pos_;
    const std::vector<KeySegment>& segs = parse_key(0);
    // Ends at the last segment, which leaves out blanks before the `=`.
    Span key_span{key_start, segs.back().span.end};
    skip_ws();
    if (pos_ >= n_ || s_[pos_] != '=') fail_here("expected `=` after a key");
    ++pos_;
    skip_ws();
    Node* value = parse_value(0);
    skip_ws();
    // Without a comment this stays an empty span at the place where the value and its trailing
    // blanks end.
    Span comment{pos_, pos_};
    if (pos_ < n_ && s_[pos_] == '#') comment = skip_comment();
    expect_line_end("a value");

    // The index this line will have once it is pushed below. insert_key() needs it earlier, to
    // store it in the tables named by a dotted key, so nothing may be added to impl_.lines in
    // between.
    auto index = static_cast<std::uint32_t>(impl_.lines.size());
    insert_key(impl_.sections[section_].table, segs, value, index, false);
    value->line_ = index;
    KeyLine line;
    line.decor_start = decor_start;
    line.line_start = line_start;
    line.key = key_span;
    line.value = value->span_;
    line.comment = comment;
    line.line_end = pos_;
    line.section = section_;
    line.node = value;
    impl_.lines.push_back(line);
    // The body grows with each key line, so it ends after the last key. Comments and blank lines
    // that follow that key are outside it.
    impl_.sections[section_].body_end = pos_;
}

// Handles `[a.b]` and `[[a.b]]`. The table is looked up or created once the line has proved well
// formed, and the new section then becomes the target of the key lines below it.
void Parser::parse_header(std::size_t line_start, std::size_t decor_start) {
    std::size_t start = pos_;
    ++pos_;
    bool array = pos_ < n_ && s_[pos_] == '[';
    if (array) ++pos_;
    skip_ws();
    const std::vector<KeySegment>& segs = parse_key(0);
    skip_ws();
    if (pos_ >= n_ || s_[pos_] != ']') fail_here(array ? "expected `]]` to close the header" : "expected `]` to close the header");
    ++pos_;
    if (array) {
        // The second bracket must follow at once: `[[a] ]` is rejected, while blanks between the
        // key and the first `]` are fine.
        if (pos_ >= n_ || s_[pos_] != ']') fail_here("expected `]]` to close the header");
        ++pos_;
    }
    Span header{start, pos_};
    skip_ws();
    if (pos_ < n_ && s_[pos_] == '#') skip_comment();
    expect_line_end("a table header");

    Node* table = array ? open_array_table(segs, header) : open_table(segs, header);
    Section sec;
    sec.table = table;
    sec.array = array;
    sec.header = header;
    sec.decor_start = decor_start;
    sec.line_start = line_start;
    sec.header_end = pos_;
    // A section without keys has an empty body that starts and ends right after the header line.
    sec.body_end = pos_;
    // Taken before the push, so it equals the index of the new section. If `[a]` is the first
    // header, it becomes section 1.
    section_ = static_cast<std::uint32_t>(impl_.sections.size());
    impl_.sections.push_back(sec);
    table->section_ = section_;
}

// ---- keys -----------------------------------------------------------------

std::string_view Parser::keep_key(std::string&& decoded, std::string_view written) {
    // A key without escapes can point straight into the text. Otherwise the decoded form is stored
    // in impl_.keys and viewed there, so its strings must not move when more are added: a short
    // string holds its characters inside itself.
    if (decoded == written) return written;
    return impl_.keys.emplace_back(std::move(decoded));
}

const std::vector<KeySegment>& Parser::parse_key(std::size_t depth) {
    // One buffer per nesting level: a key inside an inline table is read
    // while the key of the enclosing line is still in use.
    std::vector<KeySegment>& segs = key_buffers_[depth];
    segs.clear();
    for (;;) {
        std::size_t start = pos_;
        if (pos_ < n_ && is_bare_key_char(s_[pos_])) {
            while (pos_ < n_ && is_bare_key_char(s_[pos_])) ++pos_;
            // Bare keys need no decoding, so the segment is a view of the text.
            segs.push_back({s_.substr(start, pos_ - start), Span{start, pos_}});
        } else if (pos_ < n_ && (s_[pos_] == '"' || s_[pos_] == '\'')) {
            if (s_.substr(pos_, 3) == "\"\"\"" || s_.substr(pos_, 3) == "'''")
                fail("a multi-line string cannot be a key", pos_, pos_ + 3);
            // A quoted segment is one name even if it contains dots: `a."b.c"` gives two segments,
            // a and b.c. An empty quoted key is accepted too.
            std::string decoded;
            if (s_[pos_] == '"')
                parse_basic_string(decoded);
            else
                parse_literal_string(decoded);
            // The text between the quotes: start + 1 skips the opening one, and the length drops
            // both.
            std::string_view written = s_.substr(start + 1, pos_ - start - 2);
            segs.push_back({keep_key(std::move(decoded), written), Span{start, pos_}});
        } else {
            fail_here("expected a key");
        }
        // Blanks are allowed around a dot, but whether a dot follows shows only after skipping
        // them. If none does, pos_ goes back to the end of the key.
        std::size_t after = pos_;
        skip_ws();
        if (pos_ < n_ && s_[pos_] == '.') {
            ++pos_;
            skip_ws();
            continue;
        }
        pos_ = after;
        return segs;
    }
}

// find() is a const lookup. The cast is sound because the nodes belong to impl_, which this parser
// holds as non-const.
Node* Parser::child(Node* table, std::string_view key) {
    return const_cast<Node*>(table->find(key));
}

// Doesn't look for duplicates; callers ask child() first. Entries keep the order of the text, and
// the index stores positions in that list, so entries must not be reordered without rebuilding it.
void Parser::add_entry(Node* table, std::string_view key, Span key_span, Node* node) {
    node->parent_ = table;
    table->entries_.push_back(Entry{key, key_span, node});
    auto index = static_cast<std::uint32_t>(table->entries_.size() - 1);
    if (table->index_) {
        // The 13th entry triggers the index, which then takes in all 13, the new one included.
        // From the 14th on, the branch above adds one at a time.
        table->index_->by_key.emplace(key, index);
    } else if (table->entries_.size() > 12) {
        // Linear search stays cheapest for the short tables of a config file;
        // long ones get a hash index so building them stays linear.
        table->index_ = std::make_shared<Node::Index>();
        for (std::uint32_t i = 0; i < table->entries_.size(); ++i)
            table->index_->by_key.emplace(table->entries_[i].key, i);
    }
}

Node* Parser::make_table(TableKind kind, Span span) {
    Node& t = make_node(Kind::Table, span);
    t.table_kind_ = kind;
    return &t;
}

void Parser::insert_key(Node* table, const std::vector<KeySegment>& segs, Node* value, std::uint32_t line,
                        bool in_inline) {
    // Every segment but the last names a table to step into or create. For `a.b.c = 1` the loop
    // walks a and b, and c is added below it.
    Node* t = table;
    for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
        const KeySegment& seg = segs[i];
        Node* c = child(t, seg.key);
        if (!c) {
            // A table made by a dotted key has no header, so its span is the key segment that
            // first named it.
            c = make_table(TableKind::Dotted, seg.span);
            add_entry(t, seg.key, seg.span, c);
            c->section_ = in_inline ? none : section_;
        } else if (!c->is_table()) {
            fail("cannot add to " + quoted(segs, i + 1) + " with a dotted key: it is " + describe_node(*c),
                 seg.span.start, seg.span.end);
        } else if (c->table_kind_ == TableKind::Implicit && !in_inline) {
            // Named only by a deeper header so far: the dotted key defines it.
            c->table_kind_ = TableKind::Dotted;
            c->section_ = section_;
        } else if (c->table_kind_ != TableKind::Dotted) {
            fail("cannot add to " + quoted(segs, i + 1) + " with a dotted key: it is " + describe_node(*c) +
                     " defined elsewhere",
                 seg.span.start, seg.span.end);
        }
        impl_.key_refs.emplace_back(c, seg.span);
        // Overwritten on each visit, so after `a.x = 1` and `a.y = 2` table a holds the index of
        // the second line.
        if (!in_inline) c->line_ = line;
        t = c;
    }
    const KeySegment& last = segs.back();
    // Any existing entry is a conflict, whatever its kind: `a.b = 1` followed by `a = 2` fails
    // because a is already a table.
    if (Node* c = child(t, last.key))
        fail("duplicate key " + quoted(segs, segs.size()) + ": it is already " + describe_node(*c), last.span.start,
             last.span.end);
    add_entry(t, last.key, last.span, value);
    impl_.key_refs.emplace_back(value, last.span);
}

// Follows all but the last segment from the root and returns the table that will hold the last
// one. Missing steps are created as Implicit, which lets a later header such as `[a]` after
// `[a.b]` still define them.
Node* Parser::walk_header(const std::vector<KeySegment>& segs) {
    Node* t = &impl_.root();
    for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
        const KeySegment& seg = segs[i];
        Node* c = child(t, seg.key);
        if (!c) {
            c = make_table(TableKind::Implicit, seg.span);
            add_entry(t, seg.key, seg.span, c);
        } else if (c->is_table()) {
            // An inline table is complete at its closing brace. Implicit, Standard and Dotted
            // tables may all be passed through, so `[a.b]` is fine below a line that created a
            // with a dotted key.
            if (c->table_kind_ == TableKind::Inline)
                fail("cannot extend " + quoted(segs, i + 1) + ": it is an inline table", seg.span.start,
                     seg.span.end);
        } else if (c->is_array_of_tables()) {
            impl_.key_refs.emplace_back(c, seg.span);
            // A path through an array of tables means its latest element: after two `[[a]]`
            // headers, `[a.b]` puts b in the second. items_ isn't empty here, since
            // open_array_table() adds an element whenever it creates such an array.
            t = const_cast<Node*>(c->items_.back());
            continue;
        } else {
            fail("cannot use " + quoted(segs, i + 1) + " as a table: it is " + describe_node(*c), seg.span.start,
                 seg.span.end);
        }
        impl_.key_refs.emplace_back(c, seg.span);
        t = c;
    }
    return t;
}

// The outcome depends on what the name already holds: nothing makes a new table, Implicit is
// upgraded, and everything else is an error.
Node* Parser::open_table(const std::vector<KeySegment>& segs, Span header) {
    Node* t = walk_header(segs);
    const KeySegment& last = segs.back();
    Node* c = child(t, last.key);
    if (!c) {
        c = make_table(TableKind::Standard, header);
        add_entry(t, last.key, last.span, c);
    } else if (c->is_table() && c->table_kind_ == TableKind::Implicit) {
        // The upgrade happens once per table. A second `[a]` then finds Standard and is refused.
        // Entries already placed by deeper headers stay where they are.
        c->table_kind_ = TableKind::Standard;
        c->span_ = header;
        c->raw_ = s_.substr(header.start, header.size());
    } else if (c->is_table() && c->table_kind_ == TableKind::Standard) {
        fail("table " + quoted(segs, segs.size()) + " is defined twice", header.start, header.end);
    } else {
        // Covers plain values, arrays of tables, inline tables and tables built by dotted keys.
        fail("cannot define table " + quoted(segs, segs.size()) + ": it is already " + describe_node(*c),
             header.start, header.end);
    }
    impl_.key_refs.emplace_back(c, last.span);
    return c;
}

// Each `[[a]]` appends a new element, and the first one also creates the array. The element is
// returned, not the array, because the keys below the header belong to it.
Node* Parser::open_array_table(const std::vector<KeySegment>& segs, Span header) {
    Node* t = walk_header(segs);
    const KeySegment& last = segs.back();
    Node* array = child(t, last.key);
    if (!array) {
        array = &make_node(Kind::Array, header);
        array->array_of_tables_ = true;
        add_entry(t, last.key, last.span, array);
    } else if (!array->is_array_of_tables()) {
        fail("cannot add a table to " + quoted(segs, segs.size()) + ": it is already " + describe_node(*array),
             header.start, header.end);
    }
    impl_.key_refs.emplace_back(array, last.span);
    // The element has no key of its own: it is reached through items_ and never goes through
    // add_entry().
    Node* element = make_table(TableKind::Standard, header);
    element->parent_ = array;
    array->items_.push_back(element);
    return element;
}

// ---- values ---------------------------------------------------------------

Node* Parser::parse_value(std::size_t depth) {
    if (pos_ >= n_) fail_here("expected a value");
    char c = s_[pos_];
    switch (c) {
        case '"':
        case '\'': return parse_string_value();
        case '[': return parse_array(depth);
        case '{': return parse_inline_table(depth);
        case 't':
        case 'f': return parse_bool();
        default: break;
    }
    // 'i' and 'n' are let in for inf and nan. Other words starting with them are rejected by
    // parse_number().
    if (is_digit(c) || c == '+' || c == '-' || c == 'i' || c == 'n') return parse_number_or_datetime();
    fail_here("expected a value");
}

Node* Parser::parse_bool() {
    std::size_t start = pos_;
    for (std::string_view word : {std::string_view("true"), std::string_view("false")}) {
        // The character after the word must not continue it, so `trueish` is refused as a whole
        // instead of being read as true with text left over.
        if (s_.substr(pos_, word.size()) == word &&
            (pos_ + word.size() >= n_ || !is_bare_key_char(s_[pos_ + word.size()]))) {
            pos_ += word.size();
            Node& n = make_node(Kind::Boolean, Span{start, pos_});
            n.boolean_ = word[0] == 't';
            return &n;
        }
    }
    fail_here("expected a value");
}

Node* Parser::parse_string_value() {
    std::size_t start = pos_;
    std::string text;
    StringStyle style;
    // The three-quote openers must be tested first. Otherwise `"""` would be read as an empty
    // string followed by a stray quote. An actual empty string `""` fails this test and reaches
    // the one-line case.
    if (s_.substr(pos_, 3) == "\"\"\"") {
        style = StringStyle::MultilineBasic;
        parse_multiline_string(text, true);
    } else if (s_.substr(pos_, 3) == "'''") {
        style = StringStyle::MultilineLiteral;
        parse_multiline_string(text, false);
    } else if (s_[pos_] == '"') {
        style = StringStyle::Basic;
        parse_basic_string(text);
    } else {
        style = StringStyle::Literal;
        parse_literal_string(text);
    }
    Node& n = make_node(Kind::String, Span{start, pos_});
    n.string_style_ = style;
    n.scalar_ = std::move(text);
    return &n;
}

// Starts on the backslash and leaves pos_ after the whole escape. `start` is kept so that errors
// show the sequence from its backslash.
void Parser::parse_escape(std::string& out) {
    std::size_t start = pos_;
    if (pos_ + 1 >= n_) fail("unterminated escape sequence", start, n_);
    char e = s_[pos_ + 1];
    pos_ += 2;
    switch (e) {
        case 'b': out += '\b'; return;
        case 't': out += '\t'; return;
        case 'n': out += '\n'; return;
        case 'f': out += '\f'; return;
        case 'r': out += '\r'; return;
        case 'e': out += '\x1B'; return;
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        default: break;
    }
    // The letter sets an exact count of hex digits; zero marks an unknown escape.
    std::size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
    if (digits == 0) {
        std::size_t end = start + 1;
        if (end < n_) end += text::decode_utf8(s_, end).length;
        fail("invalid escape sequence " + std::string(s_.substr(start, end - start)), start, end);
    }
    // Eight hex digits fill exactly 32 bits, so the sum below can't overflow before the range
    // check.
    char32_t code = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (pos_ >= n_ || !is_hex(s_[pos_]))
            fail("escape \\" + std::string(1, e) + " needs " + std::to_string(digits) + " hex digits", start,
                 pos_ < n_ ? pos_ + 1 : n_);
        code = code * 16 + static_cast<char32_t>(hex_value(s_[pos_]));
        ++pos_;
    }
    // The number is a code point and not a byte: `\xE9` becomes the two UTF-8 bytes C3 A9.
    // Surrogates are refused because UTF-8 can't carry them.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        fail("escape " + std::string(s_.substr(start, pos_ - start)) + " is not a Unicode scalar value", start,
             pos_);
    text::append_utf8(out, code);
}

// Starts on the opening quote and ends after the closing one. Ordinary characters are copied in
// runs, and the loop stops just for a quote, a backslash or a control character. parse_key() uses
// it for quoted keys as well.
void Parser::parse_basic_string(std::string& out) {
    std::size_t start = pos_;
    ++pos_;
    for (;;) {
        std::size_t run = pos_;
        while (pos_ < n_) {
            auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"' || c == '\\' || is_control(c)) break;
            ++pos_;
        }
        out.append(s_.substr(run, pos_ - run));
        if (pos_ >= n_) fail("unterminated string", start, n_);
        auto c = static_cast<unsigned char>(s_[pos_]);
        if (c == '"') {
            ++pos_;
            return;
        }
        if (c == '\\') {
            parse_escape(out);
            continue;
        }
        if (c == '\n' || c == '\r') fail("unterminated string: a line break is not allowed in a one-line string", start, pos_);
        fail("control character " + text::debug_quote(static_cast<char32_t>(c)) + " must be escaped in a string",
             pos_, pos_ + 1);
    }
}

// No escapes exist here, so the content is one unbroken run and is copied in a single step at the
// closing quote.
void Parser::parse_literal_string(std::string& out) {
    std::size_t start = pos_;
    ++pos_;
    std::size_t run = pos_;
    while (pos_ < n_) {
        auto c = static_cast<unsigned char>(s_[pos_]);
        if (c == '\'') {
            out.append(s_.substr(run, pos_ - run));
            ++pos_;
            return;
        }
        if (c == '\n' || c == '\r') fail("unterminated string: a line break is not allowed in a one-line string", start, pos_);
        if (is_control(c))
            fail("control character " + text::debug_quote(static_cast<char32_t>(c)) +
                     " is not allowed in a literal string",
                 pos_, pos_ + 1);
        ++pos_;
    }
    fail("unterminated string", start, n_);
}

// The caller has seen three opening quotes, so moving on by three stays within the text. `basic`
// selects the quote character and whether a backslash is special.
void Parser::parse_multiline_string(std::string& out, bool basic) {
    std::size_t start = pos_;
    const char quote = basic ? '"' : '\'';
    pos_ += 3;
    // A line break right after the opening quotes is not part of the text.
    if (pos_ < n_ && s_[pos_] == '\n')
        ++pos_;
    else if (s_.substr(pos_, 2) == "\r\n")
        pos_ += 2;
    for (;;) {
        std::size_t run = pos_;
        while (pos_ < n_) {
            auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == static_cast<unsigned char>(quote) || (basic && c == '\\') || is_control(c)) break;
            ++pos_;
        }
        out.append(s_.substr(run, pos_ - run));
        if (pos_ >= n_) fail("unterminated multi-line string", start, n_);
        auto c = static_cast<unsigned char>(s_[pos_]);
        if (c == static_cast<unsigned char>(quote)) {
            // Counts the whole run of quotes before deciding. One or two are text; three to five
            // close the string, the extra ones being text. Thus `"""a"""""` ends with a run of
            // five and yields a followed by two quotes.
            std::size_t q = 0;
            while (pos_ + q < n_ && s_[pos_ + q] == quote) ++q;
            if (q >= 3) {
                if (q > 5) fail("too many quotes at the end of a multi-line string", pos_, pos_ + q);
                out.append(q - 3, quote);
                pos_ += q;
                return;
            }
            out.append(q, quote);
            pos_ += q;
            continue;
        }
        if (c == '\\') {
            // Blanks may stand between the backslash and the line break. If no line break follows
            // them, pos_ hasn't moved and parse_escape() handles the backslash, rejecting one
            // followed by a blank.
            std::size_t j = pos_ + 1;
            while (j < n_ && (s_[j] == ' ' || s_[j] == '\t')) ++j;
            if (j < n_ && (s_[j] == '\n' || s_.substr(j, 2) == "\r\n")) {
                // A backslash at the end of a line joins the lines, eating
                // the whitespace and line breaks that follow.
                pos_ = j;
                for (;;) {
                    if (pos_ < n_ && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n')) {
                        ++pos_;
                    } else if (s_.substr(pos_, 2) == "\r\n") {
                        pos_ += 2;
                    } else {
                        break;
                    }
                }
                continue;
            }
            parse_escape(out);
            continue;
        }
        if (c == '\n') {
            out += '\n';
            ++pos_;
            continue;
        }
        if (c == '\r' && pos_ + 1 < n_ && s_[pos_ + 1] == '\n') {
            // Both kinds of line break are stored as a single line feed, so the value is the same
            // whichever the text uses. The node's raw text keeps the original bytes.
            out += '\n';
            pos_ += 2;
            continue;
        }
        if (c == '\r') fail("a carriage return must be followed by a line feed", pos_, pos_ + 1);
        fail("control character " + text::debug_quote(static_cast<char32_t>(c)) +
                 (basic ? " must be escaped in a string" : " is not allowed in a literal string"),
             pos_, pos_ + 1);
    }
}

// Called with pos_ on the opening bracket. The outermost array or table has depth 0, so the check
// allows exactly max_nesting_depth levels and bounds the recursion through parse_value().
void Parser::check_depth(std::size_t depth) {
    if (depth + 1 > max_nesting_depth)
        fail("arrays and inline tables are nested too deeply (more than " + std::to_string(max_nesting_depth) +
                 " levels)",
             pos_, pos_ + 1);
}

// The items of an array or inline table up to `close`: commas between them,
// comments and line breaks anywhere, a trailing comma allowed.
template <class Item>
void Parser::parse_list(char close, std::string_view expected, Item&& item) {
    ++pos_;
    for (;;) {
        skip_trivia();
        // Tested before each item, which accepts both `[]` and `[1, ]`. A second comma isn't a
        // closer, so `[1,,2]` goes on to item() and fails there.
        if (pos_ < n_ && s_[pos_] == close) break;
        item();
        skip_trivia();
        if (pos_ < n_ && s_[pos_] == ',') {
            ++pos_;
            continue;
        }
        // The closer isn't consumed inside the loop, so both exits share the single step past it.
        if (pos_ < n_ && s_[pos_] == close) break;
        fail_here(expected);
    }
    ++pos_;
}

Node* Parser::parse_array(std::size_t depth) {
    std::size_t start = pos_;
    check_depth(depth);
    // Made before the items so that each can point to its parent. The span is empty until
    // finish_span().
    Node& array = make_node(Kind::Array, Span{start, start});
    parse_list(']', "expected `,` or `]` in an array", [&] {
        Node* item = parse_value(depth + 1);
        item->parent_ = &array;
        array.items_.push_back(item);
    });
    finish_span(array, start);
    return &array;
}

Node* Parser::parse_inline_table(std::size_t depth) {
    std::size_t start = pos_;
    check_depth(depth);
    Node* table = make_table(TableKind::Inline, Span{start, start});
    parse_list('}', "expected `,` or `}` in an inline table", [&] {
        // The pair span runs from the first key character to the end of the value, leaving out the
        // comma and surrounding blanks.
        std::size_t key_start = pos_;
        const std::vector<KeySegment>& segs = parse_key(depth + 1);
        skip_ws();
        if (pos_ >= n_ || s_[pos_] != '=') fail_here("expected `=` after a key");
        ++pos_;
        skip_ws();
        Node* value = parse_value(depth + 1);
        value->pair_ = Span{key_start, pos_};
        // There is no key line for an entry inside an inline table, hence `none`. Inserting into
        // this table also confines duplicate checks to it, while `{a.b = 1, a.c = 2}` still shares
        // one a.
        insert_key(table, segs, value, none, true);
    });
    finish_span(*table, start);
    return table;
}

Node* Parser::parse_number_or_datetime() {
    std::size_t start = pos_;
    while (pos_ < n_ && is_value_char(s_[pos_])) ++pos_;
    // A date, a space and a time are one value.
    auto date_shaped = [&](std::string_view t) {
        return t.size() == 10 && is_digit(t[0]) && is_digit(t[1]) && is_digit(t[2]) && is_digit(t[3]) &&
               t[4] == '-' && is_digit(t[5]) && is_digit(t[6]) && t[7] == '-' && is_digit(t[8]) && is_digit(t[9]);
    };
    // The space joins in just when two digits and a colon follow a full date. So `1979-05-27
    // 07:32` is one value, while `1979-05-27 # note` ends after the date.
    if (date_shaped(s_.substr(start, pos_ - start)) && pos_ + 3 < n_ && s_[pos_] == ' ' && is_digit(s_[pos_ + 1]) &&
        is_digit(s_[pos_ + 2]) && s_[pos_ + 3] == ':') {
        ++pos_;
        while (pos_ < n_ && is_value_char(s_[pos_])) ++pos_;
    }
    std::string_view tok = s_.substr(start, pos_ - start);
    if (tok.empty()) fail_here("expected a value");
    // The start of the token alone picks the parser, so `2024-1` is reported as a bad date and not
    // as a bad number.
    bool date_like = tok.size() >= 5 && is_digit(tok[0]) && is_digit(tok[1]) && is_digit(tok[2]) &&
                     is_digit(tok[3]) && tok[4] == '-';
    bool time_like = tok.size() >= 3 && is_digit(tok[0]) && is_digit(tok[1]) && tok[2] == ':';
    if (date_like || time_like) return parse_datetime(tok, start);
    return parse_number(tok, start);
}

namespace {

// Digits of `radix` with single underscores between them, from i; returns
// false when there is no digit at i or an underscore is misplaced.
bool scan_digits(std::string_view t, std::size_t& i, int radix) {
    auto digit = [radix](char c) {
        if (radix == 16) return is_hex(c);
        if (radix == 8) return c >= '0' && c <= '7';
        if (radix == 2) return c == '0' || c == '1';
        return is_digit(c);
    };
    if (i >= t.size() || !digit(t[i])) return false;
    ++i;
    while (i < t.size()) {
        if (digit(t[i])) {
            ++i;
        } else if (t[i] == '_') {
            // An underscore needs a digit on each side: `1_000` passes, `1__0` and `1_` don't.
            // Returning true means just that scanning stopped at i, so callers still check what
            // stands there.
            if (i + 1 >= t.size() || !digit(t[i + 1])) return false;
            ++i;
        } else {
            break;
        }
    }
    return true;
}

}  // namespace

// Checks the form by hand first and converts afterwards. Numbers that don't fit are not errors
// here: they yield a node marked as overflowed.
Node* Parser::parse_number(std::string_view tok, std::size_t start) {
    Span span{start, start + tok.size()};
    auto bad = [&](std::string what) { fail(what + " " + text::debug_quote(tok), span.start, span.end); };
    std::size_t i = 0;
    bool negative = false;
    bool sign = false;
    if (tok[0] == '+' || tok[0] == '-') {
        sign = true;
        negative = tok[0] == '-';
        i = 1;
    }
    // Empty when the token is just a sign. The size test below and the failing scan_digits() call
    // then keep rest[0] from being read.
    std::string_view rest = tok.substr(i);
    if (rest == "inf" || rest == "nan") {
        Node& n = make_node(Kind::Float, span);
        double v = rest == "inf" ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        n.scalar_ = Float{negative ? -v : v, false};
        return &n;
    }
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'o' || rest[1] == 'b')) {
        if (sign) bad("a sign is not allowed on a hexadecimal, octal or binary integer:");
        int radix = rest[1] == 'x' ? 16 : rest[1] == 'o' ? 8 : 2;
        std::size_t j = 2;
        if (!scan_digits(rest, j, radix) || j != rest.size()) bad("invalid integer");
        Integer v;
        v.radix = radix;
        for (std::size_t k = 2; k < rest.size(); ++k) {
            if (rest[k] == '_') continue;
            auto d = static_cast<std::uint64_t>(hex_value(rest[k]));
            // Tests before multiplying, so the arithmetic can't wrap. On overflow the magnitude is
            // pinned to the largest 64-bit value and the remaining digits are ignored.
            if (v.magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / static_cast<std::uint64_t>(radix)) {
                v.overflowed = true;
                v.magnitude = std::numeric_limits<std::uint64_t>::max();
                break;
            }
            v.magnitude = v.magnitude * static_cast<std::uint64_t>(radix) + d;
        }
        Node& n = make_node(Kind::Integer, span);
        n.scalar_ = v;
        return &n;
    }
    std::size_t j = 0;
    if (!scan_digits(rest, j, 10)) bad("invalid number");
    // `0` and `0.5` pass because the integer part is one character long; `007` scans to j = 3 and
    // fails. Exponents aren't checked this way, so `1e06` is fine.
    if (rest[0] == '0' && j > 1) bad("leading zeros are not allowed:");
    bool is_float = false;
    if (j < rest.size() && rest[j] == '.') {
        ++j;
        // Needs a digit directly after the point, so `1.` and `1.e5` fail. The scan above has
        // already refused `.5`.
        if (!scan_digits(rest, j, 10)) bad("a decimal point must have digits on both sides:");
        is_float = true;
    }
    if (j < rest.size() && (rest[j] == 'e' || rest[j] == 'E')) {
        ++j;
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
        if (!scan_digits(rest, j, 10)) bad("invalid exponent in");
        is_float = true;
    }
    if (j != rest.size()) bad("invalid number");

    if (!is_float) {
        Integer v;
        for (char c : rest) {
            if (c == '_') continue;
            auto d = static_cast<std::uint64_t>(c - '0');
            // 18446744073709551615 just fits: with last digit 5 the limit is 1844674407370955161,
            // equal to the magnitude so far. A last digit of 6 lowers the limit by one and marks
            // overflow.
            if (v.magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                v.overflowed = true;
                v.magnitude = std::numeric_limits<std::uint64_t>::max();
                break;
            }
            v.magnitude = v.magnitude * 10 + d;
        }
        // Integer -0 becomes plain 0. A float -0.0 keeps its sign, because the minus is passed on
        // in `clean`.
        v.negative = negative && v.magnitude != 0;
        // Negative values may reach 2^63, so -9223372036854775808 is in range and
        // -9223372036854775809 is not. Positive values are flagged only above 64 bits, leaving a
        // reader that wants a signed result to check the magnitude.
        if (v.negative && v.magnitude > (std::uint64_t{1} << 63)) v.overflowed = true;
        Node& n = make_node(Kind::Integer, span);
        n.scalar_ = v;
        return &n;
    }

    // std::from_chars accepts neither a leading plus nor underscores, so both are dropped:
    // `+1_000.5` becomes 1000.5.
    std::string clean;
    clean.reserve(tok.size());
    if (negative) clean += '-';
    for (char c : rest)
        if (c != '_') clean += c;
    Float f;
    double v = 0;
    auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    // from_chars leaves v unchanged in this case and doesn't say which end of the range was
    // passed.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: find which from the decimal
        // exponent of the first significant digit.
        long long exp10 = 0;
        std::size_t e = clean.find_first_of("eE");
        std::string_view mant(clean.data(), e == std::string::npos ? clean.size() : e);
        if (e != std::string::npos) {
            std::string_view ex(clean.data() + e + 1, clean.size() - e - 1);
            bool eneg = !ex.empty() && ex[0] == '-';
            if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.remove_prefix(1);
            long long val = 0;
            // Capped at each step so that a very long exponent can't overflow. A thousand million
            // is already far beyond what a double can hold.
            for (char c : ex) val = std::min<long long>(val * 10 + (c - '0'), 1'000'000'000LL);
            exp10 = eneg ? -val : val;
        }
        std::size_t dot = mant.find('.');
        std::size_t first = mant.find_first_of("123456789");
        long long int_digits = static_cast<long long>(dot == std::string_view::npos ? mant.size() : dot) -
                               (mant[0] == '-' ? 1 : 0);
        long long position = 0;  // decimal exponent of the first significant digit
        if (first != std::string_view::npos) {
            long long idx = static_cast<long long>(first) - (mant[0] == '-' ? 1 : 0);
            // For `123.4` this gives 3 - 0 = 3; for `0.001` the dot is at 1 and the first nonzero
            // digit at 4, giving -3.
            position = dot == std::string_view::npos || first < dot ? int_digits - idx : -(static_cast<long long>(first - dot));
        }
        // Only the sign of the sum matters, as the number is known to lie far from 1. `1e400`
        // gives 1 + 400 and becomes infinity; `0.001e-400` gives -3 - 400 and becomes zero, which
        // isn't flagged.
        if (first != std::string_view::npos && position + exp10 > 0) {
            f.overflowed = true;
            v = std::numeric_limits<double>::infinity();
        } else {
            v = 0;
        }
        // v was set afresh above, so the sign has to be put back. When from_chars succeeds it has
        // read the minus itself.
        if (negative) v = -v;
    } else if (ec != std::errc() || end != clean.data() + clean.size()) {
        bad("invalid float");
    }
    f.value = v;
    Node& n = make_node(Kind::Float, span);
    n.scalar_ = f;
    return &n;
}

// Reads fixed columns of the token and moves i past each part. Whatever is left at the end makes
// the value invalid. The parts found decide the kind: date alone, time alone, or both with an
// optional offset.
Node* Parser::parse_datetime(std::string_view tok, std::size_t start) {
    Span span{start, start + tok.size()};
    auto bad = [&](std::string_view what) {
        fail(std::string(what) + " " + text::debug_quote(tok), span.start, span.end);
    };
    // Reads exactly two digits at a fixed place and checks the bounds itself, so callers may pass
    // an offset beyond the token.
    auto two = [&](std::size_t at, int& out) {
        if (at + 2 > tok.size() || !is_digit(tok[at]) || !is_digit(tok[at + 1])) return false;
        out = (tok[at] - '0') * 10 + (tok[at + 1] - '0');
        return true;
    };
    Datetime dt;
    std::size_t i = 0;
    bool date_like = tok.size() >= 5 && tok[4] == '-';
    if (date_like) {
        Date d;
        int hi = 0, lo = 0;
        if (tok.size() < 10 || !two(0, hi) || !two(2, lo) || tok[4] != '-' || !two(5, d.month) || tok[7] != '-' ||
            !two(8, d.day))
            bad("invalid date");
        d.year = hi * 100 + lo;
        if (d.month < 1 || d.month > 12) bad("month out of range in");
        // Relies on the month check just above. 2024-02-29 passes and 2023-02-29 is refused.
        if (d.day < 1 || d.day > days_in_month(d.year, d.month)) bad("day out of range in");
        dt.date = d;
        i = 10;
        if (i == tok.size()) {
            Node& n = make_node(Kind::Datetime, span);
            n.scalar_ = std::make_unique<Datetime>(std::move(dt));
            return &n;
        }
        if (tok[i] != 'T' && tok[i] != 't' && tok[i] != ' ') bad("invalid date");
        ++i;
    }
    Time t;
    if (!two(i, t.hour) || i + 2 >= tok.size() || tok[i + 2] != ':' || !two(i + 3, t.minute))
        bad(date_like ? "invalid datetime" : "invalid time");
    i += 5;
    // Seconds may be left out, as in `07:32`. The flag keeps that form apart from `07:32:00`.
    t.has_seconds = false;
    if (i < tok.size() && tok[i] == ':') {
        if (!two(i + 1, t.second)) bad(date_like ? "invalid datetime" : "invalid time");
        t.has_seconds = true;
        i += 3;
        if (i < tok.size() && tok[i] == '.') {
            ++i;
            std::size_t f = i;
            while (i < tok.size() && is_digit(tok[i])) ++i;
            if (i == f) bad("a decimal point in seconds must be followed by digits:");
            // All digits are kept as text, while the number below holds nanoseconds from the first
            // nine: `.5` is padded to 500000000, and a tenth digit is dropped without rounding.
            t.fraction = std::string(tok.substr(f, i - f));
            std::uint32_t ns = 0;
            for (std::size_t k = 0; k < 9; ++k)
                ns = ns * 10 + (k < t.fraction.size() ? static_cast<std::uint32_t>(t.fraction[k] - '0') : 0);
            t.nanosecond = ns;
        }
    }
    if (t.hour > 23) bad("hour out of range in");
    if (t.minute > 59) bad("minute out of range in");
    // 60 is allowed, for leap seconds.
    if (t.second > 60) bad("second out of range in");
    dt.time = std::move(t);
    // An offset needs a date. For `07:32:00Z` this block is skipped, and the leftover Z fails the
    // length check at the end.
    if (date_like && i < tok.size()) {
        Offset off;
        if (tok[i] == 'Z' || tok[i] == 'z') {
            off.z = true;
            ++i;
        } else if (tok[i] == '+' || tok[i] == '-') {
            int h = 0, m = 0;
            if (!two(i + 1, h) || i + 3 >= tok.size() || tok[i + 3] != ':' || !two(i + 4, m))
                bad("invalid offset in");
            if (h > 23 || m > 59) bad("offset out of range in");
            // `-07:30` gives -(7 * 60 + 30) = -450. i must still be on the sign here, so it moves
            // on afterwards.
            off.minutes = (h * 60 + m) * (tok[i] == '-' ? -1 : 1);
            i += 6;
        } else {
            bad("invalid datetime");
        }
        dt.offset = off;
    }
    if (i != tok.size()) bad(date_like ? "invalid datetime" : "invalid time");
    Node& n = make_node(Kind::Datetime, span);
    n.scalar_ = std::make_unique<Datetime>(std::move(dt));
    return &n;
}

// Reads a dotted key that makes up the whole text. Blanks around it are allowed, but a trailing
// line break is an error. The segments are copied out of the buffer but still view the text and
// stored keys, so they may not outlive impl_.
std::vector<KeySegment> Parser::parse_lone_key() {
    if (std::size_t valid = text::valid_utf8_prefix(s_); valid != n_) fail("invalid UTF-8", valid, valid + 1);
    skip_ws();
    std::vector<KeySegment> segs = parse_key(0);
    skip_ws();
    if (pos_ < n_) fail_here("expected the end of the key");
    return segs;
}

// `text` must hold the same bytes the parser read, because the span's offsets are applied to it.
ParseError make_parse_error(std::string_view text, const Failure& f) {
    ParseError e;
    e.message = f.message;
    e.span = f.span;
    LineColumn lc = line_column(text, f.span.start);
    e.line = lc.line;
    e.column = lc.column;
    // Show the line safely: invalid bytes become U+FFFD as the column count
    // sees them, control characters too.
    std::string line;
    text::append_utf8_lossy(line, text.substr(lc.line_start, lc.line_end - lc.line_start));
    for (char c : line) {
        // Testing single bytes is fine in UTF-8, since every byte of a multi-byte character is
        // 0x80 or above. Tabs stay as they are.
        if (is_control(static_cast<unsigned char>(c)))
            e.source_line += "\xEF\xBF\xBD";
        else
            e.source_line += c;
    }
    return e;
}

}  // namespace detail

Result<Document, ParseError> parse(std::string_view text) {
    auto impl = std::make_unique<detail::Impl>();
    try {
        // The text is copied first, as nodes and keys view this copy and not the caller's buffer.
        // It must not be changed while the document is in use.
        impl->text.assign(text);
        // parse_document() asks for the root without creating it, so a node has to exist before
        // parsing starts.
        impl->nodes.emplace_back();
        detail::Parser parser(*impl);
        parser.parse_document();
    } catch (const detail::Failure& f) {
        return err(detail::make_parse_error(text, f));
    } catch (const std::bad_alloc&) {
        return err(ParseError{"out of memory while reading the document", Span{0, 0}, 1, 1, ""});
    }
    // Moving the pointer leaves the Impl at its address, so views into its text and links between
    // nodes remain valid.
    return Document(std::move(impl));
}

Result<std::vector<std::string>, ParseError> parse_key(std::string_view text) {
    try {
        detail::Impl impl;
        impl.text.assign(text);
        impl.nodes.emplace_back();
        detail::Parser parser(impl);
        std::vector<std::string> out;
        // Each segment is copied into its own string, because the text and decoded keys it views
        // are destroyed with `impl` on return.
        for (const detail::KeySegment& seg : parser.parse_lone_key()) out.emplace_back(seg.key);
        return out;
    } catch (const detail::Failure& f) {
        return err(detail::make_parse_error(text, f));
    } catch (const std::bad_alloc&) {
        return err(ParseError{"out of memory while reading a key", Span{0, 0}, 1, 1, ""});
    }
}

}  // namespace veltrana::base::toml
