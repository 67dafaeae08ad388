#include "veltrana-core/shortcut/modes.hpp"

#include <gtest/gtest.h>

namespace veltrana::core::shortcut::modes {
namespace {

TEST(ModeDetect, SplitsAtTheFirstSeparatorAfterAnAlphanumericWord) {
    struct Case {
        std::string_view body;
        std::optional<ModeSplit> split;
    };
    const Case cases[] = {
        {"ts", std::nullopt},
        {"ts:", ModeSplit{"ts", ""}},
        {"bit8:1;2", ModeSplit{"bit8", "1;2"}},
        {"base；255;16", ModeSplit{"base", "255;16"}},
        {"stat：1", ModeSplit{"stat", "1"}},
        {":ts", std::nullopt},
        {"a-b:1", std::nullopt},
        {"1+2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(detect(c.body), c.split) << c.body;
}

TEST(ModeParse, BitWidthsAndSignedness) {
    struct Case {
        std::string_view word;
        std::optional<BitWidth> width;
    };
    const Case cases[] = {
        {"bit", BitWidth{64, true}},    {"bitu", BitWidth{64, false}},  {"bit128u", BitWidth{128, false}},
        {"bit+32", BitWidth{32, true}}, {"bit0128", BitWidth{128, true}}, {"bit8", BitWidth{8, true}},
        {"bit16u", BitWidth{16, false}}, {"bit7", std::nullopt},        {"bit12", std::nullopt},
        {"bit256", std::nullopt},       {"bit-8", std::nullopt},        {"bit8uu", std::nullopt},
        {"Bit8", std::nullopt},         {"bitu8", std::nullopt},        {"bit+", std::nullopt},
        {"bit0", std::nullopt},         {"bit99999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_bit_width(c.word), c.width) << c.word;
}

TEST(ModeParse, NamesTheModeWords) {
    EXPECT_EQ(parse_mode("ts", "  2024-05-01 "), (ShortcutMode{ModeKind::Timestamp, {}, "2024-05-01"}));
    EXPECT_EQ(parse_mode("uuid", "x"), (ShortcutMode{ModeKind::Uuid, {}, ""}));
    EXPECT_EQ(parse_mode("base", " 255;16"), (ShortcutMode{ModeKind::Base, {}, " 255;16"}));
    EXPECT_EQ(parse_mode("stat", "1;2"), (ShortcutMode{ModeKind::Stat, {}, "1;2"}));
    EXPECT_EQ(parse_mode("bit16u", "1"), (ShortcutMode{ModeKind::Bit, {16, false}, ""}));
    EXPECT_EQ(parse_mode("TS", ""), std::nullopt);
    EXPECT_EQ(parse_mode("stats", ""), std::nullopt);
}

TEST(ModePrefix, PartlyTypedModeWords) {
    for (std::string_view yes : {"b", "bi", "bit", "bit1", "bit12", "bit12u", "bitu", "bit8", "bit6", "bas", "sta",
                                 "uui", "u", "s", "t"})
        EXPECT_TRUE(is_mode_prefix(yes)) << yes;
    for (std::string_view no : {"", "ts", "bit2", "bit1288", "stat", "base", "uuid", "bit8u1", "x", "bi t", "bas:"})
        EXPECT_FALSE(is_mode_prefix(no)) << no;
}

TEST(ModeKeys, VerdictPerBodyAndCharacter) {
    struct Case {
        std::string_view body;
        char32_t c;
        KeyVerdict verdict;
    };
    const Case cases[] = {
        {"bit16:", U'~', KeyVerdict::Accept},     {"bit16:", U' ', KeyVerdict::Reject},
        {"bit16:1", U'F', KeyVerdict::Accept},    {"uuid:", U'1', KeyVerdict::Reject},
        {"ts", U';', KeyVerdict::Accept},         {"ts", U'1', KeyVerdict::Reject},
        {"ts:", U'1', KeyVerdict::Accept},        {"ts:", U'\uFF1A', KeyVerdict::Reject},
        {"ts:", U'\uFF1B', KeyVerdict::Accept},   {"base:", U'-', KeyVerdict::Accept},
        {"stat:1", U'+', KeyVerdict::Reject},     {"12", U'+', KeyVerdict::Undecided},
        {"", U'b', KeyVerdict::Accept},           {"", U':', KeyVerdict::Accept},
        {"", U'1', KeyVerdict::Undecided},        {"bit", U'u', KeyVerdict::Accept},
        {"bit", U'+', KeyVerdict::Reject},        {"bi", U't', KeyVerdict::Accept},
        {"bi", U'(', KeyVerdict::Reject},         {"1+", U'2', KeyVerdict::Undecided},
        {"hello:", U'1', KeyVerdict::Undecided},  {"xyz", U'1', KeyVerdict::Undecided},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accepts_char(c.body, c.c), c.verdict) << c.body << " + U+" << std::hex << static_cast<int>(c.c);
}

TEST(ModeQuery, UuidAndTimestampOnly) {
    EXPECT_EQ(query_mode("uuid"), (ModeQuery{"uuid", ""}));
    EXPECT_EQ(query_mode("uuid;；"), (ModeQuery{"uuid", ""}));
    EXPECT_EQ(query_mode("ts: 2024-05-01 "), (ModeQuery{"ts", "2024-05-01"}));
    EXPECT_EQ(query_mode("ts"), (ModeQuery{"ts", ""}));
    EXPECT_EQ(query_mode("bit8:1"), std::nullopt);
    EXPECT_EQ(query_mode("1+2"), std::nullopt);
    EXPECT_EQ(classify("stat;").value().kind, ModeKind::Stat);
}

}  // namespace
}  // namespace veltrana::core::shortcut::modes
