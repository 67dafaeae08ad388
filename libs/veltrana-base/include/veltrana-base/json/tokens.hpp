#pragma once
// JSON text read into the flat list of its tokens, for a reader of a known
// shape on a hot path (a reply on every key): no tree and no positions, so
// far cheaper than parse(). Such a reader takes what it expects token by
// token and leaves anything else, and every fault, to parse() and the
// readers of read.hpp, which say what is wrong and where. Whatever such a
// reader accepts must be what those readers would read from the same text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::base::json {

struct Token {
    // Unsigned: a non-negative integer; Signed: a negative one; Float: a
    // fraction or exponent, an integer beyond 64 bits, or -0 (as parse()
    // keeps them). Key: a member's name, before its value.
    enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Key, BeginObject, EndObject, BeginArray, EndArray };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0;
    std::string text;  // String and Key
};

// The tokens of exactly one value, as parse() would take it; none for text
// that parse() refuses, and also for text nested deeper than `depth`
// containers or holding a NUL byte, which are left to parse() to judge.
std::optional<std::vector<Token>> read_tokens(std::string_view text, std::size_t depth);

// Reads tokens in order. Every step that finds something else than asked
// answers false and leaves the cursor where it stood.
class TokenCursor {
public:
    explicit TokenCursor(std::span<Token> tokens) : tokens_(tokens) {}

    bool at_end() const { return at_ == tokens_.size(); }
    // The next token's kind; Null past the end (check at_end()).
    Token::Kind peek() const { return at_end() ? Token::Kind::Null : tokens_[at_].kind; }
    // The next token when it is of `kind`, taken.
    Token* take(Token::Kind kind) {
        if (at_end() || tokens_[at_].kind != kind) return nullptr;
        return &tokens_[at_++];
    }
    // Passes over one whole value.
    bool skip_value();

    // Typed values, as the strict readers read them.
    bool read_bool(bool& out);
    bool read_u64(std::uint64_t& out);
    bool read_string(std::string& out);
    // null or a string.
    bool read_optional_string(std::optional<std::string>& out);
    // A string that is one of `names`: its index.
    bool read_name(std::span<const std::string_view> names, std::size_t& out);

private:
    std::span<Token> tokens_;
    std::size_t at_ = 0;
};

}  // namespace veltrana::base::json
