// Records read as a derived serde struct reads a sorted JSON map: keys in
// byte order, positions with per-field defaults, surplus elements refused.
#include "veltrana-base/json/read.hpp"

#include <gtest/gtest.h>

#include <string>

namespace json = veltrana::base::json;

namespace {

struct Style {
    std::uint32_t size = 0;
    std::uint32_t weight = 400;
    std::string family = "-";
    std::uint32_t line = 0;
};

// size required, weight and family defaulted, line required: a positional
// form must reach the last field.
json::Read<Style> read_style(const json::Content& c) {
    static constexpr std::string_view fields[] = {"size", "weight", "family", "line"};
    static constexpr json::RecordShape shape{"Style", fields, 4};
    static constexpr bool defaulted[] = {false, true, true, false};
    Style s;
    auto seen = json::read_struct(c, shape, defaulted, [&](std::size_t f, const json::Content& v) -> json::Status {
        switch (f) {
            case 0: return json::assign(s.size, json::read_u32(v));
            case 1: return json::assign(s.weight, json::read_u32(v));
            case 2: return json::assign(s.family, json::read_string(v));
            default: return json::assign(s.line, json::read_u32(v));
        }
    });
    if (!seen) return veltrana::base::err(std::move(seen).error());
    if (auto st = seen->require({0, 3}); !st) return veltrana::base::err(std::move(st).error());
    return s;
}

std::string outcome(std::string_view text) {
    auto c = json::parse(text);
    if (!c) return "parse: " + c.error().message;
    auto r = read_style(*c);
    if (!r) return r.error().message;
    return std::to_string(r->size) + "/" + std::to_string(r->weight) + "/" + r->family + "/" + std::to_string(r->line);
}

TEST(JsonStruct, KeysInByteOrderAndPositions) {
    struct Case {
        const char* what;
        const char* text;
        const char* outcome;
    } cases[] = {
        {"object", R"({"size": 1, "line": 2})", "1/400/-/2"},
        // "family" sorts before "size": its error is the one reported.
        {"first error by key order", R"({"size": "x", "family": 3, "line": 1})",
         "invalid type: integer `3`, expected a string"},
        {"missing after all keys read", R"({"weight": 1})", "missing field `size`"},
        {"duplicate", R"({"line": 1, "size": 1, "line": 2})", "duplicate field `line`"},
        {"unknown skipped", R"({"size": 1, "line": 2, "Size": "x"})", "1/400/-/2"},
        {"full array", R"([1, 2, "a", 3])", "1/2/a/3"},
        // The defaults before a required position cannot take effect: the
        // length names the position that was wanted.
        {"short array", "[1]", "invalid length 3, expected struct Style with 4 elements"},
        {"array stops before required", R"([1, 2, "a"])", "invalid length 3, expected struct Style with 4 elements"},
        {"empty array", "[]", "invalid length 0, expected struct Style with 4 elements"},
        {"surplus", R"([1, 2, "a", 3, 4])", "invalid length 5, expected fewer elements in array"},
        {"bad element before surplus", R"(["1", 2, "a", 3, 4])", "invalid type: string \"1\", expected u32"},
        {"other type", "true", "invalid type: boolean `true`, expected struct Style"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.outcome) << c.what;
}

TEST(JsonStruct, MembersByKey) {
    auto c = json::parse(R"({"b": 1, "a": 2, "\u00e9": 3, "Z": 4, "a": 5})");
    ASSERT_TRUE(c);
    std::string order;
    for (const json::Member* m : json::members_by_key(*c)) order += m->key + "=" + std::to_string(*m->value.as_unsigned()) + " ";
    // Byte order (upper case first, multi-byte UTF-8 last); repeats in written order.
    EXPECT_EQ(order, "Z=4 a=2 a=5 b=1 \xc3\xa9=3 ");
    EXPECT_TRUE(json::members_by_key(*json::parse("[1]")).empty());
}

}  // namespace
