/*
 * Reads typed values out of parsed JSON: scalars, lists, maps, records, tagged and untagged enums.
 * Most cases are rows of a table holding a reader, a JSON text and the expected outcome; run()
 * parses the text, calls the reader and compares strings, so a value and an error are checked the
 * same way. The show() overloads turn values into those strings. The readers for Point and Shape
 * are written out as calling code would write them, and fail with the first error they meet. The
 * last test joins parsing and reading in one call.
 */
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace json = veltrana::base::json;
using veltrana::base::err;

namespace {

template <class T>
std::string show(const T& v) {
    return fmt::format("{}", v);
}
// Argument-dependent lookup finds nothing for char32_t, so this overload must be declared before
// the templates below that call show(). Otherwise they would pick the general template above.
std::string show(char32_t c) { return veltrana::base::text::encode_utf8(c); }
template <class T>
std::string show(const std::optional<T>& v) {
    // Calls show() again for the held value, so an optional char prints as the character and not
    // as a number.
    return v ? show(*v) : "none";
}

template <class T>
std::string outcome(const json::Read<T>& r) {
    return r ? show(*r) : r.error().to_string();
}

// Parses the case's text and reads it; the outcome is the value or the error.
using Reader = std::function<std::string(const json::Content&)>;
// Wraps a reader of any result type as a Reader, which lets rows for u32, f64 or string stand in
// one table. f is captured by value, so the Reader does not depend on the lifetime of the
// argument.
template <class F>
Reader via(F f) {
    return [f](const json::Content& c) { return outcome(f(c)); };
}

struct Case {
    const char* what;
    Reader read;
    const char* text;
    const char* outcome;
};

void run(std::span<const Case> cases) {
    for (const auto& c : cases) {
        auto content = json::parse(c.text);
        // The rows test reading and not parsing, so a text that does not parse is a mistake in the
        // table. The ASSERT leaves run(), which skips the remaining rows, but the calling test
        // carries on.
        ASSERT_TRUE(content) << c.text << ": " << content.error().to_string();
        EXPECT_EQ(c.read(*content), c.outcome) << c.what << " " << c.text;
    }
}

}  // namespace

TEST(JsonRead, Scalars) {
    // read_optional needs a reader for the inner value; the lambda binds it and leaves a function
    // of Content alone, as via() expects.
    auto opt_u32 = [](const json::Content& c) { return json::read_optional(c, json::read_u32); };
    // A number of the right kind but out of range is an "invalid value"; another kind is an
    // "invalid type". 1.0, 1e2 and -0 count as floating point and are refused for u32 even though
    // they are whole. In the other direction an integer is accepted for f32. 1e39 is beyond the
    // largest f32, about 3.4e38, and gives infinity, not an error.
    const Case cases[] = {
        {"u32", via(json::read_u32), "5", "5"},
        {"u32", via(json::read_u32), "4294967295", "4294967295"},
        {"u32", via(json::read_u32), "4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        {"u32", via(json::read_u32), "-1", "invalid value: integer `-1`, expected u32 at line 1 column 2"},
        {"u32", via(json::read_u32), "1.0", "invalid type: floating point `1.0`, expected u32 at line 1 column 3"},
        {"u32", via(json::read_u32), "1e2", "invalid type: floating point `100.0`, expected u32 at line 1 column 3"},
        {"u32", via(json::read_u32), "-0", "invalid type: floating point `-0.0`, expected u32 at line 1 column 2"},
        {"u32", via(json::read_u32), "\"5\"", "invalid type: string \"5\", expected u32 at line 1 column 3"},
        {"u32", via(json::read_u32), "[5]", "invalid type: sequence, expected u32 at line 1 column 0"},
        {"u8", via(json::read_u8), "256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
        {"u16", via(json::read_u16), "65535", "65535"},
        {"u64", via(json::read_u64), "18446744073709551615", "18446744073709551615"},
        {"usize", via(json::read_usize), "null", "invalid type: unit value, expected usize at line 1 column 4"},
        {"i8", via(json::read_i8), "-128", "-128"},
        {"i8", via(json::read_i8), "128", "invalid value: integer `128`, expected i8 at line 1 column 3"},
        {"i16", via(json::read_i16), "-32769", "invalid value: integer `-32769`, expected i16 at line 1 column 6"},
        {"i32", via(json::read_i32), "-7", "-7"},
        {"i64", via(json::read_i64), "-9223372036854775808", "-9223372036854775808"},
        {"i64", via(json::read_i64), "9223372036854775808",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
        {"f32", via(json::read_f32), "1", "1"},
        {"f32", via(json::read_f32), "-1.5", "-1.5"},
        {"f32", via(json::read_f32), "1e39", "inf"},
        {"f32", via(json::read_f32), "true", "invalid type: boolean `true`, expected f32 at line 1 column 4"},
        {"f64", via(json::read_f64), "1e3", "1000"},
        {"f64", via(json::read_f64), "{}", "invalid type: map, expected f64 at line 1 column 0"},
        {"bool", via(json::read_bool), "false", "false"},
        {"bool", via(json::read_bool), "1", "invalid type: integer `1`, expected a boolean at line 1 column 1"},
        {"string", via(json::read_string), "\"a\\n中\"", "a\n中"},
        {"string", via(json::read_string), "null", "invalid type: unit value, expected a string at line 1 column 4"},
        {"str", via(json::read_str), "\"x\"", "x"},
        {"char", via(json::read_char), "\"中\"", "中"},
        {"char", via(json::read_char), "\"ab\"", "invalid value: string \"ab\", expected a character at line 1 column 4"},
        {"char", via(json::read_char), "\"\"", "invalid value: string \"\", expected a character at line 1 column 2"},
        {"char", via(json::read_char), "7", "invalid type: integer `7`, expected a character at line 1 column 1"},
        {"optional", via(opt_u32), "null", "none"},
        {"optional", via(opt_u32), "3", "3"},
        {"optional", via(opt_u32), "\"3\"", "invalid type: string \"3\", expected u32 at line 1 column 3"},
        {"unit", via([](const json::Content& c) -> json::Read<int> {
             // read_unit returns a Status without a value, while via() needs a Read<T> to print.
             // The 0 fills that place.
             if (auto st = json::read_unit(c); !st) return err(std::move(st).error());
             return 0;
         }),
         "0", "invalid type: integer `0`, expected unit at line 1 column 1"},
    };
    run(cases);
}

TEST(JsonRead, SequencesAndMaps) {
    auto vec = [](const json::Content& c) { return json::read_vec(c, json::read_u32); };
    auto map = [](const json::Content& c) { return json::read_string_map(c, json::read_u32); };
    // A repeated key in a map is no error and the last value wins: b is 2, then 3, and prints as
    // 3. Records differ, since they refuse duplicates. An error in an element carries the position
    // of that element, not of the list.
    const Case cases[] = {
        {"vec", via(vec), "[1, 2, 3]", "[1, 2, 3]"},
        {"vec", via(vec), "[]", "[]"},
        {"vec", via(vec), "[1, \"x\"]", "invalid type: string \"x\", expected u32 at line 1 column 7"},
        {"vec", via(vec), "{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {"map", via(map), "{\"b\": 2, \"a\": 1, \"b\": 3}", "{\"a\": 1, \"b\": 3}"},
        {"map", via(map), "{\"a\": -1}", "invalid value: integer `-1`, expected u32 at line 1 column 8"},
        {"map", via(map), "[]", "invalid type: sequence, expected a map at line 1 column 0"},
    };
    run(cases);
}

namespace {

struct Point {
    std::uint32_t x = 0;
    // Absent and null both leave this empty, so a caller cannot tell them apart.
    std::optional<std::string> label;
    bool flag = false;
};

// x is required, label optional (null or absent), flag defaults to false; an
// array must hold at least x.
json::Read<Point> read_point(const json::Content& node) {
    // One order serves three purposes: the index passed to the callback, the position in the array
    // form, and the index given to require(). "label" is 1 in the switch and the second element of
    // `[1, "a", true]`. Moving a name means changing the switch and require() with it.
    static constexpr std::string_view fields[] = {"x", "label", "flag"};
    static constexpr json::RecordShape shape{"Point", fields, 1};
    Point p;
    // assign() stores the value in p or returns the error, and an error ends the reading. Members
    // are handled in written order, so a bad "label" is reported before a later duplicate of "x".
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(p.x, json::read_u32(v));
            case 1: return json::assign(p.label, json::read_optional(v, json::read_string));
            default: return json::assign(p.flag, json::read_bool(v));
        }
    });
    if (!seen) return err(std::move(seen).error());
    // Comes after the whole record has been read, so errors in members that are present win over a
    // missing one. Fields 1 and 2 are not named here; when absent they keep the initial values of
    // Point.
    if (auto st = seen->require({0}); !st) return err(std::move(st).error());
    return p;
}

std::string show(const Point& p) { return fmt::format("x={} label={} flag={}", p.x, p.label.value_or("-"), p.flag); }

}  // namespace

TEST(JsonRead, Records) {
    auto point = [](const json::Content& c) -> std::string {
        auto r = read_point(c);
        return r ? show(*r) : r.error().to_string();
    };
    // A default applies to an absent field and not to null: `"flag": null` is an error, while the
    // optional label takes null. A duplicate is reported at its second key, column 12 in `{"x": 1,
    // "x": 2}`. An array may stop after x but may not have more than 3 elements, and the message
    // names the full 3 in both cases.
    const Case cases[] = {
        {"all fields", point, R"({"x": 1, "label": "a", "flag": true})", "x=1 label=a flag=true"},
        {"defaults", point, R"({"x": 1, "label": null})", "x=1 label=- flag=false"},
        {"unknown skipped", point, R"({"y": [1, {"z": null}], "x": 2})", "x=2 label=- flag=false"},
        {"duplicate", point, R"({"x": 1, "x": 2})", "duplicate field `x` at line 1 column 12"},
        {"duplicate of an unread kind", point, R"({"label": 1, "x": 1, "x": 2})", "invalid type: integer `1`, expected a string at line 1 column 11"},
        {"missing", point, R"({"label": "a"})", "missing field `x` at line 1 column 14"},
        {"missing in empty", point, "{}", "missing field `x` at line 1 column 2"},
        {"null for a default", point, R"({"x": 1, "flag": null})", "invalid type: unit value, expected a boolean at line 1 column 21"},
        {"float for an integer", point, R"({"x": 1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 9"},
        {"positional", point, "[1]", "x=1 label=- flag=false"},
        {"positional full", point, R"([1, "a", true])", "x=1 label=a flag=true"},
        {"positional short", point, "[]", "invalid length 0, expected struct Point with 3 elements at line 1 column 2"},
        {"positional long", point, R"([1, "a", true, 4])", "invalid length 4, expected struct Point with 3 elements at line 1 column 17"},
        {"positional bad element first", point, R"(["x"])", "invalid type: string \"x\", expected u32 at line 1 column 4"},
        {"other type", point, "5", "invalid type: integer `5`, expected struct Point at line 1 column 1"},
        {"null", point, "null", "invalid type: unit value, expected struct Point at line 1 column 4"},
    };
    run(cases);
}

TEST(JsonRead, RecordKeepsOtherMembersWhenAsked) {
    static constexpr std::string_view fields[] = {"x"};
    static constexpr json::RecordShape shape{"P", fields, 1};
    auto content = json::parse(R"({"x": 1, "rest": 2, "more": 3})");
    ASSERT_TRUE(content);
    std::vector<std::string> others;
    // The first callback handles known fields; the second receives the members whose keys are not
    // in the shape, in written order. Without it they are skipped, as the "unknown skipped" row
    // above shows.
    auto seen = json::read_record(
        *content, shape, [](std::size_t, const json::Content&) -> json::Status { return {}; },
        [&](std::string_view key, const json::Content&) -> json::Status {
            others.emplace_back(key);
            return {};
        });
    ASSERT_TRUE(seen);
    // The first callback stored nothing, yet field 0 counts as seen: read_record does the tracking
    // itself.
    EXPECT_TRUE(seen->has(0));
    EXPECT_EQ(others, (std::vector<std::string>{"rest", "more"}));
}

namespace {

struct Rect {
    double w = 0;
    double h = 0;
};
using Shape = std::variant<std::monostate, double, Rect>;  // Empty, Circle(f64), Rect { w, h }

json::Read<Shape> read_shape(const json::Content& node) {
    // The order fixes the case numbers in the switch below.
    static constexpr std::string_view names[] = {"Empty", "Circle", "Rect"};
    // Takes both written forms, the bare string "Circle" and the object {"Circle": data}, and
    // gives the index of the name. An unknown name or an object without exactly one member fails
    // here, before any data is read.
    auto variant = json::read_variant(node, names);
    if (!variant) return err(std::move(variant).error());
    switch (variant->index) {
        case 0: {
            // Empty must carry no data. A bare name and a null both pass; {"Empty": 1} is refused.
            if (auto st = json::unit_variant(*variant); !st) return err(std::move(st).error());
            return Shape{};
        }
        case 1: {
            // Fails for a bare "Circle", which has no data to read.
            auto data = json::variant_data(*variant);
            if (!data) return err(std::move(data).error());
            // The first star opens the result, the second follows the pointer to the data.
            auto r = json::read_f64(**data);
            if (!r) return err(std::move(r).error());
            return Shape{*r};
        }
        default: {
            // The second argument changes the wording alone: a bare "Rect" is told that a struct
            // variant was expected, not a newtype variant.
            auto data = json::variant_data(*variant, json::expected::struct_variant);
            if (!data) return err(std::move(data).error());
            static constexpr std::string_view fields[] = {"w", "h"};
            static constexpr json::RecordShape shape{"Rect", fields, 2};
            Rect rect;
            // With two names in fields, i is 0 or 1, so the conditional covers both.
            auto seen = json::read_record(**data, shape, [&](std::size_t i, const json::Content& v) {
                return json::assign(i == 0 ? rect.w : rect.h, json::read_f64(v));
            });
            if (!seen) return err(std::move(seen).error());
            // Both fields are required. For {"Rect": {"w": 1}} the missing h is reported at the
            // brace closing the inner object, column 17, because the record read here is the data
            // and not the whole value.
            if (auto st = seen->require({0, 1}); !st) return err(std::move(st).error());
            return Shape{rect};
        }
    }
}

std::string show(const Shape& s) {
    // The other two types are tested first, so std::get<Rect> below cannot throw for a Shape that
    // holds a value.
    if (std::holds_alternative<std::monostate>(s)) return "Empty";
    if (auto* r = std::get_if<double>(&s)) return fmt::format("Circle({})", *r);
    const Rect& rect = std::get<Rect>(s);
    return fmt::format("Rect({}x{})", rect.w, rect.h);
}

}  // namespace

TEST(JsonRead, ExternallyTaggedEnums) {
    auto shape = [](const json::Content& c) -> std::string {
        auto r = read_shape(c);
        return r ? show(*r) : r.error().to_string();
    };
    // An object with no member or with two is reported at column 0, since a container's position
    // lies before its opening brace.
    const Case cases[] = {
        {"unit as string", shape, R"("Empty")", "Empty"},
        {"unit as object", shape, R"({"Empty": null})", "Empty"},
        {"unit with data", shape, R"({"Empty": 1})", "invalid type: integer `1`, expected unit at line 1 column 11"},
        {"newtype", shape, R"({"Circle": 2.5})", "Circle(2.5)"},
        {"newtype without data", shape, R"("Circle")", "invalid type: unit variant, expected newtype variant at line 1 column 8"},
        {"struct", shape, R"({"Rect": {"w": 1, "h": 2}})", "Rect(1x2)"},
        {"struct without data", shape, R"("Rect")", "invalid type: unit variant, expected struct variant at line 1 column 6"},
        {"struct missing field", shape, R"({"Rect": {"w": 1}})", "missing field `h` at line 1 column 17"},
        {"unknown", shape, R"("Oval")", "unknown variant `Oval`, expected one of `Empty`, `Circle`, `Rect` at line 1 column 6"},
        {"unknown tag", shape, R"({"Oval": 1})", "unknown variant `Oval`, expected one of `Empty`, `Circle`, `Rect` at line 1 column 7"},
        {"no member", shape, "{}", "invalid value: map, expected map with a single key at line 1 column 0"},
        {"two members", shape, R"({"Empty": null, "Circle": 1})", "invalid value: map, expected map with a single key at line 1 column 0"},
        {"other type", shape, "5", "invalid type: integer `5`, expected string or map at line 1 column 1"},
    };
    run(cases);

    enum class Color { Red, Green };
    // Names stand in the order of the enumerators: "green" is at index 1, and Color::Green has the
    // value 1. Reordering one list without the other would give the wrong colour.
    static constexpr std::string_view colors[] = {"red", "green"};
    auto green = json::read(R"("green")", [](const json::Content& c) { return json::read_enum<Color>(c, colors); });
    ASSERT_TRUE(green);
    EXPECT_EQ(*green, Color::Green);
    auto bad = json::read(R"("blue")", [](const json::Content& c) { return json::read_enum<Color>(c, colors); });
    // Two names are joined with "or"; the three names of Shape above get "expected one of" and a
    // list.
    EXPECT_EQ(bad.error().to_string(), "unknown variant `blue`, expected `red` or `green` at line 1 column 6");
}

TEST(JsonRead, Untagged) {
    // OneOrMany: one number or a list of them.
    auto one_or_many = [](const json::Content& c) -> std::string {
        // Both alternatives must give the same type, so a single number is wrapped in a vector of
        // one. When neither fits, their own errors are dropped for one message that names the
        // enum: for ["x"] nothing tells that the string was the trouble.
        auto r = json::read_untagged<std::vector<std::uint32_t>>(
            c, "OneOrMany",
            [](const json::Content& v) -> json::Read<std::vector<std::uint32_t>> {
                auto one = json::read_u32(v);
                if (!one) return err(std::move(one).error());
                return std::vector<std::uint32_t>{*one};
            },
            [](const json::Content& v) { return json::read_vec(v, json::read_u32); });
        return r ? fmt::format("{}", *r) : r.error().to_string();
    };
    const Case cases[] = {
        {"one", one_or_many, "5", "[5]"},
        {"many", one_or_many, "[1, 2]", "[1, 2]"},
        {"neither", one_or_many, R"(["x"])", "data did not match any variant of untagged enum OneOrMany at line 1 column 5"},
    };
    run(cases);
}

TEST(JsonRead, TextToValueInOneCall) {
    EXPECT_EQ(*json::read("[1, 2]", [](const json::Content& c) { return json::read_vec(c, json::read_u8); }),
              (std::vector<std::uint8_t>{1, 2}));
    // The text is cut short and also holds a list where a u8 is wanted. The parse error is the one
    // returned, so the reader is not reached.
    EXPECT_EQ(json::read("[1, 2", json::read_u8).error().to_string(), "EOF while parsing a list at line 1 column 5");
    // The third argument passes the parse options on; without it the trailing comment would be
    // refused.
    EXPECT_EQ(json::read("7 // seven", json::read_u8, {.allow_comments = true}).value(), 7);
}
