#pragma once
// UTF-8 handling written out by hand: texts cross this code on every key
// press, and ICU's converters would cost a copy into UTF-16 each time.
//
// Invalid input is never trusted and never read past its end. Where a text
// must be shown or compared despite bad bytes, each maximal invalid subpart
// (the longest prefix of a sequence that could still have become valid)
// stands for one U+FFFD, as the WHATWG decoder and Rust's
// String::from_utf8_lossy do: "\xF0\x90\x80" is one U+FFFD, "\xF4\x90\x80\x80"
// is four.

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace veltrana::base::text {

inline constexpr char32_t replacement_character = U'\uFFFD';

// A Unicode scalar value: a code point that is not a surrogate.
constexpr bool is_scalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Where and how a text stops being valid UTF-8, in the terms of Rust's
// Utf8Error so that messages read the same.
struct Utf8Error {
    // Bytes before the first invalid sequence; they are all valid.
    std::size_t valid_up_to = 0;
    // Length of the invalid sequence (1 to 3), or none when the text ends in
    // the middle of a sequence that more bytes could have completed.
    std::optional<std::size_t> error_len;

    // "invalid utf-8 sequence of 1 bytes from index 3",
    // "incomplete utf-8 byte sequence from index 3".
    std::string describe() const;

    friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

// Strict validation: no overlong forms, no surrogates, nothing above U+10FFFF.
Result<void, Utf8Error> validate_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// The length of the longest valid prefix (the whole size when valid).
std::size_t valid_utf8_prefix(std::string_view bytes);

// The text with every maximal invalid subpart replaced by U+FFFD.
std::string from_utf8_lossy(std::string_view bytes);
void append_utf8_lossy(std::string& out, std::string_view bytes);

// One step of decoding.
struct Decoded {
    // The scalar, or U+FFFD when the bytes are invalid.
    char32_t scalar = 0;
    // Bytes taken: the whole sequence, or the maximal invalid subpart (at
    // least 1). 0 only at or past the end of the text.
    std::size_t length = 0;
    bool valid = false;
};

namespace detail {
Decoded decode_multibyte(std::string_view bytes, std::size_t pos);
}

// Decodes the scalar starting at byte `pos`.
inline Decoded decode_utf8(std::string_view bytes, std::size_t pos) {
    if (pos >= bytes.size()) return {};
    auto b = static_cast<unsigned char>(bytes[pos]);
    if (b < 0x80) return {b, 1, true};
    return detail::decode_multibyte(bytes, pos);
}

// The bytes UTF-8 needs for `c`; a non-scalar counts as the U+FFFD written for it.
constexpr std::size_t utf8_length(char32_t c) {
    if (!is_scalar(c)) return 3;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Appends the UTF-8 form of `c`; a surrogate or a value above U+10FFFF is
// written as U+FFFD so that the output stays valid.
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(char32_t c);

// A whole text as scalars (lossy: each invalid subpart is one U+FFFD), and
// back.
std::u32string decode_utf32(std::string_view text);
std::string encode_utf32(std::u32string_view text);

// Scalars of a text, as lossy decoding sees them. Counting is lossy too: each
// invalid subpart counts as one.
std::size_t count_scalars(std::string_view text);
// The text's only scalar, or none when it holds zero, several or invalid bytes.
std::optional<char32_t> single_scalar(std::string_view text);

// One scalar of a text with its place in bytes.
struct ScalarAt {
    std::size_t offset = 0;
    std::size_t length = 0;
    char32_t scalar = 0;

    friend bool operator==(const ScalarAt&, const ScalarAt&) = default;
};

namespace detail {

// Walks a text scalar by scalar. `Indexed` chooses whether dereferencing
// gives the bare scalar or a ScalarAt with its byte offset.
template <bool Indexed>
class ScalarIterator {
public:
    using value_type = std::conditional_t<Indexed, ScalarAt, char32_t>;
    using reference = value_type;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using iterator_concept = std::forward_iterator_tag;

    ScalarIterator() = default;
    ScalarIterator(std::string_view text, std::size_t pos) : text_(text), pos_(pos) { load(); }

    value_type operator*() const {
        if constexpr (Indexed) {
            return ScalarAt{pos_, step_.length, step_.scalar};
        } else {
            return step_.scalar;
        }
    }
    // Byte offset of the current scalar and the bytes it takes.
    std::size_t offset() const { return pos_; }
    std::size_t length() const { return step_.length; }
    // Whether the current scalar was decoded from valid bytes (not a U+FFFD
    // standing for invalid ones).
    bool valid() const { return step_.valid; }

    ScalarIterator& operator++() {
        pos_ += step_.length;
        load();
        return *this;
    }
    ScalarIterator operator++(int) {
        ScalarIterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const ScalarIterator& a, const ScalarIterator& b) { return a.pos_ == b.pos_; }

private:
    void load() { step_ = decode_utf8(text_, pos_); }

    std::string_view text_;
    std::size_t pos_ = 0;
    Decoded step_;
};

template <bool Indexed>
class ScalarRange {
public:
    using iterator = ScalarIterator<Indexed>;

    ScalarRange() = default;
    explicit ScalarRange(std::string_view text) : text_(text) {}
    iterator begin() const { return iterator(text_, 0); }
    iterator end() const { return iterator(text_, text_.size()); }
    std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

}  // namespace detail

using Scalars = detail::ScalarRange<false>;
using ScalarIndices = detail::ScalarRange<true>;

// for (char32_t c : scalars(s)) ...; the iterator also tells offset() and length().
inline Scalars scalars(std::string_view text) { return Scalars(text); }
// for (auto [offset, length, c] : scalar_indices(s)) ...
inline ScalarIndices scalar_indices(std::string_view text) { return ScalarIndices(text); }

}  // namespace veltrana::base::text
