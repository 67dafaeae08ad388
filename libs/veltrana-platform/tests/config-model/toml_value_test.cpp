/*
 * Checks the shared building blocks that read TOML nodes into records, string lists and string
 * tables. Each test parses a small text, picks out a node and compares the value or the exact
 * error. For records, `outcome` folds both into one string, going through `read_pair` and its
 * callback into `tv::read_record`. Keys and values that a reader does not want are skipped, yet a
 * number too large to hold still makes the read fail.
 */
#include "veltrana-platform/config/toml_value.hpp"

#include <gtest/gtest.h>

namespace toml = veltrana::base::toml;
namespace de = veltrana::base::toml::de;
namespace tv = veltrana::platform::config::toml_value;
using veltrana::base::err;

namespace {

// The initial values show through for fields that the input leaves out: `{}` reads as `none/7`.
struct Pair {
    std::string name = "none";
    std::uint32_t size = 7;
};

// `read_record` calls back with the position of a field in `fields` and its node, so the order of
// that array must match the branches here. The status from `assign` carries a bad value back out
// as the error.
de::Read<Pair> read_pair(const toml::Node& node, tv::Positional positional) {
    static constexpr std::string_view fields[] = {"name", "size"};
    Pair p;
    auto seen = tv::read_record(node, {"Pair", fields}, [&](std::size_t i, const toml::Node& v) -> de::Status {
        return i == 0 ? de::assign(p.name, de::read_string(v)) : de::assign(p.size, de::read_u32(v));
    }, positional);
    if (!seen) return err(std::move(seen).error());
    return p;
}

// Gives `name/size` on success, else the message, led by the key path if there is one. It also
// expects a span on each read error.
std::string outcome(const std::string& value, tv::Positional positional = tv::Positional::Allowed) {
    auto doc = toml::parse("v = " + value);
    if (!doc) return "syntax: " + doc.error().message;
    auto r = read_pair(*doc->root().find("v"), positional);
    if (!r) {
        EXPECT_TRUE(r.error().span().has_value()) << value;
        std::string path = r.error().key_path();
        return (path.empty() ? "" : path + ": ") + r.error().message();
    }
    return r->name + "/" + std::to_string(r->size);
}

TEST(ReadRecord, FormsOfARecord) {
    struct Case {
        const char* value;
        tv::Positional positional;
        const char* outcome;
    };
    const auto A = tv::Positional::Allowed;
    const auto R = tv::Positional::Refused;
    // An array fills the fields in order, may stop early, and its surplus is ignored; `Refused`
    // turns it down. `name` is reported before `size` although it is written later. An error in an
    // array element has no key path, so `[1]` shows the message alone. 5000000000 is past the
    // `u32` limit of 4294967295.
    const Case cases[] = {
        {"{ size = 3, name = 'a', other = [1, {x = 2}] }", A, "a/3"},
        {"{}", A, "none/7"},
        {"['b']", A, "b/7"},
        {"['b', 4, 'surplus', 99]", A, "b/4"},
        {"['b']", R, "invalid type: sequence, expected struct Pair"},
        {"{ size = 'x', name = 5 }", A, "name: invalid type: integer `5`, expected a string"},
        {"{ size = 5000000000 }", A, "size: invalid value: integer `5000000000`, expected u32"},
        {"[1]", A, "invalid type: integer `1`, expected a string"},
        {"'x'", A, "invalid type: string \"x\", expected struct Pair"},
        {"3", A, "invalid type: integer `3`, expected struct Pair"},
        {"true", A, "invalid type: boolean `true`, expected struct Pair"},
        {"1979-05-27", A, "invalid type: datetime, expected struct Pair"},
        {"{ other = 99999999999999999999 }", A, "other: integer number overflowed"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.value, c.positional), c.outcome) << c.value;
}

TEST(ReadRecord, FlattenedKeysGoToTheOtherReader) {
    auto doc = *toml::parse("name = 'a'\nauthor = 'me'\nsize = 2");
    static constexpr std::string_view fields[] = {"name", "size"};
    std::vector<std::string> others;
    // With a second callback, a key not in `fields` goes there instead of being skipped; `name`
    // and `size` do not reach it.
    auto seen = tv::read_record(doc.root(), {"Pair", fields}, [](std::size_t, const toml::Node&) -> de::Status { return {}; },
                                [&](std::string_view key, const toml::Node&) -> de::Status {
                                    others.emplace_back(key);
                                    return {};
                                });
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(others, std::vector<std::string>{"author"});

    auto array = *toml::parse("v = ['a']");
    // An array has no keys to hand on, so a record with a second callback refuses one, although a
    // plain record can take it.
    auto refused = tv::read_record(*array.root().find("v"), {"Pair", fields},
                                   [](std::size_t, const toml::Node&) -> de::Status { return {}; },
                                   [](std::string_view, const toml::Node&) -> de::Status { return {}; });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "invalid type: sequence, expected struct Pair");
}

TEST(OneOrMany, Forms) {
    struct Case {
        const char* value;
        std::vector<std::string> texts;  // empty with an error below
        const char* error;
    };
    // An empty list is valid and gives no texts. One wrong element spoils the whole list, and the
    // error names the enum, not the element. A number that overflows is reported as such instead.
    const Case cases[] = {
        {"'iu'", {"iu"}, ""},
        {"['ia', 'ua']", {"ia", "ua"}, ""},
        {"[]", {}, ""},
        {"['ia', 1]", {}, "data did not match any variant of untagged enum OneOrMany"},
        {"1", {}, "data did not match any variant of untagged enum OneOrMany"},
        {"{}", {}, "data did not match any variant of untagged enum OneOrMany"},
        {"[99999999999999999999]", {}, "integer number overflowed"},
    };
    for (const auto& c : cases) {
        auto doc = *toml::parse(std::string("v = ") + c.value);
        auto r = tv::read_one_or_many(*doc.root().find("v"));
        if (*c.error) {
            ASSERT_FALSE(r.ok()) << c.value;
            EXPECT_EQ(r.error().message(), c.error);
        } else {
            ASSERT_TRUE(r.ok()) << c.value;
            EXPECT_EQ(r->texts(), c.texts) << c.value;
        }
    }
    EXPECT_EQ(tv::one_or_many_from_text("ong"), tv::OneOrMany{std::string("ong")});
    // The single string and the one-element list stay distinct in comparison, although `texts()`
    // gives one string for either form.
    EXPECT_NE(tv::one_or_many_from_text("ong"), (tv::OneOrMany{std::vector<std::string>{"ong"}}));
}

TEST(TextTables, ByteOrderAndKinds) {
    auto doc = *toml::parse("t = { z = 'zh', c = 'ch' }\nf = { b = ['a', 'b'], a = 'x' }\nbad = { k = 1 }");
    auto t = tv::text_table(*doc.root().find("t"));
    ASSERT_TRUE(t.ok());
    // `z` is written first, but the table is ordered by key.
    EXPECT_EQ(t->begin()->first, "c");
    EXPECT_EQ(t->at("z"), "zh");

    auto f = tv::one_or_many_table(*doc.root().find("f"));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->at("b").texts(), (std::vector<std::string>{"a", "b"}));

    auto bad = tv::text_table(*doc.root().find("bad"));
    ASSERT_FALSE(bad.ok());
    // The path starts at the table passed in, so it is `k` and not `bad.k`.
    EXPECT_EQ(bad.error().key_path(), "k");
    EXPECT_EQ(bad.error().message(), "invalid type: integer `1`, expected a string");
    EXPECT_FALSE(tv::text_table(*doc.root().find("f")->find("a")).ok());

    // `skip_table` accepts tables, arrays and numbers of the wrong kind for the readers above, but
    // it does look inside: the `1e400` nested in an array is still an error.
    EXPECT_TRUE(tv::skip_table(doc.root()).ok());
    auto overflow = *toml::parse("x = { y = [1e400] }");
    EXPECT_FALSE(tv::skip_table(overflow.root()).ok());
}

}  // namespace
