/*
 * Builds JSON text with the streaming writer and compares it byte for byte, covering string
 * escapes, numbers, member names and the compact and pretty layouts. Calls chain on one writer,
 * which appends to a string the test owns and puts in commas, colons and indentation itself, so
 * the tests only open, fill and close containers. Two tests also send the text back through the
 * reader: plain strings, and a small record with a hand-written writer and reader. Those two
 * functions must agree on member names and on how a missing value is shown.
 */
#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace json = veltrana::base::json;
using veltrana::base::err;
using namespace std::string_view_literals;

TEST(JsonWriter, StringEscapesAsSerdeJson) {
    struct Case {
        std::string_view text;
        const char* json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"\"\\", R"("\"\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"a\0b"sv, R"("a\u0000b")"},
        {"\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
        // Nothing else is escaped: slash, DEL and non-ASCII go as they are.
        {"/\x7f\xc3\xa9中😀", "\"/\x7f\xc3\xa9中😀\""},
    };
    for (const auto& c : cases) {
        std::string out;
        json::Writer(out).string(c.text);
        EXPECT_EQ(out, c.json);
        // And they read back to the same text.
        auto back = json::read(out, json::read_string);
        // Stops the test here on failure, because the next check reads the value out of the
        // result.
        ASSERT_TRUE(back) << out;
        EXPECT_EQ(*back, c.text);
    }
}

// Floats are written with the fewest digits that read back to the same value of their own type.
// 0.1f gives 0.1 through f32, but widened to double it is a different number and needs
// 0.10000000149011612. Whole values keep a ".0", negative zero keeps its sign, and NaN and the
// infinities become null because JSON has no form for them. Text given to raw goes in unchanged,
// yet still gets its comma as an element.
TEST(JsonWriter, ScalarsAndFloatsOfTheirType) {
    std::string out;
    json::Writer w(out);
    w.begin_array()
        .null()
        .boolean(true)
        .integer(std::int64_t{-5})
        .integer(std::numeric_limits<std::uint64_t>::max())
        .integer(std::uint8_t{7})
        .f64(1.0)
        .f64(0.1)
        .f32(0.1f)
        .f64(static_cast<double>(0.1f))
        .f64(1e16)
        .f32(1e13f)
        .f64(-0.0)
        .f64(std::numeric_limits<double>::quiet_NaN())
        .f32(-std::numeric_limits<float>::infinity())
        .raw(R"({"pre":[1]})")
        .end_array();
    EXPECT_EQ(out,
              R"([null,true,-5,18446744073709551615,7,1.0,0.1,0.1,0.10000000149011612,1e16,1e13,-0.0,null,null,{"pre":[1]}])");
}

TEST(JsonWriter, CompactAndPretty) {
    // The input has spaces that neither expected text keeps: layout comes from the style alone,
    // not from what was parsed.
    auto content = json::parse(R"({"a": [1, {"b": null, "c": []}, "x"], "d": {}, "e": {"f": [[]]}})");
    ASSERT_TRUE(content);
    EXPECT_EQ(json::to_string(*content), R"({"a":[1,{"b":null,"c":[]},"x"],"d":{},"e":{"f":[[]]}})");
    // Pretty indents by two spaces a level and puts each element on its own line, but an empty
    // array or object stays closed up as [] or {}, even inside another array. No newline follows
    // the last bracket.
    EXPECT_EQ(json::to_string(*content, json::Style::Pretty),
              "{\n"
              "  \"a\": [\n"
              "    1,\n"
              "    {\n"
              "      \"b\": null,\n"
              "      \"c\": []\n"
              "    },\n"
              "    \"x\"\n"
              "  ],\n"
              "  \"d\": {},\n"
              "  \"e\": {\n"
              "    \"f\": [\n"
              "      []\n"
              "    ]\n"
              "  }\n"
              "}");
    EXPECT_EQ(json::to_string(json::Content(std::vector<json::Content>{}), json::Style::Pretty), "[]");
    EXPECT_EQ(json::to_string(json::Content(std::uint64_t{3}), json::Style::Pretty), "3");
}

// Member names as given, plain or needing escapes, with the separators
// between them in both styles.
TEST(JsonWriter, MemberNames) {
    // The empty name is a valid member name and must still get its quotes and colon. The last
    // entry is one character of three UTF-8 bytes, which pass through unescaped.
    const std::string_view names[] = {"", "plain", "quo\"te", "tab\t", "\x01", "\xE4\xB8\xAD"};
    for (const json::Style style : {json::Style::Compact, json::Style::Pretty}) {
        std::string out;
        json::Writer w(out, style);
        // The object is the second element of an array, so its members start one level deeper and
        // a comma comes before its brace.
        w.begin_array().integer(1).begin_object();
        // Each value is the index of its name, so a swapped or lost member shows in the expected
        // text.
        for (std::size_t i = 0; i < std::size(names); ++i) w.key(names[i]).integer(i);
        w.key("last").begin_object().key("inner").null().end_object().end_object().end_array();
        if (style == json::Style::Compact) {
            EXPECT_EQ(out, "[1,{\"\":0,\"plain\":1,\"quo\\\"te\":2,\"tab\\t\":3,\"\\u0001\":4,"
                           "\"\xE4\xB8\xAD\":5,\"last\":{\"inner\":null}}]");
        } else {
            EXPECT_EQ(out, "[\n  1,\n  {\n    \"\": 0,\n    \"plain\": 1,\n    \"quo\\\"te\": 2,\n"
                           "    \"tab\\t\": 3,\n    \"\\u0001\": 4,\n    \"\xE4\xB8\xAD\": 5,\n"
                           "    \"last\": {\n      \"inner\": null\n    }\n  }\n]");
        }
    }
}

// Names written in the program come ready with their separator up to a
// length, and are put together as they are written past it: both kinds,
// first in their object and after a member, in both styles.
TEST(JsonWriter, LiteralMemberNamesOfEveryLength) {
    // The two long names are 36 and 37 characters: 26 letters and 10 digits, then the same with a
    // "+". The longer one appears both after a member and first in its object, since only the
    // former takes a comma. The names are spelled out at the calls below; taken from a table of
    // views, as in the test above, they would no longer be literals.
    const std::pair<json::Style, std::string_view> cases[] = {
        {json::Style::Compact,
         "{\"abcdefghijklmnopqrstuvwxyz0123456789\":1,\"abcdefghijklmnopqrstuvwxyz0123456789+\":"
         "{\"abcdefghijklmnopqrstuvwxyz0123456789+\":null,\"a\":[]}}"},
        {json::Style::Pretty,
         "{\n  \"abcdefghijklmnopqrstuvwxyz0123456789\": 1,\n"
         "  \"abcdefghijklmnopqrstuvwxyz0123456789+\": {\n"
         "    \"abcdefghijklmnopqrstuvwxyz0123456789+\": null,\n    \"a\": []\n  }\n}"},
    };
    for (const auto& [style, expected] : cases) {
        std::string out;
        json::Writer(out, style)
            .begin_object()
            .key("abcdefghijklmnopqrstuvwxyz0123456789")
            .integer(1)
            .key("abcdefghijklmnopqrstuvwxyz0123456789+")
            .begin_object()
            .key("abcdefghijklmnopqrstuvwxyz0123456789+")
            .null()
            .key("a")
            .begin_array()
            .end_array()
            .end_object()
            .end_object();
        EXPECT_EQ(out, expected);
    }
}

namespace {

// A pipe message in small: {"Key":{"session":..,"event":{..},"text":..}}.
struct KeyEvent {
    std::uint32_t virtual_key = 0;
    std::optional<char32_t> character;
    bool shift = false;
    float weight = 0;

    // Compares weight exactly, so a round trip passes only if the float comes back to the same
    // value. A NaN weight could not be used here, as it never equals itself.
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Writes the members in a fixed order, which the exact text at the end of the round-trip test
// relies on. The character goes out as a string holding its UTF-8 form, and an absent one as null,
// so the key always gets a value.
void write_event(json::Writer& w, const KeyEvent& e) {
    w.begin_object().key("virtual_key").integer(e.virtual_key).key("character");
    if (e.character) {
        std::string c;
        veltrana::base::text::append_utf8(c, *e.character);
        w.string(c);
    } else {
        w.null();
    }
    w.key("shift").boolean(e.shift).key("weight").f32(e.weight).end_object();
}

// Reads what write_event wrote. A member's position in fields is the index handed to the callback
// and the one named in require, so all three must change together when a member is added or moved.
json::Read<KeyEvent> read_event(const json::Content& node) {
    static constexpr std::string_view fields[] = {"virtual_key", "character", "shift", "weight"};
    static constexpr json::RecordShape shape{"KeyEvent", fields, 4};
    KeyEvent e;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(e.virtual_key, json::read_u32(v));
            case 1: return json::assign(e.character, json::read_optional(v, json::read_char));
            case 2: return json::assign(e.shift, json::read_bool(v));
            default: return json::assign(e.weight, json::read_f32(v));
        }
    });
    if (!seen) return err(std::move(seen).error());
    // Index 1, character, is not in the list: a record without it is accepted and leaves the
    // optional empty.
    if (auto st = seen->require({0, 2, 3}); !st) return err(std::move(st).error());
    return e;
}

}  // namespace

TEST(JsonWriter, RecordRoundTrip) {
    // The second record takes the other paths: the largest 32-bit key, a null character, and a
    // weight written with an exponent, 1e13.
    for (const KeyEvent& e : {KeyEvent{65, U'中', true, 0.1f}, KeyEvent{0xFFFFFFFF, std::nullopt, false, 1e13f}}) {
        std::string out;
        json::Writer w(out);
        write_event(w, e);
        auto back = json::read(out, read_event);
        // The streamed part is evaluated only when the assertion fails, so error() is not called
        // on a good result.
        ASSERT_TRUE(back) << out << ": " << back.error().to_string();
        EXPECT_EQ(*back, e) << out;
    }
    std::string out;
    json::Writer w(out);
    write_event(w, KeyEvent{65, U'中', true, 0.1f});
    EXPECT_EQ(out, R"({"virtual_key":65,"character":"中","shift":true,"weight":0.1})");
}
