// Edits of a document as splices of its text.
//
// Every edit works out the few byte ranges to replace, builds the new text
// and reads it again. Re-reading keeps the tree and all spans exact without
// patching them by hand, and refuses any edit that would not read back.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "toml/impl.hpp"
#include "toml/text_util.hpp"
#include "veltrana-base/toml/edit.hpp"

namespace veltrana::base::toml {

// ---- formatting -----------------------------------------------------------

std::string format_key(std::string_view key) {
    // An empty key must be quoted, since TOML has no bare empty key. A key such as a.b is quoted
    // too; bare, its dot would split it into two keys.
    bool bare = !key.empty();
    for (char c : key) bare = bare && detail::is_bare_key_char(c);
    return bare ? std::string(key) : format_string(key);
}

std::string format_string(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string format_float(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double.
    // The 64 bytes are ample for that, so ec goes unread.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string out(buf, end);
    // A whole number such as 3 comes out without a dot and would read back as an integer, so it
    // becomes 3.0; a form like 1e+20 already counts as a float.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

Value Value::array(Array items) {
    Value v;
    v.v_ = ArrayBox{std::move(items)};
    return v;
}

Value Value::table(Table entries) {
    Value v;
    v.v_ = TableBox{std::move(entries)};
    return v;
}

// Renders the value on one line by recursion, arrays in brackets and tables as inline tables, with
// entries in the order given. Repeated keys are not looked for here; that is left to the parse in
// commit.
std::string Value::to_toml() const {
    struct Visitor {
        std::string operator()(const std::string& s) const { return format_string(s); }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(std::uint64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return format_float(d); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const Datetime& d) const { return d.to_string(); }
        std::string operator()(const ArrayBox& a) const {
            std::string out = "[";
            for (std::size_t i = 0; i < a.items.size(); ++i) {
                if (i) out += ", ";
                out += a.items[i].to_toml();
            }
            return out + "]";
        }
        std::string operator()(const TableBox& t) const {
            if (t.entries.empty()) return "{}";
            std::string out = "{ ";
            for (std::size_t i = 0; i < t.entries.size(); ++i) {
                if (i) out += ", ";
                out += format_key(t.entries[i].first) + " = " + t.entries[i].second.to_toml();
            }
            return out + " }";
        }
    };
    return std::visit(Visitor{}, v_);
}

Result<KeyPath, ParseError> KeyPath::parse(std::string_view dotted) {
    auto keys = parse_key(dotted);
    if (!keys) return err(std::move(keys).error());
    return KeyPath(*keys);
}

namespace detail {

namespace {

// Replaces the bytes from start up to but not including end. Equal start and end insert; an empty
// text deletes. Offsets refer to the text before the edit, even when several splices are applied
// together.
struct Splice {
    std::size_t start;
    std::size_t end;
    std::string text;
};

}  // namespace

// Carries out a single edit on a document. A method finds its nodes with walk or resolve, works
// out splices from the recorded sections and key lines, and hands them to commit, which replaces
// the document. After that the nodes, spans and references held here belong to the old tree, so a
// further edit needs a new Editor.
class Editor {
public:
    // ready must run before doc.impl_ is dereferenced, which the order of the member declarations
    // ensures; moving doc_ below impl_ would break it.
    explicit Editor(Document& doc) : doc_(ready(doc)), impl_(*doc.impl_), text_(impl_.text) {
        std::size_t lf = text_.find('\n');
        nl_ = lf != std::string::npos && lf > 0 && text_[lf - 1] == '\r' ? "\r\n" : "\n";
    }

    Result<void, EditError> set(const KeyPath& path, const Value& value, const SetOptions& options);
    Result<void, EditError> ensure_table(const KeyPath& path);
    Result<void, EditError> to_standard_table(const KeyPath& path);
    Result<void, EditError> remove(const KeyPath& path);
    Result<void, EditError> set_comment(const KeyPath& path, std::span<const std::string> lines);
    Result<void, EditError> rename(const KeyPath& path, std::string_view new_key);
    Result<std::size_t, EditError> append_table(const KeyPath& path);

private:
    static Document& ready(Document& doc) {
        if (!doc.impl_) doc = Document();
        return doc;
    }
    // The text of a comment, refused when it would spill onto another line.
    static Result<std::string, EditError> comment_text(std::string_view text);

    // The nodes along a path: the deepest existing one and how far it got.
    struct Walk {
        const Node* node = nullptr;  // deepest node reached
        std::size_t depth = 0;       // path segments resolved
    };

    static Err<EditError> fail(std::string message) { return err(EditError{std::move(message)}); }

    Result<Walk, EditError> walk(const KeyPath& path) const;
    Result<const Node*, EditError> resolve(const KeyPath& path) const;
    static std::string path_text(const KeyPath& path, std::size_t count);

    static std::string_view key_of(const Node& parent, const Node& child);
    static bool is_under(const Node* node, const Node* ancestor);
    static const Node* inline_ancestor(const Node* node);
    std::vector<std::string> keys_between(const Node* ancestor, const Node* node) const;
    std::string header_keys(const Node* table, std::span<const std::string> more) const;
    static std::string dotted(std::span<const std::string> keys);
    std::size_t subtree_end(const Node* table) const;
    std::string indent_at(std::size_t line_start) const;
    std::string block_prefix(std::size_t pos) const;
    std::string block_suffix(std::size_t pos) const;
    std::string line_prefix(std::size_t pos) const;
    bool at_text_start(std::size_t pos) const;
    static std::vector<const Node*> leaves(const Node* table);
    static bool is_dotted(const Node* n) { return n->is_table() && n->table_kind() == TableKind::Dotted; }
    // The value of a key/value line (dotted tables only remember their last line).
    static bool is_line_value(const Node* n) { return n->line_ != none && !is_dotted(n); }
    std::size_t blank_line_before(std::size_t pos) const;

    Result<void, EditError> insert_key(const Node* table, std::span<const std::string> keys, const std::string& value,
                                       const std::string& comment);
    Result<void, EditError> insert_into_inline(const Node* table, std::span<const std::string> keys,
                                               const std::string& value);
    Splice new_section(const Node* parent, std::span<const std::string> keys, bool array, std::string body) const;
    Splice remove_list_item(const Node* container, std::span<const Span> items, std::size_t index) const;
    std::vector<Span> item_spans(const Node* container) const;

    Result<void, EditError> commit(std::vector<Splice> splices);

    Document& doc_;
    Impl& impl_;
    const std::string& text_;
    std::string nl_;
};

// ---- paths ----------------------------------------------------------------

std::string Editor::path_text(const KeyPath& path, std::size_t count) {
    return "`" + dotted(path.keys().first(std::min(count, path.size()))) + "`";
}

// Follows the path from the root as far as it goes. A key absent from a table is no error: the
// walk stops with that table and the number of segments resolved, so a.b.c with only a present
// gives node a and depth 1. A bad array index, or a segment below a scalar, is an error.
Result<Editor::Walk, EditError> Editor::walk(const KeyPath& path) const {
    Walk w{&impl_.root(), 0};
    for (; w.depth < path.size(); ++w.depth) {
        const Node* n = w.node;
        const std::string& seg = path[w.depth];
        const Node* next = nullptr;
        if (n->is_table()) {
            next = n->find(seg);
        } else if (n->is_array()) {
            std::size_t index = 0;
            auto [p, ec] = std::from_chars(seg.data(), seg.data() + seg.size(), index);
            // The whole segment has to be a number in range, so 1x, an empty segment and a minus
            // sign are refused.
            if (ec != std::errc() || p != seg.data() + seg.size())
                return fail(path_text(path, w.depth) + " is an array: expected an index, found " + format_key(seg));
            next = n->at(index);
            if (!next)
                return fail("index " + seg + " is out of range for " + path_text(path, w.depth) + " (" +
                            std::to_string(n->size()) + " elements)");
        } else {
            return fail(path_text(path, w.depth) + " is " + describe_node(*n) + ", not a table");
        }
        if (!next) break;
        w.node = next;
    }
    return w;
}

Result<const Node*, EditError> Editor::resolve(const KeyPath& path) const {
    auto w = walk(path);
    if (!w) return err(std::move(w).error());
    if (w->depth != path.size()) return fail("no key " + path_text(path, w->depth + 1));
    return w->node;
}

std::string_view Editor::key_of(const Node& parent, const Node& child) {
    for (const Entry& e : parent.entries())
        if (e.node == &child) return e.key;
    return {};
}

// A node counts as being under itself, which subtree_end and remove rely on to include a table's
// own sections.
bool Editor::is_under(const Node* node, const Node* ancestor) {
    for (; node; node = node->parent())
        if (node == ancestor) return true;
    return false;
}

// The search starts at the node itself and returns the nearest container whose content is written
// inside brackets or braces. Arrays of tables are passed over, since their elements have headers
// of their own. Null means no such container encloses the node, so headers and key lines can be
// used.
const Node* Editor::inline_ancestor(const Node* node) {
    for (; node; node = node->parent())
        if (node->is_inline_table() || (node->is_array() && !node->is_array_of_tables())) return node;
    return nullptr;
}

std::vector<std::string> Editor::keys_between(const Node* ancestor, const Node* node) const {
    std::vector<std::string> keys;
    // Climbs from the node and reverses at the end, leaving the ancestor's own name out. For a
    // table physical in an element of [[fruit]], the element adds nothing and the array adds
    // fruit, which gives fruit.physical as its header needs.
    for (const Node* n = node; n && n != ancestor; n = n->parent()) {
        const Node* p = n->parent();
        if (!p || p->is_array()) continue;  // elements of an array of tables are named by the array
        keys.emplace_back(key_of(*p, *n));
    }
    std::reverse(keys.begin(), keys.end());
    return keys;
}

std::string Editor::dotted(std::span<const std::string> keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += '.';
        out += format_key(keys[i]);
    }
    return out;
}

std::string Editor::header_keys(const Node* table, std::span<const std::string> more) const {
    std::vector<std::string> keys = keys_between(&impl_.root(), table);
    keys.insert(keys.end(), more.begin(), more.end());
    return dotted(keys);
}

// Where new text for a table goes: past the last line of the table and of
// every table under it, before the blank lines and comments of what follows.
std::size_t Editor::subtree_end(const Node* table) const {
    if (table == &impl_.root()) return text_.size();
    std::size_t end = 0;
    if (table->section_ != none) end = impl_.sections[table->section_].body_end;
    // Sub-table headers need not follow their parent directly, so all sections are searched and
    // the furthest end wins. A table without a section of its own starts from 0 and takes its end
    // from those below it.
    for (const Section& s : impl_.sections)
        if (is_under(s.table, table)) end = std::max(end, s.body_end);
    return end;
}

std::string Editor::indent_at(std::size_t line_start) const {
    std::size_t i = line_start;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    return text_.substr(line_start, i - line_start);
}

Result<std::string, EditError> Editor::comment_text(std::string_view text) {
    // A tab passes; other control bytes and DEL are refused, because a line break would turn the
    // rest of the comment into TOML.
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return fail("a comment cannot hold line breaks or control characters");
    }
    return text.empty() ? std::string("#") : "# " + std::string(text);
}

bool Editor::at_text_start(std::size_t pos) const {
    return pos == 0 || (pos == 3 && text_.starts_with("\xEF\xBB\xBF"));
}

// Makes text inserted at pos start on a line of its own.
std::string Editor::line_prefix(std::size_t pos) const {
    return !at_text_start(pos) && text_[pos - 1] != '\n' ? nl_ : "";
}

// A new [header] block inserted at pos: on its own line, after a blank line.
std::string Editor::block_prefix(std::size_t pos) const {
    if (at_text_start(pos)) return "";
    if (text_[pos - 1] != '\n') return nl_ + nl_;
    // Checks whether the line ending at pos is blank, stepping over its break, CRLF included.
    // After "a = 1" and a newline, pos is 6, before is 5 and the byte at 4 is a digit, so a break
    // is added; after a second newline the last line is empty and none is needed.
    std::size_t before = pos - 1;
    if (before > 0 && text_[before - 1] == '\r') --before;
    bool blank = before == 0 || text_[before - 1] == '\n';
    return blank ? "" : nl_;
}

// And a blank line after it when something other than a blank line follows.
std::string Editor::block_suffix(std::size_t pos) const {
    if (pos >= text_.size()) return "";
    return text_[pos] == '\n' || text_[pos] == '\r' ? "" : nl_;
}

// Returns the length in bytes of a blank line ending at pos: 1 for LF, 2 for CRLF, 0 for none. The
// break that ends the line before it is not counted, so a caller can step back one blank line at a
// time.
std::size_t Editor::blank_line_before(std::size_t pos) const {
    if (pos >= 2 && text_[pos - 1] == '\n' && text_[pos - 2] == '\n') return 1;
    if (pos >= 3 && text_.compare(pos - 3, 3, "\n\r\n") == 0) return 2;
    return 0;
}

std::vector<const Node*> Editor::leaves(const Node* table) {
    // Values under an inline table, through the tables its dotted keys made,
    // in the order written.
    std::vector<const Node*> out;
    std::vector<const Node*> todo{table};
    while (!todo.empty()) {
        const Node* t = todo.back();
        todo.pop_back();
        for (const Entry& e : t->entries()) {
            if (e.node->is_table() && e.node->table_kind() == TableKind::Dotted)
                todo.push_back(e.node);
            else
                out.push_back(e.node);
        }
    }
    // The stack takes dotted tables after the direct entries, and one table's pairs may be
    // scattered, so written order comes back only by sorting on position.
    std::sort(out.begin(), out.end(), [](const Node* a, const Node* b) { return a->span().start < b->span().start; });
    return out;
}

// One span per list item. For a table this is pair_, which takes in the key, instead of the
// value's own span; remove and insert_into_inline cut and append by these.
std::vector<Span> Editor::item_spans(const Node* container) const {
    std::vector<Span> spans;
    if (container->is_array()) {
        for (const Node& item : *container) spans.push_back(item.span());
    } else {
        for (const Node* leaf : leaves(container)) spans.push_back(leaf->pair_);
    }
    return spans;
}

// ---- applying -------------------------------------------------------------

Result<void, EditError> Editor::commit(std::vector<Splice> splices) {
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.start < b.start; });
    std::string out;
    out.reserve(text_.size() + 64);
    std::size_t at = 0;
    for (const Splice& s : splices) {
        // Ranges may touch but not overlap: after a cut of 10 to 20, a start of 20 is accepted and
        // 19 is refused.
        if (s.start < at) return fail("internal error: overlapping edits");
        out.append(text_, at, s.start - at);
        out += s.text;
        at = s.end;
    }
    out.append(text_, at, std::string::npos);
    // Parsed before anything is assigned, so a commit that fails leaves the document as it was.
    auto next = toml::parse(out);
    if (!next) return fail("the edit would not give valid TOML: " + next.error().message);
    doc_ = std::move(*next);
    return {};
}

// ---- inserting ------------------------------------------------------------

Result<void, EditError> Editor::insert_into_inline(const Node* table, std::span<const std::string> keys,
                                                   const std::string& value) {
    std::string pair = dotted(keys) + " = " + value;
    if (table->is_array()) return fail("cannot add a key to an array");
    std::vector<Span> pairs = item_spans(table);
    // With no pair to follow, the whole table is rewritten. Otherwise the new pair goes straight
    // after the last one, so { a = 1 } with b = 2 becomes { a = 1, b = 2 } and the spacing before
    // the brace is kept.
    if (pairs.empty()) return commit({{table->span().start, table->span().end, "{ " + pair + " }"}});
    std::size_t at = pairs.back().end;
    return commit({{at, at, ", " + pair}});
}

// Adds one pair, the place depending on how the table is written: inside an inline container,
// after the last line of a dotted table, under a new header for an implicit table, or in the
// table's own section. The order of the tests matters, as a dotted table inside an inline one has
// to be caught by the first.
Result<void, EditError> Editor::insert_key(const Node* table, std::span<const std::string> keys,
                                           const std::string& value, const std::string& comment) {
    if (const Node* in = inline_ancestor(table)) {
        std::vector<std::string> all = keys_between(in, table);
        all.insert(all.end(), keys.begin(), keys.end());
        // The comment is not passed on: a # within the braces would hide the rest of the line.
        return insert_into_inline(in, all, value);
    }

    if (table->table_kind() == TableKind::Dotted) {
        const KeyLine& last = impl_.lines[table->line_];
        const Node* owner = impl_.sections[last.section].table;
        // The key is written relative to the section holding the last line. Under [a] with b.c =
        // 1, adding d to a.b gives b.d on the next line, with the same indent.
        std::vector<std::string> all = keys_between(owner, table);
        all.insert(all.end(), keys.begin(), keys.end());
        std::size_t at = last.line_end;
        return commit({{at, at, line_prefix(at) + indent_at(last.line_start) + dotted(all) + " = " + value + comment + nl_}});
    }
    if (table->table_kind() == TableKind::Implicit) {
        // Give the table its header right before its first sub-table.
        std::size_t at = text_.size();
        for (const Section& s : impl_.sections)
            if (is_under(s.table, table)) {
                // decor_start lies ahead of the comments above the sub-table's header, so these
                // stay with it. With only [a.b] in the text, setting a.x puts a new [a] block
                // before it.
                at = s.decor_start;
                break;
            }
        std::string text = "[" + header_keys(table, {}) + "]" + nl_ + dotted(keys) + " = " + value + comment + nl_ + nl_;
        return commit({{at, at, text}});
    }
    const Section& sec = impl_.sections[table->section_];
    std::string indent;
    bool has_lines = false;
    // Searched from the back, so the new key copies the indent of the section's last key line; a
    // section without any gets none.
    for (auto it = impl_.lines.rbegin(); it != impl_.lines.rend(); ++it)
        if (it->section == table->section_) {
            indent = indent_at(it->line_start);
            has_lines = true;
            break;
        }
    std::size_t at = sec.body_end;
    std::string after;
    // Section 0 is the root's own, so section 1 is the first header, and a key written after that
    // would belong to its table. The added break keeps the header's comments apart from the new
    // key.
    if (table == &impl_.root() && !has_lines) {
        // The first key of the root goes before the first header and its comments.
        at = impl_.sections.size() > 1 ? impl_.sections[1].decor_start : text_.size();
        if (at < text_.size()) after = nl_;
    }
    return commit({{at, at, line_prefix(at) + indent + dotted(keys) + " = " + value + comment + nl_ + after}});
}

Splice Editor::new_section(const Node* parent, std::span<const std::string> keys, bool array, std::string body) const {
    // Inserting after the parent's whole subtree keeps the new header from taking over key lines
    // that follow. A body that is not empty must already end in a line break.
    std::size_t at = subtree_end(parent);
    std::string open = array ? "[[" : "[";
    std::string close = array ? "]]" : "]";
    std::string text = block_prefix(at) + open + header_keys(parent, keys) + close + nl_ + body + block_suffix(at);
    return {at, at, std::move(text)};
}

// Replaces the value at the path, or adds the key when the walk stops early. Tables with headers
// or dotted keys outside inline containers are refused as targets, since their content may be
// spread over the text and has no single value to swap.
Result<void, EditError> Editor::set(const KeyPath& path, const Value& value, const SetOptions& options) {
    if (path.empty()) return fail("cannot set the root of a document");
    auto w = walk(path);
    if (!w) return err(std::move(w).error());
    std::string text = value.to_toml();
    std::string comment;
    if (options.comment) {
        auto c = comment_text(*options.comment);
        if (!c) return err(std::move(c).error());
        comment = "  " + *c;
    }

    if (w->depth == path.size()) {
        const Node* n = w->node;
        if (is_line_value(n)) {
            const KeyLine& line = impl_.lines[n->line_];
            std::size_t end = line.value.end;
            // Stopping at the value's end keeps the old comment and the spacing before it. The
            // range grows over the comment when a new one replaces it or keep_comment is off; with
            // no new comment, the old one is then simply removed.
            if (!line.comment.empty() && (!options.keep_comment || options.comment)) end = line.comment.end;
            return commit({{line.value.start, end, text + comment}});
        }
        // An item in an inline table or array swaps only its own value text; a comment given in
        // the options is not written there.
        if (inline_ancestor(n->parent()) && !is_dotted(n)) return commit({{n->span().start, n->span().end, text}});
        return fail(path_text(path, path.size()) + " is " +
                    (n->is_array_of_tables() ? std::string("an array of tables")
                                             : "a table with its own header or dotted keys") +
                    "; remove it before setting a value");
    }

    const Node* table = w->node;  // a walk stops short only at a table
    std::span<const std::string> rest = path.keys().subspan(w->depth);
    if (rest.size() == 1 || inline_ancestor(table) || table->table_kind() == TableKind::Dotted)
        return insert_key(table, rest, text, comment);
    // Missing tables under a table with a header: a new [header] for the
    // deepest one, which names the others on the way.
    std::span<const std::string> tables = rest.first(rest.size() - 1);
    // With only [a] present, setting a.b.c to 1 leaves b and c as the rest: the new header is
    // [a.b] and the body c = 1.
    std::string body = format_key(rest.back()) + " = " + text + comment + nl_;
    return commit({new_section(table, tables, false, std::move(body))});
}

Result<void, EditError> Editor::ensure_table(const KeyPath& path) {
    auto w = walk(path);
    if (!w) return err(std::move(w).error());
    if (w->depth == path.size()) {
        // Any kind of table will do, inline and implicit ones included, and the text is left
        // untouched.
        if (w->node->is_table()) return {};
        return fail(path_text(path, path.size()) + " is " + describe_node(*w->node) + ", not a table");
    }
    const Node* table = w->node;
    std::span<const std::string> rest = path.keys().subspan(w->depth);
    if (const Node* in = inline_ancestor(table)) {
        std::vector<std::string> all = keys_between(in, table);
        all.insert(all.end(), rest.begin(), rest.end());
        return insert_into_inline(in, all, "{}");
    }
    return commit({new_section(table, rest, false, "")});
}

Result<std::size_t, EditError> Editor::append_table(const KeyPath& path) {
    if (path.empty()) return fail("cannot append to the root of a document");
    auto w = walk(path);
    if (!w) return err(std::move(w).error());
    Result<void, EditError> done;
    std::size_t index = 0;
    if (w->depth == path.size()) {
        const Node* array = w->node;
        if (!array->is_array_of_tables())
            return fail(path_text(path, path.size()) + " is " +
                        (array->is_array() ? std::string("an inline array") : describe_node(*array)) +
                        ", not an array of tables");
        // Read before commit, which makes the array pointer stale. The size is the index the new
        // element will have; 0 stays for an array created below.
        index = array->size();
        const Node* parent = array->parent();
        // This lies behind the last element's sub-tables too; a new element's header placed ahead
        // of them would take them over.
        std::size_t at = subtree_end(array);
        std::vector<std::string> keys = keys_between(&impl_.root(), parent);
        keys.emplace_back(path.keys().back());
        std::string text = block_prefix(at) + "[[" + dotted(keys) + "]]" + nl_ + block_suffix(at);
        done = commit({{at, at, std::move(text)}});
    } else {
        const Node* table = w->node;
        if (inline_ancestor(table))
            return fail(path_text(path, w->depth) + " cannot hold an array of tables");
        done = commit({new_section(table, path.keys().subspan(w->depth), true, "")});
    }
    if (!done) return err(std::move(done).error());
    return index;
}

// ---- removing -------------------------------------------------------------

Splice Editor::remove_list_item(const Node* container, std::span<const Span> items, std::size_t index) const {
    const Span& item = items[index];
    if (items.size() == 1)
        return {container->span().start, container->span().end, container->is_array() ? "[]" : "{}"};
    // Either cut takes one separator along: removing the first of [1, 2, 3] cuts up to the 2,
    // while removing the last cuts from the end of the 2. A comma after the last item stays.
    if (index + 1 < items.size()) return {item.start, items[index + 1].start, ""};
    return {items[index - 1].end, item.end, ""};
}

Result<void, EditError> Editor::remove(const KeyPath& path) {
    if (path.empty()) return fail("cannot remove the root of a document");
    auto r = resolve(path);
    if (!r) return err(std::move(r).error());
    const Node* n = *r;

    if (is_line_value(n)) {
        const KeyLine& line = impl_.lines[n->line_];
        // The whole line goes, along with the comments above it, which begin at decor_start.
        return commit({{line.decor_start, line.line_end, ""}});
    }
    if (const Node* container = inline_ancestor(n->parent())) {
        if (is_dotted(n)) {
            // A dotted table inside an inline table: its pairs one at a time,
            // each edit on the document the previous one left. This editor is
            // stale after the first, so only fresh ones are used.
            Document& doc = doc_;
            for (;;) {
                // Resolving fails once the last pair is gone, as the dotted table existed only
                // through its pairs; that is the normal way out.
                auto current = Editor(doc).resolve(path);
                if (!current) return {};
                std::vector<const Node*> rest = leaves(*current);
                if (rest.empty()) return {};
                std::vector<std::string> keys(path.keys().begin(), path.keys().end());
                std::vector<std::string> more = Editor(doc).keys_between(*current, rest.front());
                keys.insert(keys.end(), more.begin(), more.end());
                // The path now ends at a leaf, never a dotted table, so this call removes one pair
                // and goes no deeper.
                if (auto done = Editor(doc).remove(KeyPath(keys)); !done) return done;
            }
        }
        std::vector<Span> items = item_spans(container);
        // The same choice of span as in item_spans, or the search below would not find the item.
        Span s = container->is_array() ? n->span() : n->pair_;
        auto index = static_cast<std::size_t>(std::find(items.begin(), items.end(), s) - items.begin());
        if (index >= items.size()) return fail("internal error: item not found");
        return commit({remove_list_item(container, items, index)});
    }

    // A table written with headers or dotted keys: its sections and its lines.
    std::vector<std::pair<std::size_t, std::size_t>> cut;
    for (std::size_t i = 0; i < impl_.sections.size(); ++i) {
        const Section& s = impl_.sections[i];
        if (i == 0 || !is_under(s.table, n)) continue;
        // Cutting up to the next section's decor_start removes everything in between but leaves
        // the next header its comments.
        std::size_t end = i + 1 < impl_.sections.size() ? impl_.sections[i + 1].decor_start : text_.size();
        cut.emplace_back(s.decor_start, end);
    }
    for (const KeyLine& line : impl_.lines) {
        if (!is_under(line.node, n)) continue;
        // Lines inside the sections cut above are covered already; what is left are dotted keys
        // written in sections of other tables.
        if (is_under(impl_.sections[line.section].table, n)) continue;
        cut.emplace_back(line.decor_start, line.line_end);
    }
    std::sort(cut.begin(), cut.end());
    std::vector<Splice> splices;
    for (auto [start, end] : cut) {
        // Touching or overlapping ranges are merged, since commit refuses overlaps: 10 to 20 and
        // 20 to 35 become 10 to 35.
        if (!splices.empty() && start <= splices.back().end) {
            splices.back().end = std::max(splices.back().end, end);
            continue;
        }
        splices.push_back({start, end, ""});
    }
    // Removing the end of the file also drops the blank lines left above it.
    if (!splices.empty() && splices.back().end == text_.size()) {
        std::size_t& start = splices.back().start;
        while (std::size_t len = blank_line_before(start)) start -= len;
    }
    return commit(std::move(splices));
}

// ---- decor and names -------------------------------------------------------

Result<void, EditError> Editor::set_comment(const KeyPath& path, std::span<const std::string> lines) {
    auto r = resolve(path);
    if (!r) return err(std::move(r).error());
    const Node* n = *r;
    std::size_t decor_start, line_start;
    if (is_line_value(n)) {
        decor_start = impl_.lines[n->line_].decor_start;
        line_start = impl_.lines[n->line_].line_start;
    } else if (n->section_ != none && !is_dotted(n) && n != &impl_.root()) {
        decor_start = impl_.sections[n->section_].decor_start;
        line_start = impl_.sections[n->section_].line_start;
    } else if (n->is_array_of_tables()) {
        const Section& s = impl_.sections[n->at(0)->section_];
        decor_start = s.decor_start;
        line_start = s.line_start;
    } else {
        return fail(path_text(path, path.size()) + " has no line of its own to put comments above");
    }
    std::string indent = indent_at(line_start);
    std::string text;
    for (const std::string& line : lines) {
        std::size_t from = 0;
        for (;;) {
            // One entry may hold several lines; each becomes a comment line of its own, at the
            // indent of the key or header below.
            std::size_t lf = line.find('\n', from);
            std::string_view part = std::string_view(line).substr(from, lf == std::string::npos ? std::string::npos : lf - from);
            if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
            auto c = comment_text(part);
            if (!c) return err(std::move(c).error());
            text += indent + *c + nl_;
            if (lf == std::string::npos) break;
            from = lf + 1;
        }
    }
    // The old lines between decor_start and line_start are replaced, so an empty list removes the
    // comments.
    return commit({{decor_start, line_start, std::move(text)}});
}

Result<void, EditError> Editor::rename(const KeyPath& path, std::string_view new_key) {
    if (path.empty()) return fail("cannot rename the root of a document");
    auto r = resolve(path);
    if (!r) return err(std::move(r).error());
    const Node* n = *r;
    const Node* parent = n->parent();
    if (parent->is_array()) return fail(path_text(path, path.size()) + " is an array element, which has no key");
    // Returning here also keeps the check below from finding the node itself and reporting a
    // clash.
    if (path.keys().back() == new_key) return {};
    if (parent->find(new_key)) return fail("cannot rename " + path_text(path, path.size()) + ": key " +
                                           format_key(new_key) + " already exists");
    std::string text = format_key(new_key);
    std::vector<Splice> splices;
    // A table's key can be written in several places, and all must change together: renaming a to
    // x turns [a] and [a.b] into [x] and [x.b]. Leaving one out would split the table in two.
    for (const auto& [named, s] : impl_.key_refs)
        if (named == n) splices.push_back({s.start, s.end, text});
    return commit(std::move(splices));
}

Result<void, EditError> Editor::to_standard_table(const KeyPath& path) {
    auto r = resolve(path);
    if (!r) return err(std::move(r).error());
    const Node* n = *r;
    if (!n->is_inline_table()) return fail(path_text(path, path.size()) + " is not an inline table");
    if (n->line_ == none)
        return fail(path_text(path, path.size()) + " is inside an array or inline table; only a key's own value can become a [table]");
    const KeyLine& line = impl_.lines[n->line_];
    std::string body;
    std::string indent = indent_at(line.line_start);
    for (const Node* leaf : leaves(n)) {
        std::vector<std::string> keys = keys_between(n, leaf);
        // Values are copied through raw() instead of being rendered anew, and keys are relative to
        // the table, so a pair b.c = 1 stays b.c = 1.
        body += indent + dotted(keys) + " = " + std::string(leaf->raw()) + nl_;
    }
    // What stood above the key moves along to the header, and so does the comment at its end.
    std::string decor = text_.substr(line.decor_start, line.line_start - line.decor_start);
    std::string trailing = line.comment.empty() ? "" : "  " + text_.substr(line.comment.start, line.comment.size());
    const Node* parent = n->parent();
    // A header put where the key stood would take over the parent's later keys, so the section
    // goes after the parent's whole subtree.
    std::size_t at = subtree_end(parent);
    std::vector<std::string> name{std::string(key_of(*parent, *n))};
    // The key's line goes away; when the section lands right where it was,
    // judge the blank line above by what stays.
    std::string section = block_prefix(at == line.line_end ? line.decor_start : at) + decor + "[" + header_keys(parent, name) + "]" + trailing + nl_ + body +
                          block_suffix(at);
    // Keeps the insertion from falling inside the deleted line, which commit would refuse as an
    // overlap.
    if (at < line.line_end) at = line.line_end;
    return commit({{line.decor_start, line.line_end, ""}, {at, at, std::move(section)}});
}

}  // namespace detail

// This function and those below build an Editor for one call only, as commit leaves it stale. Node
// pointers a caller took from the document go stale as well after a change.
Result<void, EditError> set(Document& doc, const KeyPath& path, const Value& value, const SetOptions& options) {
    return detail::Editor(doc).set(path, value, options);
}

Result<void, EditError> ensure_table(Document& doc, const KeyPath& path) {
    return detail::Editor(doc).ensure_table(path);
}

Result<void, EditError> to_standard_table(Document& doc, const KeyPath& path) {
    return detail::Editor(doc).to_standard_table(path);
}

Result<void, EditError> remove(Document& doc, const KeyPath& path) { return detail::Editor(doc).remove(path); }

Result<void, EditError> set_comment(Document& doc, const KeyPath& path, std::span<const std::string> lines) {
    return detail::Editor(doc).set_comment(path, lines);
}

Result<void, EditError> set_comment(Document& doc, const KeyPath& path, std::initializer_list<std::string> lines) {
    return detail::Editor(doc).set_comment(path, std::span<const std::string>(lines.begin(), lines.size()));
}

Result<void, EditError> rename(Document& doc, const KeyPath& path, std::string_view new_key) {
    return detail::Editor(doc).rename(path, new_key);
}

// Gives the new element's index, which can serve as the next path segment, as in fruit.2.name.
Result<std::size_t, EditError> append_table(Document& doc, const KeyPath& path) {
    return detail::Editor(doc).append_table(path);
}

}  // namespace veltrana::base::toml
