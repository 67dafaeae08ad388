/*
 * Declares a recursive TOML reader that walks one text with a cursor and builds Nodes, handing a
 * depth argument down through keys, values, arrays and inline tables. Faults leave through the two
 * [[noreturn]] functions, so the parse methods need no error result of their own. A Failure
 * carries a message and a Span; make_parse_error turns the two into the public error.
 */
#pragma once
// The TOML reader behind toml::parse. Private to the toml sources.

#include <string>
#include <string_view>
#include <vector>

#include "toml/impl.hpp"

namespace veltrana::base::toml::detail {

// A fault found while reading; becomes a ParseError at the public boundary.
struct Failure {
    std::string message;
    Span span;
};

struct KeySegment {
    // A view that owns nothing: the decoded bytes must be kept alive elsewhere for as long as the
    // segment is used.
    std::string_view key;  // decoded
    Span span;             // as written, quotes included
};

class Parser {
public:
    explicit Parser(Impl& impl);
    void parse_document();
    std::vector<KeySegment> parse_lone_key();

private:
    // Callers may treat the code after a call as unreachable; returning from here would be
    // undefined behaviour.
    [[noreturn]] void fail(std::string message, std::size_t start, std::size_t end);
    [[noreturn]] void fail_here(std::string_view expected);

    Node& make_node(Kind kind, Span span);
    Node* make_table(TableKind kind, Span span);
    void finish_span(Node& n, std::size_t start);

    void skip_ws();
    Span skip_comment();
    bool at_newline() const;
    void expect_line_end(std::string_view what);
    void skip_trivia();

    void parse_key_line(std::size_t line_start, std::size_t decor_start);
    void parse_header(std::size_t line_start, std::size_t decor_start);

    std::string_view keep_key(std::string&& decoded, std::string_view written);
    const std::vector<KeySegment>& parse_key(std::size_t depth);
    static Node* child(Node* table, std::string_view key);
    void add_entry(Node* table, std::string_view key, Span key_span, Node* node);
    void insert_key(Node* table, const std::vector<KeySegment>& segs, Node* value, std::uint32_t line,
                    bool in_inline);
    Node* walk_header(const std::vector<KeySegment>& segs);
    Node* open_table(const std::vector<KeySegment>& segs, Span header);
    Node* open_array_table(const std::vector<KeySegment>& segs, Span header);

    Node* parse_value(std::size_t depth);
    Node* parse_bool();
    Node* parse_string_value();
    void parse_escape(std::string& out);
    void parse_basic_string(std::string& out);
    void parse_literal_string(std::string& out);
    void parse_multiline_string(std::string& out, bool basic);
    void check_depth(std::size_t depth);
    template <class Item>
    void parse_list(char close, std::string_view expected, Item&& item);
    Node* parse_array(std::size_t depth);
    Node* parse_inline_table(std::size_t depth);
    Node* parse_number_or_datetime();
    Node* parse_number(std::string_view tok, std::size_t start);
    Node* parse_datetime(std::string_view tok, std::size_t start);

    // Held by reference, so the Impl must outlive the parser.
    Impl& impl_;
    // Also a view, so the text must neither move nor change while it is being parsed.
    std::string_view s_;
    std::size_t n_;
    std::size_t pos_ = 0;
    std::uint32_t section_ = 0;
    // Growing the outer vector can move the inner ones, which would leave a reference to an inner
    // vector dangling.
    std::vector<std::vector<KeySegment>> key_buffers_;
};

ParseError make_parse_error(std::string_view text, const Failure& f);

}  // namespace veltrana::base::toml::detail
