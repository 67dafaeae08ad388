/*
 * Reads JSON text into a flat list of tokens and lets a cursor take values off it from front to
 * back, without building a tree. Collector appends one token per parser event, so the nesting
 * shows only in the begin and end tokens. Any failure comes back as an empty optional or false,
 * with no message or position. String reads move the text out of the token, so the list is good
 * for a single pass.
 */
#include "veltrana-base/json/tokens.hpp"

#include <cstring>
#include <exception>

#include <nlohmann/json.hpp>

#include "json/sax_types.hpp"

namespace veltrana::base::json {

namespace {

// Collects nlohmann's SAX events as they come.
class Collector : public detail::SaxTypes {
public:
    using Kind = Token::Kind;

    Collector(std::vector<Token>& out, std::size_t depth) : out_(out), depth_cap_(depth) {}

    bool null() { return push(Kind::Null); }
    bool boolean(bool v) {
        out_.push_back(Token{Kind::Bool, v, 0, 0, 0, {}});
        return true;
    }
    bool number_unsigned(number_unsigned_t v) {
        out_.push_back(Token{Kind::Unsigned, false, v, 0, 0, {}});
        return true;
    }
    bool number_integer(number_integer_t v) {
        // Only literals with a minus sign come here; "-0" is the float -0.0.
        if (v == 0) return number_float(-0.0);
        out_.push_back(Token{Kind::Signed, false, 0, v, 0, {}});
        return true;
    }
    // The literal is dropped, so "1.0" and "1e0" give the same token. Integer literals too large
    // for 64 bits also arrive here as floats.
    bool number_float(number_float_t v, const string_t&) { return number_float(v); }
    // Copied, not moved: the lexer keeps its buffer for the next token.
    bool string(string_t& v) {
        out_.push_back(Token{Kind::String, false, 0, 0, 0, v});
        return true;
    }
    bool binary(binary_t&) { return false; }
    bool key(string_t& k) {
        out_.push_back(Token{Kind::Key, false, 0, 0, 0, k});
        return true;
    }
    bool start_object(std::size_t) { return open(Kind::BeginObject); }
    bool start_array(std::size_t) { return open(Kind::BeginArray); }
    bool end_object() { return close(Kind::EndObject); }
    bool end_array() { return close(Kind::EndArray); }
    // Returning false makes sax_parse return false, which read_tokens turns into nullopt; the
    // reason is not kept.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool number_float(double v) {
        out_.push_back(Token{Kind::Float, false, 0, 0, v, {}});
        return true;
    }
    bool push(Kind kind) {
        out_.push_back(Token{kind, false, 0, 0, 0, {}});
        return true;
    }
    bool open(Kind kind) {
        // The depth counts open containers: with a cap of 2, [[1]] passes and [[[1]]] stops at the
        // third bracket. The test comes before the push, so the refused container leaves no token.
        if (++depth_ > depth_cap_) return false;
        return push(kind);
    }
    bool close(Kind kind) {
        --depth_;
        return push(kind);
    }

    // Owned by the caller; it must outlive the collector.
    std::vector<Token>& out_;
    std::size_t depth_cap_;
    std::size_t depth_ = 0;
};

}  // namespace

std::optional<std::vector<Token>> read_tokens(std::string_view text, std::size_t depth) {
    // nlohmann's lexer takes a NUL for the end of the input and skips a byte
    // order mark; parse() refuses both, and says where.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) return std::nullopt;
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    std::vector<Token> tokens;
    // Only an estimate to save regrowth: 800 bytes of text reserve 104 tokens, and the list still
    // grows if there are more.
    tokens.reserve(text.size() / 8 + 4);
    try {
        Collector collector(tokens, depth);
        // The last two arguments make the parser refuse anything but whitespace after the first
        // value, and refuse comments.
        if (!nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &collector,
                                       nlohmann::json::input_format_t::json, true, false)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return tokens;
}

// Passes over one whole value, however deep. It works on a copy of the position, so a failure
// leaves the cursor where it was. For [1,[2]] the count of open containers runs 1, 1, 2, 2, 1, 0
// and the loop ends after the sixth token; a scalar leaves it at 0 and ends after one.
bool TokenCursor::skip_value() {
    std::size_t open = 0;
    std::size_t at = at_;
    do {
        if (at == tokens_.size()) return false;
        switch (tokens_[at++].kind) {
            case Token::Kind::BeginObject:
            case Token::Kind::BeginArray:
                ++open;
                break;
            case Token::Kind::EndObject:
            case Token::Kind::EndArray:
                // An end token with nothing open belongs to the container around the cursor, so
                // there is no value here to skip.
                if (open == 0) return false;
                --open;
                break;
            case Token::Kind::Key:
                // A key is only part of a value inside an object opened during this call; at the
                // start the caller has yet to take the key.
                if (open == 0) return false;
                break;
            default:
                break;
        }
    } while (open > 0);
    at_ = at;
    return true;
}

bool TokenCursor::read_bool(bool& out) {
    const Token* t = take(Token::Kind::Bool);
    if (t == nullptr) return false;
    out = t->boolean;
    return true;
}

// Only unsigned tokens fit: "1.0" and "-0" were stored as floats and are refused, not converted.
bool TokenCursor::read_u64(std::uint64_t& out) {
    const Token* t = take(Token::Kind::Unsigned);
    if (t == nullptr) return false;
    out = t->unsigned_value;
    return true;
}

// Moves the text out, so the same token must not be read again.
bool TokenCursor::read_string(std::string& out) {
    Token* t = take(Token::Kind::String);
    if (t == nullptr) return false;
    out = std::move(t->text);
    return true;
}

// A null clears out and counts as success, so false means that the token was neither null nor a
// string.
bool TokenCursor::read_optional_string(std::optional<std::string>& out) {
    if (take(Token::Kind::Null) != nullptr) {
        out.reset();
        return true;
    }
    Token* t = take(Token::Kind::String);
    if (t == nullptr) return false;
    out = std::move(t->text);
    return true;
}

// Matches the string against the list without copying it. If no name fits, neither the cursor nor
// out changes, so the caller can still read or skip the string.
bool TokenCursor::read_name(std::span<const std::string_view> names, std::size_t& out) {
    if (peek() != Token::Kind::String || at_end()) return false;
    const std::string& name = tokens_[at_].text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            out = i;
            ++at_;
            return true;
        }
    }
    return false;
}

}  // namespace veltrana::base::json
