/*
 * Checks the readers for composite values: records, sequences, maps, optionals, enums and untagged
 * unions. The tests parse a short document, pick a node from it by key, run a reader, and compare
 * the result or the error's message, key path and source text. Records are mostly read through
 * Visit, whose log shows which fields were visited and in which order. Nodes and the text returned
 * for an error belong to the document, so each test keeps its document in a local variable while
 * it uses them.
 */
#include "veltrana-base/toml/de.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace toml = veltrana::base::toml;
namespace de = veltrana::base::toml::de;
using veltrana::base::err;

namespace {

toml::Document parse(std::string_view text) {
    auto doc = toml::parse(text);
    // EXPECT is used because the ASSERT macros work only in functions that return void. After a
    // failure the caller gets an empty document and the test goes on, already marked as failed.
    EXPECT_TRUE(doc.ok()) << text << ": " << doc.error().to_string();
    return doc.ok() ? std::move(*doc) : toml::Document();
}

const toml::Node& value_of(const toml::Document& doc, std::string_view key = "v") {
    static const toml::Node* none = nullptr;
    const toml::Node* v = doc.root().find(key);
    EXPECT_NE(v, nullptr) << key;
    return v ? *v : *none;
}

std::string_view text_at(const toml::Document& doc, const de::Error& e) {
    // A missing span becomes a readable mismatch in the comparison instead of a read from an empty
    // optional.
    if (!e.span()) return "<no span>";
    return doc.text().substr(e.span()->start, e.span()->size());
}

// The order is neither alphabetical nor by byte, so a log in field order (b, a, B, c) can be told
// from one in key order (B, a, b, c). The indices used in the tests follow from it: b is 0, a is
// 1, B is 2, c is 3.
constexpr std::string_view abc_fields[] = {"b", "a", "B", "c"};
constexpr de::RecordShape abc{"Abc", abc_fields};

// Reads a record and notes which field saw which value, in visiting order.
struct Visit {
    // Grows over successive runs of the same object; a test that compares it after a second run
    // has to clear it first.
    std::vector<std::string> seen;
    de::Read<de::FieldSet> run(const toml::Node& node, const de::RecordShape& shape = abc) {
        return de::read_record(node, shape, [&](std::size_t i, const toml::Node& v) -> de::Status {
            // Logged before the check for a boolean, so the value that makes the read fail is the
            // last entry.
            seen.push_back(std::string(shape.fields[i]) + "=" + std::string(v.raw()));
            // The error is made without key or span, so whatever place the tests find on it was
            // added by read_record.
            if (v.is_boolean()) return err(de::Error("custom failure"));
            return {};
        });
    }
};

TEST(TomlDeRecord, TableKeysInByteOrderUnknownSkipped) {
    // The unknown keys include near misses: A differs from a field by case alone, and the escaped
    // key is "a" followed by one more letter. Neither may match a field.
    auto doc = parse("v = { b = 1, a = 2, zz = [1, { q = 'x' }], B = 3, \"a\\u00e9\" = 4, A = 5 }");
    Visit visit;
    auto r = visit.run(value_of(doc));
    ASSERT_TRUE(r.ok());
    // Upper case sorts before lower case in byte order, so B comes first even though b is written
    // first in the document.
    EXPECT_EQ(visit.seen, (std::vector<std::string>{"B=3", "a=2", "b=1"}));
    EXPECT_TRUE(r->has(0) && r->has(1) && r->has(2));
    EXPECT_FALSE(r->has(3));
    EXPECT_TRUE(r->require({0, 1, 2}).ok());
    // Field 0 was seen and field 3 was not, so the message names c.
    auto missing = r->require({3, 0});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "missing field `c`");
}

TEST(TomlDeRecord, FieldErrorsGetKeyAndSpan) {
    auto doc = parse("[v]\nc = 1\nb = true\na = false\n");
    Visit visit;
    auto r = visit.run(value_of(doc));
    ASSERT_FALSE(r.ok());
    // "a" comes first in byte order and ends the read.
    EXPECT_EQ(visit.seen, (std::vector<std::string>{"a=false"}));
    EXPECT_EQ(r.error().message(), "custom failure");
    EXPECT_EQ(r.error().keys(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(text_at(doc, r.error()), "false");
}

TEST(TomlDeRecord, UnknownKeyWithOverflowFails) {
    // Skipped does not mean unread: the value of an unknown key is still walked for overflow. The
    // error gets the key other, and its span is the number itself, not the array around it.
    auto doc = parse("v = { a = 1, other = [1, 99999999999999999999999] }");
    Visit visit;
    auto r = visit.run(value_of(doc));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "integer number overflowed");
    EXPECT_EQ(r.error().keys(), (std::vector<std::string>{"other"}));
    EXPECT_EQ(text_at(doc, r.error()), "99999999999999999999999");
}

TEST(TomlDeRecord, ArrayIsPositional) {
    auto doc = parse("v = [1, 2]\nw = [1, 2, 3, 4, 5, 6]\nx = [1]\ny = [true]\n");
    Visit visit;
    ASSERT_TRUE(visit.run(value_of(doc, "v")).ok());
    // The array form follows the field list, so this log is in field order, unlike the key order
    // of a table.
    EXPECT_EQ(visit.seen, (std::vector<std::string>{"b=1", "a=2"}));

    visit.seen.clear();
    ASSERT_TRUE(visit.run(value_of(doc, "w")).ok());
    // There are four fields, so elements 5 and 6 are dropped without an error.
    EXPECT_EQ(visit.seen, (std::vector<std::string>{"b=1", "a=2", "B=3", "c=4"}));

    // With a least length of 2, [1] is refused and [1, 2] passes. The message still speaks of 4
    // elements, the number of fields. The shape without that number, used for y below, lets a
    // single element through to the callback.
    constexpr de::RecordShape strict{"Abc", abc_fields, 2};
    auto short_one = visit.run(value_of(doc, "x"), strict);
    ASSERT_FALSE(short_one.ok());
    EXPECT_EQ(short_one.error().message(), "invalid length 1, expected struct Abc with 4 elements");
    EXPECT_EQ(text_at(doc, short_one.error()), "[1]");
    EXPECT_TRUE(visit.run(value_of(doc, "v"), strict).ok());

    // An element has no key of its own: the path stays empty, the span is the element's.
    auto bad = visit.run(value_of(doc, "y"));
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().keys().empty());
    EXPECT_EQ(text_at(doc, bad.error()), "true");
}

TEST(TomlDeRecord, OtherKindsAreTypeErrors) {
    auto doc = parse("s = 'x'\ni = 5\nd = 1979-05-27\n");
    const std::pair<const char*, const char*> cases[] = {
        {"s", "invalid type: string \"x\", expected struct Abc"},
        {"i", "invalid type: integer `5`, expected struct Abc"},
        {"d", "invalid type: datetime, expected struct Abc"},
    };
    for (const auto& [key, message] : cases) {
        Visit visit;
        auto r = visit.run(value_of(doc, key));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), message);
        // The whole value is at fault, so the span is that of the node and not of some part of it.
        EXPECT_EQ(r.error().span(), value_of(doc, key).span());
    }
}

TEST(TomlDeRecord, NestedPathsAndOtherKeys) {
    auto doc = parse("[general]\nkept = 1\n[general.window]\nwidth = -4\n");
    constexpr std::string_view root_fields[] = {"general"};
    constexpr std::string_view general_fields[] = {"window"};
    constexpr std::string_view window_fields[] = {"width"};
    std::vector<std::string> other;
    auto read_window = [&](const toml::Node& window) -> de::Status {
        std::uint32_t width = 0;
        auto w = de::read_record(window, {"Window", window_fields},
                                 [&](std::size_t, const toml::Node& v) { return de::assign(width, de::read_u32(v)); });
        // Passing the error on through each level builds the path: this read adds width, the next
        // one window and the outermost general, which gives general.window.width.
        if (!w) return err(std::move(w).error());
        return {};
    };
    auto read_general = [&](const toml::Node& general) -> de::Status {
        // The second callback receives the keys that are not in the field list.
        auto g = de::read_record(
            general, {"General", general_fields}, [&](std::size_t, const toml::Node& v) { return read_window(v); },
            [&](std::string_view key, const toml::Node&) -> de::Status {
                other.emplace_back(key);
                return {};
            });
        if (!g) return err(std::move(g).error());
        return {};
    };
    auto full = de::read_record(doc.root(), {"Root", root_fields},
                                [&](std::size_t, const toml::Node& v) { return read_general(v); });
    ASSERT_FALSE(full.ok());
    // The kind is right and the range is wrong, hence "invalid value" and not "invalid type".
    EXPECT_EQ(full.error().message(), "invalid value: integer `-4`, expected u32");
    EXPECT_EQ(full.error().key_path(), "general.window.width");
    EXPECT_EQ(text_at(doc, full.error()), "-4");
    // "kept" sorts before "window", so it is handed over before the bad width ends the read.
    EXPECT_EQ(other, (std::vector<std::string>{"kept"}));
}

TEST(TomlDeRecord, FieldSetMarksOnce) {
    de::FieldSet set(abc_fields);
    EXPECT_TRUE(set.mark(1));
    // A second mark of the same field reports false, and so does index 9, which lies past the four
    // fields; neither is fatal.
    EXPECT_FALSE(set.mark(1));
    EXPECT_FALSE(set.mark(9));
    // Fields 3 and 0 are both missing here. Field 0 is named although 3 stands earlier in the
    // argument, so the field list decides which one is reported.
    EXPECT_EQ(set.require({1, 3, 0}).error().message(), "missing field `b`");
}

TEST(TomlDeSeqMap, ElementsAndEntries) {
    auto doc = parse(
        "list = ['a', 'b']\nbad_list = ['a', 2]\nnot_list = 'a'\n"
        "map = { b = 1, a = 2 }\nbad_map = { b = 'x', 'a b' = 1.5 }\nnot_map = [1]\n");
    auto list = de::read_vec(value_of(doc, "list"), de::read_string);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(*list, (std::vector<std::string>{"a", "b"}));

    auto bad_list = de::read_vec(value_of(doc, "bad_list"), de::read_string);
    ASSERT_FALSE(bad_list.ok());
    EXPECT_EQ(bad_list.error().message(), "invalid type: integer `2`, expected a string");
    EXPECT_TRUE(bad_list.error().keys().empty());
    // As in a positional record, a bad element is located by its span alone; its index does not
    // become a key.
    EXPECT_EQ(text_at(doc, bad_list.error()), "2");

    auto not_list = de::read_vec(value_of(doc, "not_list"), de::read_string);
    ASSERT_FALSE(not_list.ok());
    EXPECT_EQ(not_list.error().message(), "invalid type: string \"a\", expected a sequence");

    std::vector<std::string> order;
    auto map = de::read_string_map(value_of(doc, "map"), [&](const toml::Node& v) {
        order.emplace_back(v.raw());
        return de::read_u8(v);
    });
    ASSERT_TRUE(map.ok());
    // The reader runs in byte order of the keys, so the value of a comes before that of b, the
    // reverse of the document.
    EXPECT_EQ(order, (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(map->at("a"), 2);
    EXPECT_EQ(map->at("b"), 1);

    auto bad_map = de::read_string_map(value_of(doc, "bad_map"), de::read_u8);
    ASSERT_FALSE(bad_map.ok());
    EXPECT_EQ(bad_map.error().message(), "invalid type: floating point `1.5`, expected u8");
    // "a b" sorts before "b", so its 1.5 is reported and the bad 'x' under b is not. A key with a
    // space is quoted in the path.
    EXPECT_EQ(bad_map.error().key_path(), "\"a b\"");
    EXPECT_EQ(text_at(doc, bad_map.error()), "1.5");

    auto not_map = de::read_string_map(value_of(doc, "not_map"), de::read_u8);
    ASSERT_FALSE(not_map.ok());
    EXPECT_EQ(not_map.error().message(), "invalid type: sequence, expected a map");
}

TEST(TomlDeSeqMap, OptionalAndSpanned) {
    auto doc = parse("v = 7");
    // find returns null for a missing key, and read_optional takes that as an empty result, not as
    // an error; the inner reader runs only when there is a node.
    auto absent = de::read_optional(doc.root().find("none"), de::read_u8);
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent->has_value());
    auto present = de::read_optional(doc.root().find("v"), de::read_u8);
    ASSERT_TRUE(present.ok());
    EXPECT_EQ(present->value(), 7);
    auto spanned = de::read_spanned(value_of(doc), de::read_i64);
    ASSERT_TRUE(spanned.ok());
    EXPECT_EQ(spanned->value, 7);
    EXPECT_EQ(spanned->span, value_of(doc).span());
}

TEST(TomlDeEnum, WordsTablesAndAliases) {
    constexpr std::string_view layout[] = {"vertical", "horizontal"};
    constexpr std::string_view preedit[] = {"both", "inline", "window"};
    constexpr std::string_view model_words[] = {"serradel", "kelmor", "tavun"};
    // Maps the index of a name to the index of its variant, so several words can share one:
    // serradel and kelmor both give 0, tavun gives 1. With an empty map the index of the name is
    // the result.
    constexpr std::size_t model_variant[] = {0, 0, 1};
    struct Case {
        const char* value;
        std::span<const std::string_view> names;
        std::span<const std::size_t> variants;
        const char* expected;  // the index, or the message
        const char* at;        // the text the error points at
    };
    // A variant is written as a word or as a table with one key and an empty table as its value.
    // Words must match exactly, including case and spaces. For a table, an unknown name is located
    // at the key and a value that is not empty at the value. The list of expected names includes
    // the aliases.
    const Case cases[] = {
        {"'horizontal'", layout, {}, "1", nullptr},
        {"'Vertical'", layout, {}, "unknown variant `Vertical`, expected `vertical` or `horizontal`", "'Vertical'"},
        {"' vertical'", layout, {}, "unknown variant ` vertical`, expected `vertical` or `horizontal`", nullptr},
        {"'x'", preedit, {}, "unknown variant `x`, expected one of `both`, `inline`, `window`", nullptr},
        {"true", layout, {}, "wanted string or table", "true"},
        {"[1]", layout, {}, "wanted string or table", nullptr},
        {"1e999", layout, {}, "floating-point number overflowed", nullptr},
        {"{ horizontal = {} }", layout, {}, "1", nullptr},
        {"{}", layout, {}, "wanted exactly 1 element, found 0 elements", "{}"},
        {"{ vertical = {}, horizontal = {} }", layout, {}, "wanted exactly 1 element, more than 1 element", nullptr},
        {"{ diagonal = {} }", layout, {}, "unknown variant `diagonal`, expected `vertical` or `horizontal`", "diagonal"},
        {"{ vertical = 1 }", layout, {}, "expected empty table", "1"},
        {"'kelmor'", model_words, model_variant, "0", nullptr},
        {"'tavun'", model_words, model_variant, "1", nullptr},
        {"'x'", model_words, model_variant, "unknown variant `x`, expected one of `serradel`, `kelmor`, `tavun`", nullptr},
    };
    for (const auto& c : cases) {
        // The joined string is a temporary that ends with this statement, so the later call to
        // text_at relies on the document holding its own text.
        auto doc = parse(std::string("v = ") + c.value);
        auto r = de::read_variant(value_of(doc), c.names, c.variants);
        std::string got = r ? std::to_string(*r) : r.error().message();
        EXPECT_EQ(got, c.expected) << c.value;
        // Rows without a location check the message alone.
        if (!r && c.at) {
            EXPECT_EQ(text_at(doc, r.error()), c.at) << c.value;
        }
    }
    enum class Layout { Vertical, Horizontal };
    auto doc = parse("v = 'horizontal'");
    EXPECT_EQ(*de::read_enum<Layout>(value_of(doc), layout), Layout::Horizontal);
}

TEST(TomlDeUntagged, FirstReaderThatFitsWins) {
    using LegacyTraditional = std::variant<bool, std::string>;
    using OneOrMany = std::variant<std::string, std::vector<std::string>>;
    // Wrapped in a lambda because read_untagged calls each reader with just the node, while
    // read_vec also needs the reader for its elements.
    auto read_strings = [](const toml::Node& n) { return de::read_vec(n, de::read_string); };
    auto doc = parse("b = true\ns = 'taiwan'\nn = 5\nl = ['ua', 'ia']\nm = ['ua', 1]\no = 1e999\n");

    EXPECT_EQ(*de::read_untagged<LegacyTraditional>(value_of(doc, "b"), "LegacyTraditional", de::read_bool, de::read_string),
              LegacyTraditional(true));
    EXPECT_EQ(*de::read_untagged<LegacyTraditional>(value_of(doc, "s"), "LegacyTraditional", de::read_bool, de::read_string),
              LegacyTraditional(std::string("taiwan")));
    EXPECT_EQ(*de::read_untagged<OneOrMany>(value_of(doc, "l"), "OneOrMany", de::read_string, read_strings),
              OneOrMany(std::vector<std::string>{"ua", "ia"}));

    // The list under m fits up to its second element, yet the inner error about the integer 1 is
    // replaced by the general message and the span covers the whole list. An overflow is the
    // exception and keeps its own message.
    const std::pair<const char*, const char*> failures[] = {
        {"n", "data did not match any variant of untagged enum OneOrMany"},
        {"m", "data did not match any variant of untagged enum OneOrMany"},
        {"o", "floating-point number overflowed"},
    };
    for (const auto& [key, message] : failures) {
        auto r = de::read_untagged<OneOrMany>(value_of(doc, key), "OneOrMany", de::read_string, read_strings);
        ASSERT_FALSE(r.ok()) << key;
        EXPECT_EQ(r.error().message(), message);
        EXPECT_EQ(r.error().span(), value_of(doc, key).span());
    }
}

}  // namespace
