/*
 * Checks the text that DictionaryError's factory functions produce, and that an error wrapping a
 * container format error keeps it readable and comparable. One test runs a table of errors through
 * fmt() and compares whole strings, so a change to wording, punctuation or escaping fails here.
 * The other follows one wrapped FormatError through kind(), format_error() and equality.
 */
#include "veltrana-dictionary/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using veltrana::dictionary::DictionaryError;
namespace file = veltrana::format::file;

TEST(DictionaryError, DisplayTexts) {
    struct Case {
        DictionaryError error;
        std::string text;
    };
    // An io error built from an error code adds the system's number, so ENOENT ends in (os error
    // 2), while one built from a string shows only that string. Invalid codes are quoted and
    // escaped: a quote, a backslash and a newline each come out as two characters. Word rules are
    // printed as given, without quotes.
    const Case cases[] = {
        {DictionaryError::io(std::error_code(ENOENT, std::generic_category())),
         "failed to read dictionary: No such file or directory (os error 2)"},
        {DictionaryError::io(std::string("stream did not contain valid UTF-8")),
         "failed to read dictionary: stream did not contain valid UTF-8"},
        {DictionaryError::parse(3, "missing word"), "line 3: missing word"},
        {DictionaryError::parse(0, "word list code points outside the text"),
         "line 0: word list code points outside the text"},
        {DictionaryError::format(file::FormatError::wrong_kind(file::DataKind::Dictionary, 5)),
         "dictionary file: wrong data kind: expected Dictionary, found 5"},
        {DictionaryError::corrupt("code table hash index is malformed"),
         "corrupt dictionary file: code table hash index is malformed"},
        {DictionaryError::invalid_code("ab1"), "invalid code: \"ab1\""},
        {DictionaryError::invalid_code("a\"b\\"), "invalid code: \"a\\\"b\\\\\""},
        {DictionaryError::invalid_code("a\nb"), "invalid code: \"a\\nb\""},
        {DictionaryError::no_code_entries(), "no usable code entries in this file"},
        {DictionaryError::shape_codes(), "the second column holds shape codes, not pinyin"},
        {DictionaryError::invalid_word_rule("2 = aabb"), "invalid word rule: 2 = aabb"},
        {DictionaryError::no_derivable_words(), "no derivable words in this word list"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.fmt(), c.text);
}

TEST(DictionaryError, KeepsTheContainerErrorUnchanged) {
    auto inner = file::FormatError::missing_section(file::tag("TONE"));
    auto e = DictionaryError::format(inner);
    EXPECT_EQ(e.kind(), DictionaryError::Kind::Format);
    // The assertion ends the test on null, because the next line dereferences the pointer.
    ASSERT_NE(e.format_error(), nullptr);
    EXPECT_EQ(*e.format_error(), inner);
    EXPECT_EQ(DictionaryError::parse(2, "x").format_error(), nullptr);
    EXPECT_EQ(DictionaryError::parse(2, "x").line(), 2u);
    EXPECT_EQ(e, DictionaryError::format(inner));
    EXPECT_FALSE(e == DictionaryError::corrupt("x"));
}

}  // namespace
