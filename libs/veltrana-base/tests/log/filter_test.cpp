/*
 * Parses filter strings and asks the result which level applies to a target. A string is a
 * comma-separated list of bare levels, target=level pairs and bare targets; parsing never fails as
 * a whole but returns a filter, the directives it refused and the number it accepted. The tests
 * are mostly tables of a string and its outcome, and new rules belong there as rows. The smaller
 * pieces, target matching and level words, are tested on their own at the end.
 */
#include "veltrana-base/log/filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using veltrana::base::log::Filter;
using veltrana::base::log::InvalidDirective;
using veltrana::base::log::Level;
using veltrana::base::log::parse_level;
using veltrana::base::log::target_matches;

// One question to a filter: the level that directives give to target.
struct MatchCase {
    const char* directives;
    const char* target;
    Level expected;
};

TEST(Filter, LevelForTarget) {
    // In "info,veltrana_core=debug,veltrana_core::engine=warn", the target veltrana_core::engine2
    // is no child of engine, so the warn is passed over and the shorter veltrana_core gives Debug.
    // veltrana_corex matches neither and gets the bare Info. Note the two fallbacks: Off when a
    // valid directive exists but none covers the target, Info when there is no valid directive.
    const MatchCase cases[] = {
        {"", "veltrana_core", Level::Info},
        {"  ,  ", "veltrana_core", Level::Info},
        {"debug", "veltrana_core::engine", Level::Debug},
        {"WARN", "anything", Level::Warn},
        {"Off", "anything", Level::Off},
        {"tRaCe", "anything", Level::Trace},
        // Without a bare level, targets no directive covers are off.
        {"veltrana_core=debug", "veltrana_core", Level::Debug},
        {"veltrana_core=debug", "veltrana_core::engine::commit", Level::Debug},
        {"veltrana_core=debug", "veltrana_core2", Level::Off},
        {"veltrana_core=debug", "veltrana_platform", Level::Off},
        {"veltrana_core=debug", "veltrana", Level::Off},
        // The longest matching pattern wins, whatever the order.
        {"info,veltrana_core=debug,veltrana_core::engine=warn", "veltrana_core::engine::commit", Level::Warn},
        {"veltrana_core::engine=warn,veltrana_core=debug,info", "veltrana_core::engine::commit", Level::Warn},
        {"info,veltrana_core=debug,veltrana_core::engine=warn", "veltrana_core::engine2", Level::Debug},
        {"info,veltrana_core=debug,veltrana_core::engine=warn", "veltrana_corex::engine", Level::Info},
        {"veltrana_core::engine=off,trace", "veltrana_core::engine", Level::Off},
        // A bare target enables everything under it.
        {"veltrana_core", "veltrana_core::engine", Level::Trace},
        // Later directives override earlier ones for the same target.
        {"a=debug,a=error", "a", Level::Error},
        {"warn,info", "b", Level::Info},
        // Spaces around directives, names and levels; empty directives.
        {" a = debug , ,b=TRACE,", "a::x", Level::Debug},
        {" a = debug , ,b=TRACE,", "b", Level::Trace},
        {" a = debug , ,b=TRACE,", "c", Level::Off},
        // Invalid directives are skipped, the rest applies.
        {"bogus=loud,warn", "bogus", Level::Warn},
        {"a:b=debug,error", "a:b", Level::Error},
        // Nothing valid at all: the default.
        {"nope=verbose", "nope", Level::Info},
        {"=debug", "x", Level::Info},
    };
    for (const MatchCase& c : cases) {
        Filter f = Filter::parse(c.directives).filter;
        EXPECT_EQ(f.level_for(c.target), c.expected) << '"' << c.directives << "\" for " << c.target;
    }
}

// What parsing reports beside the filter: each refused directive with its reason, in the order
// given, and how many were accepted. Empty directives count as neither.
struct InvalidCase {
    const char* directives;
    std::vector<InvalidDirective> invalid;
    std::size_t valid;
};

TEST(Filter, InvalidDirectivesAreListed) {
    // A directive is split at its first "=", so "a=info=debug" has the level "info=debug", which
    // is unknown. It is reported with the outer spaces removed but the inner ones kept: " = info "
    // comes back as "= info". Without a "=", the text may be a level or a target, and "a b" is
    // refused as both.
    const InvalidCase cases[] = {
        {"info,a=debug", {}, 2},
        {"bogus=loud,warn", {{"bogus=loud", "unknown level"}}, 1},
        {"=info", {{"=info", "empty target"}}, 0},
        {" = info ", {{"= info", "empty target"}}, 0},
        {"a::=info", {{"a::=info", "invalid target"}}, 0},
        {"::a=info", {{"::a=info", "invalid target"}}, 0},
        {"a:b=info", {{"a:b=info", "invalid target"}}, 0},
        {"a b=info", {{"a b=info", "invalid target"}}, 0},
        {"a=info=debug", {{"a=info=debug", "unknown level"}}, 0},
        {"a=", {{"a=", "unknown level"}}, 0},
        {"a b", {{"a b", "neither a level nor a target"}}, 0},
        {"x=1,y=warn,z=loud", {{"x=1", "unknown level"}, {"z=loud", "unknown level"}}, 1},
    };
    for (const InvalidCase& c : cases) {
        auto parsed = Filter::parse(c.directives);
        EXPECT_EQ(parsed.invalid, c.invalid) << c.directives;
        EXPECT_EQ(parsed.valid, c.valid) << c.directives;
    }
}

// The maximum is taken over the bare level and all targets, so an event more verbose than it can
// be dropped without looking at its target. It says nothing about a single target: "trace,a=off"
// gives Trace although a is off.
TEST(Filter, MaxLevelIsTheMostVerboseDirective) {
    EXPECT_EQ(Filter().max_level(), Level::Info);
    EXPECT_EQ(Filter::parse("warn,a=debug,b=error").filter.max_level(), Level::Debug);
    EXPECT_EQ(Filter::parse("off").filter.max_level(), Level::Off);
    EXPECT_EQ(Filter::parse("trace,a=off").filter.max_level(), Level::Trace);

    // A level lets through itself and everything more severe.
    Filter f = Filter::parse("warn").filter;
    EXPECT_TRUE(f.enabled(Level::Error, "x"));
    EXPECT_TRUE(f.enabled(Level::Warn, "x"));
    EXPECT_FALSE(f.enabled(Level::Info, "x"));
    // Off is refused as an event's level even by the most verbose filter; otherwise it would pass
    // as the most severe of all.
    EXPECT_FALSE(Filter(Level::Trace).enabled(Level::Off, "x"));
}

// A pattern covers a target that equals it or continues with "::". Sharing leading letters is not
// enough, nor is a single colon, and a longer pattern does not cover its own parent.
TEST(Filter, WholeSegmentPrefixes) {
    struct Case {
        const char* pattern;
        const char* target;
        bool matches;
    };
    const Case cases[] = {
        {"veltrana_core", "veltrana_core", true},
        {"veltrana_core", "veltrana_core::engine", true},
        {"veltrana_core::engine", "veltrana_core::engine::commit", true},
        {"veltrana_core", "veltrana_core2", false},
        {"veltrana_core", "veltrana_core:engine", false},
        {"veltrana_core::engine", "veltrana_core", false},
        {"veltrana_core::engine", "veltrana_core::engines", false},
    };
    for (const Case& c : cases) EXPECT_EQ(target_matches(c.pattern, c.target), c.matches) << c.pattern << " " << c.target;
}

// Case is ignored, but the word must be complete: neither the longer "warning" nor the shorter
// "inf" is accepted. An unknown word gives nullopt, not a default level, which lets the parser
// tell a level from a target.
TEST(Level, ParseWords) {
    EXPECT_EQ(parse_level("off"), Level::Off);
    EXPECT_EQ(parse_level("ERROR"), Level::Error);
    EXPECT_EQ(parse_level("Warn"), Level::Warn);
    EXPECT_EQ(parse_level("info"), Level::Info);
    EXPECT_EQ(parse_level("debuG"), Level::Debug);
    EXPECT_EQ(parse_level("trace"), Level::Trace);
    EXPECT_EQ(parse_level("warning"), std::nullopt);
    EXPECT_EQ(parse_level(""), std::nullopt);
    EXPECT_EQ(parse_level("inf"), std::nullopt);
}

}  // namespace
