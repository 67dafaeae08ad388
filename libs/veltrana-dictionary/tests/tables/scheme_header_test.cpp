/*
 * Writes small table files to a scratch directory and compares what read_scheme_header finds in
 * their first line. Three outcomes are kept apart: the trimmed text after the marker, wubi86 when
 * the first line is no such header, and no value when that line is too long or not UTF-8, or the
 * file cannot be read.
 */
#include "veltrana-dictionary/code_table.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veltrana::dictionary::code_table {
namespace {

TEST(SchemeHeader, FirstLineNamesTheScheme) {
    struct Case {
        std::string bytes;
        std::optional<std::string> scheme;
    };
    // A marker with nothing after it yields an empty name, not wubi86.
    const Case cases[] = {
        {"# scheme: zhengma\n词\tab\n", "zhengma"},
        {"  # scheme:  my_code \t\r\n词\tab\n", "my_code"},
        {"# scheme: last line", "last line"},
        {"# scheme:\n", ""},
        {"# scheme:   \n", ""},
        {"#scheme: zhengma\n", "wubi86"},
        {"# Scheme: zhengma\n", "wubi86"},
        {"词\tab\n# scheme: zhengma\n", "wubi86"},
        {"\n# scheme: zhengma\n", "wubi86"},
        {"", "wubi86"},
        // Only the first line has to be UTF-8.
        {"# scheme: 郑码\n\xFF\xFE\n", "郑码"},
        {"# scheme: \xFF\n", std::nullopt},
        {"\xE8\xAF\n", std::nullopt},
        // A line end past the first read buffer still ends the line.
        {"# scheme: long" + std::string(9000, ' ') + "x\n", "long" + std::string(9000, ' ') + "x"},
        // No header runs this long.
        {std::string(scheme_header_line_limit + 1, 'a'), std::nullopt},
        {"# scheme: " + std::string(scheme_header_line_limit, 'a') + "\n", std::nullopt},
    };
    testing::ScratchDir dir;
    for (const auto& c : cases) {
        auto path = dir / "words.tsv";
        testing::write_file(path, c.bytes);
        // The cut to 40 bytes keeps failure messages short for cases thousands of bytes long.
        EXPECT_EQ(read_scheme_header(path), c.scheme) << c.bytes.substr(0, 40);
    }
}

TEST(SchemeHeader, UnreadableFilesNameNone) {
    testing::ScratchDir dir;
    EXPECT_EQ(read_scheme_header(dir / "missing.tsv"), std::nullopt);
    // The folder exists, so this fails differently from the missing path.
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(read_scheme_header(dir / "folder"), std::nullopt);
}

}  // namespace
}  // namespace veltrana::dictionary::code_table
