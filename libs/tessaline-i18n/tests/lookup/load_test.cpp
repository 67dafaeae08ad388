// One locale's TOML text into its map: dotted paths, values that are not
// strings, equal paths, and the reader's error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tessaline-i18n/catalog.hpp"

namespace tessaline::i18n::catalog {
namespace {

using ::testing::HasSubstr;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// The doubled backslashes reach the reader as TOML escapes, which come out decoded. A dotted key
// inside a table ends up like a nested table: x.y under [dotted] gives "dotted.x.y".
TEST(LoadLocale, FlattensTablesIntoDottedKeys) {
    auto map = load_locale(
        "[meta]\r\nname = \"Deutsch\"\r\n"
        "[a.b]\r\nc = \"deep\"\r\n"
        "[escapes]\r\ntext = \"eins\\nzwei \\u00e4 \\\"q\\\"\"\r\n"
        "[dotted]\r\nx.y = \"z\"\r\n");
    ASSERT_TRUE(map.ok()) << map.error().to_string();
    EXPECT_THAT(*map, UnorderedElementsAre(Pair("meta.name", "Deutsch"), Pair("a.b.c", "deep"),
                                           Pair("escapes.text", "eins\nzwei ä \"q\""), Pair("dotted.x.y", "z")));
}

// A value is written out anew, not copied from the file: 0x2A becomes 42, -1_000 loses its
// underscore, and array spacing is evened out. Strings inside an array keep quotes and escapes,
// with 'b' turning into "b", whereas a string that is itself the value is stored bare.
TEST(LoadLocale, KeepsOtherValuesAsTheirTomlText) {
    struct Case {
        std::string_view value;
        std::string_view text;
    };
    const Case cases[] = {
        {"42", "42"},
        {"0x2A", "42"},
        {"-1_000", "-1000"},
        {"true", "true"},
        {"false", "false"},
        {"1.5", "1.5"},
        {"1979-05-27", "1979-05-27"},
        {"[\"a\", 'b']", "[\"a\", \"b\"]"},
        {"[ 1,2 , [3] ]", "[1, 2, [3]]"},
        {"[]", "[]"},
        {"[{ k = \"v\", \"two words\" = 1 }]", "[{ k = \"v\", \"two words\" = 1 }]"},
        {"[\"tab\\there\"]", "[\"tab\\there\"]"},
    };
    for (const Case& c : cases) {
        auto map = load_locale("[s]\nv = " + std::string(c.value) + "\n");
        ASSERT_TRUE(map.ok()) << c.value << ": " << map.error().to_string();
        EXPECT_THAT(*map, UnorderedElementsAre(Pair("s.v", std::string(c.text)))) << c.value;
    }
}

// This holds for a table that is the value itself; one inside an array stays part of the array's
// text, as the cases above show.
TEST(LoadLocale, AnInlineTableIsFlattenedLikeAnyOther) {
    auto map = load_locale("[s]\nv = { a = \"x\", b = { c = 1 } }\n");
    ASSERT_TRUE(map.ok());
    EXPECT_THAT(*map, UnorderedElementsAre(Pair("s.v.a", "x"), Pair("s.v.b.c", "1")));
}

// The two paths do not clash for the TOML reader, because the key "a.b" and the table a are
// different entries of s. They meet at "s.a.b" when the names are joined with dots.
TEST(LoadLocale, OfTwoEqualPathsTheLaterInByteOrderWins) {
    // "a" sorts before "a.b", so the quoted key replaces the nested table's
    // text whichever comes first in the file.
    for (std::string_view text : {"[s]\n\"a.b\" = \"quoted\"\n[s.a]\nb = \"nested\"\n",
                                  "[s.a]\nb = \"nested\"\n[s]\n\"a.b\" = \"quoted\"\n"}) {
        auto map = load_locale(text);
        ASSERT_TRUE(map.ok()) << map.error().to_string();
        EXPECT_THAT(*map, UnorderedElementsAre(Pair("s.a.b", "quoted"))) << text;
    }
}

TEST(LoadLocale, EmptyTextsGiveEmptyMaps) {
    for (std::string_view text : {"", "\r\n", "# nothing\n", "[empty]\n"}) {
        auto map = load_locale(text);
        ASSERT_TRUE(map.ok());
        EXPECT_TRUE(map->empty()) << text;
    }
}

// An unclosed string, a key given twice, an unclosed header, an unknown escape and a byte that is
// not UTF-8.
TEST(LoadLocale, ReturnsTheReadersErrorUnchanged) {
    const std::string_view broken[] = {
        "[s]\nk = \"open\n",
        "[s]\nk = 1\nk = 2\n",
        "[s\nk = \"v\"\n",
        "k = \"\\q\"\n",
        "[s]\nk = \"\xff\"\n",
    };
    for (std::string_view text : broken) {
        auto map = load_locale(text);
        ASSERT_FALSE(map.ok()) << text;
        auto direct = veltrana::base::toml::parse(text);
        ASSERT_FALSE(direct.ok());
        // Compared with a direct parse of the same text, so the reader's wording can change
        // without touching this test.
        EXPECT_EQ(map.error().to_string(), direct.error().to_string());
        EXPECT_FALSE(map.error().message.empty());
    }
}

// The map is added to, not started afresh, and a text already stored under a path is replaced:
// "old" gives way to "1".
TEST(FlattenTable, PutsAPrefixBeforeEveryKey) {
    auto document = veltrana::base::toml::parse("x = \"1\"\n[t]\ny = \"2\"\n");
    ASSERT_TRUE(document.ok());
    TextMap map;
    map.emplace("p.x", "old");
    flatten_table(map, "p", document->root());
    EXPECT_THAT(map, UnorderedElementsAre(Pair("p.x", "1"), Pair("p.t.y", "2")));
}

// A table 200 levels deep is left out without an error, and the rest of the document still loads.
// The exact limit is not pinned down here.
TEST(FlattenTable, StopsAtAFixedDepth) {
    std::string header = "[";
    for (int i = 0; i < 200; ++i) header += (i ? ".k" : "k");
    auto map = load_locale(header + "]\nleaf = \"deep\"\n[top]\nleaf = \"shallow\"\n");
    ASSERT_TRUE(map.ok());
    EXPECT_THAT(*map, UnorderedElementsAre(Pair("top.leaf", "shallow")));
}

}  // namespace
}  // namespace tessaline::i18n::catalog
