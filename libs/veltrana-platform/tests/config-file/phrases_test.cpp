/*
 * Checks how custom phrase entries in a TOML config are read, pinned, matched to existing entries
 * and written back without disturbing the rest of the file. Reading cases pass text through
 * load_entries, which returns the accepted phrases and the warnings for skipped entries. Writing
 * cases store text in a scratch directory, call rewrite with the wanted list and compare the whole
 * file; some also load the result again to see that the same list comes back.
 */
#include "veltrana-platform/config/phrases.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "veltrana-testing/scratch.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/template.hpp"

namespace config = veltrana::platform::config;
namespace phrases = veltrana::platform::config::phrases;
namespace custom_phrase = veltrana::platform::custom_phrase;
namespace catalog = veltrana::platform::catalog;
namespace fs = std::filesystem;
namespace vlog = veltrana::base::log;
using veltrana::platform::CustomPhrase;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class Phrases : public ::testing::Test {
protected:
    // The expected warnings and errors are Chinese texts, so the locale must be set before a
    // message is made. gtest runs this ahead of each TEST_F.
    void SetUp() override { catalog::set_locale("zh-Hans"); }
};

std::string golden(const std::string& name) { return read_text(std::string(VELTRANA_TEST_DIR) + "/golden/" + name); }

struct Loaded {
    std::vector<CustomPhrase> phrases;
    std::vector<std::string> warnings;
};

// Bad entries do not make the load fail; they show up as warnings. A load that does fail marks the
// test failed and leaves phrases empty.
Loaded load_entries(const std::string& text) {
    // The capture starts before loading so that warnings from both load_text and custom_phrases
    // are seen.
    vlog::ScopedCapture capture(vlog::ScopedCapture::Others::Mute);
    auto loaded = config::load_text("config.toml", text);
    // gtest's ASSERT macros return without a value, so they cannot be used in a function that
    // returns Loaded.
    EXPECT_TRUE(loaded.ok()) << loaded.error().to_string();
    Loaded out;
    if (loaded.ok()) out.phrases = phrases::custom_phrases(*loaded);
    for (const std::string& line : capture.lines()) {
        // Lines are picked by module name, so other log lines do not upset the warning count
        // compared later.
        if (line.find("veltrana_platform::config::phrases") != std::string::npos) out.warnings.push_back(line);
    }
    return out;
}

// Makes one entry; joined results give several, which the warnings number from 1.
std::string entry(const std::string& body) { return "[[custom_phrases]]\n" + body + "\n"; }

TEST_F(Phrases, ReadingEntries) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<CustomPhrase> phrases;
        std::vector<std::string> warnings;  // "entry=N" and a part of the reason, per skipped entry
    };
    // The weight comes from weight if present, else from position as 11 - position (1 gives 10, 9
    // gives 2), else it is 10. Codes need 1 to 32 lowercase letters. Three spaces pass as text,
    // empty text does not. A repeated code and text pair is dropped even with another weight, but
    // a refused entry does not block a later equal pair. The array form lists code, text, weight,
    // position and enabled, so weight 7 wins over position 1 there.
    const Case cases[] = {
        {"position 1 and 9", entry("code = \"a\"\ntext = \"x\"\nposition = 1") + entry("code = \"a\"\ntext = \"y\"\nposition = 9"),
         {{"a", "x", 10, true}, {"a", "y", 2, true}},
         {}},
        {"weight wins over position", entry("code = \"a\"\ntext = \"x\"\nweight = 50\nposition = 3"), {{"a", "x", 50, true}}, {}},
        {"neither: 10", entry("code = \"a\"\ntext = \"x\"\nenabled = false"), {{"a", "x", 10, false}}, {}},
        {"position out of range",
         entry("code = \"a\"\ntext = \"x\"\nposition = 0") + entry("code = \"a\"\ntext = \"y\"\nposition = 10"),
         {},
         {"entry=1 reason=\"候选位置须为 1–9\"", "entry=2 reason=\"候选位置须为 1–9\""}},
        {"bad codes",
         entry("code = \"Ab\"\ntext = \"x\"") + entry("code = \"a1\"\ntext = \"x\"") +
             entry("code = \"" + std::string(33, 'a') + "\"\ntext = \"x\"") + entry("code = \"\"\ntext = \"x\""),
         {},
         {"entry=1 reason=\"输入码须为 1–32 个", "entry=2 reason=\"输入码须为", "entry=3 reason=\"输入码须为",
          "entry=4 reason=\"输入码须为"}},
        {"32 letters are fine", entry("code = \"" + std::string(32, 'z') + "\"\ntext = \"x\""),
         {{std::string(32, 'z'), "x", 10, true}},
         {}},
        {"bad weights",
         entry("code = \"a\"\ntext = \"x\"\nweight = 0") + entry("code = \"a\"\ntext = \"x\"\nweight = 1000") +
             entry("code = \"a\"\ntext = \"x\"\nweight = -1") + entry("code = \"a\"\ntext = \"x\"\nweight = \"5\""),
         {},
         {"entry=1 reason=\"权重须为 1–999 的整数\"", "entry=2 reason=\"权重须为 1–999 的整数\"",
          "entry=3 reason=\"invalid value: integer `-1`, expected u32", "entry=4 reason=\"invalid type: string"}},
        {"texts", entry("code = \"a\"\ntext = \"\"") + entry("code = \"a\"\ntext = \"   \""), {{"a", "   ", 10, true}},
         {"entry=1 reason=\"自定义短语不能为空\""}},
        {"duplicates",
         entry("code = \"a\"\ntext = \"x\"") + entry("code = \"a\"\ntext = \"x\"\nweight = 5") +
             entry("code = \"a\"\ntext = \"y\""),
         {{"a", "x", 10, true}, {"a", "y", 10, true}},
         {"entry=2 reason=\"输入码 a 下已经有这条短语\""}},
        {"a rejected entry counts against nothing",
         entry("code = \"a\"\ntext = \"x\"\nweight = 0") + entry("code = \"a\"\ntext = \"x\""), {{"a", "x", 10, true}},
         {"entry=1 reason=\"权重须为"}},
        {"other forms", "custom_phrases = [\"x\", {code = \"a\", text = \"b\"}, [\"c\", \"d\", 7, 1, false], [\"e\", \"f\"], {text = \"t\"}]\n",
         {{"a", "b", 10, true}, {"c", "d", 7, false}},
         {"entry=1 reason=\"invalid type: string", "entry=4 reason=", "entry=5 reason=\"missing field `code`"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded got = load_entries(c.text);
        EXPECT_EQ(got.phrases, c.phrases);
        // The counts must agree before the loop indexes both lists.
        ASSERT_EQ(got.warnings.size(), c.warnings.size()) << ::testing::PrintToString(got.warnings);
        for (std::size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_THAT(got.warnings[i], HasSubstr("WARN veltrana_platform::config::phrases: 自定义短语有一条写错，已跳过，其余设置照常生效"));
            // Matching a part lets a case give just the start of a long reason, or just the entry
            // number.
            EXPECT_THAT(got.warnings[i], HasSubstr(c.warnings[i]));
        }
    }
}

TEST_F(Phrases, ListOperations) {
    std::vector<CustomPhrase> list{{"a", "x", 5, true}, {"b", "y", 10, true}, {"a", "z", 7, true}};
    // Already above every other enabled phrase of its code: nothing to do.
    std::vector<CustomPhrase> copy = list;
    // Weights are compared within one code: z at 7 beats x at 5, and y at 10 belongs to b.
    EXPECT_FALSE(custom_phrase::pin(copy, "a", "z"));
    EXPECT_EQ(copy, list);
    // Equal weight elsewhere is not first.
    copy = {{"a", "x", 7, true}, {"a", "z", 7, true}};
    // The pinned phrase gets the highest enabled weight among its rivals plus one, here 7 + 1 = 8,
    // and moves ahead of x.
    EXPECT_TRUE(custom_phrase::pin(copy, "a", "z"));
    EXPECT_EQ(copy, (std::vector<CustomPhrase>{{"a", "z", 8, true}, {"a", "x", 7, true}}));
    // Disabled: enabled and moved before the first of its code.
    copy = {{"b", "q", 1, true}, {"a", "x", 3, true}, {"a", "z", 900, false}};
    // The old weight 900 is given up: the enabled rival has 3, so z gets 4. The phrase of code b
    // keeps its place in front.
    EXPECT_TRUE(custom_phrase::pin(copy, "a", "z"));
    EXPECT_EQ(copy, (std::vector<CustomPhrase>{{"b", "q", 1, true}, {"a", "z", 4, true}, {"a", "x", 3, true}}));
    // New, next to 998 and 999: capped at 999, and first.
    copy = {{"a", "x", 998, true}, {"a", "y", 999, true}};
    // 999 + 1 would leave the range of 1 to 999, so the new phrase ties with y and its earlier
    // place in the list decides.
    EXPECT_TRUE(custom_phrase::pin(copy, "a", "new"));
    EXPECT_EQ(copy.front(), (CustomPhrase{"a", "new", 999, true}));
    // New and alone: weight 10, at the end.
    copy = {{"b", "q", 1, true}};
    EXPECT_TRUE(custom_phrase::pin(copy, "a", "w"));
    EXPECT_EQ(copy.back(), (CustomPhrase{"a", "w", 10, true}));
    // The only enabled phrase of its code.
    copy = {{"a", "w", 1, true}, {"a", "v", 50, false}};
    // v weighs 50 but is disabled, so it is no rival and w already counts as first.
    EXPECT_FALSE(custom_phrase::pin(copy, "a", "w"));

    copy = {{"a", "x", 1, true}, {"a", "x", 2, false}, {"a", "y", 1, true}};
    // Removal goes by code and text and takes both copies, whatever their weight or state. The
    // result tells whether anything was removed, so the second call gives false.
    EXPECT_TRUE(custom_phrase::remove(copy, "a", "x"));
    EXPECT_EQ(copy, (std::vector<CustomPhrase>{{"a", "y", 1, true}}));
    EXPECT_FALSE(custom_phrase::remove(copy, "a", "x"));

    // The calls above changed copies, so list still holds three distinct pairs. validate returns
    // nullopt for a good list and a message otherwise; a different weight does not make a pair
    // distinct.
    EXPECT_EQ(custom_phrase::validate(list), std::nullopt);
    EXPECT_EQ(custom_phrase::validate(std::vector<CustomPhrase>{{"a", "x", 1, true}, {"a", "x", 2, true}}),
              "输入码 a 下已经有这条短语");
}

// For each wanted phrase, match_entries gives the index of its entry in readable, or nullopt.
// Exact pairs come before positions: in the list b, q, c, entry 1 goes to b/y, so q/q at position
// 1 finds it taken.
TEST_F(Phrases, Matching) {
    std::vector<CustomPhrase> readable{{"a", "x", 1, true}, {"b", "y", 1, true}, {"c", "z", 1, true}};
    using Match = std::vector<std::optional<std::size_t>>;
    // Weight and enabled play no part in an exact match: a/x finds entry 0 although both differ.
    EXPECT_EQ(phrases::match_entries(std::vector<CustomPhrase>{{"c", "z", 1, true}, {"a", "x", 5, false}}, readable),
              (Match{2, 0}));
    // Same length: an edited phrase takes the entry at its position.
    EXPECT_EQ(phrases::match_entries(
                  std::vector<CustomPhrase>{{"a", "x", 1, true}, {"b", "EDITED", 1, true}, {"c", "z", 1, true}}, readable),
              (Match{0, 1, 2}));
    // Unless that entry went to another phrase.
    EXPECT_EQ(phrases::match_entries(
                  std::vector<CustomPhrase>{{"b", "y", 1, true}, {"q", "q", 1, true}, {"c", "z", 1, true}}, readable),
              (Match{1, std::nullopt, 2}));
    // Different lengths: only exact pairs match.
    EXPECT_EQ(phrases::match_entries(std::vector<CustomPhrase>{{"b", "EDITED", 1, true}}, readable), (Match{std::nullopt}));
}

// Rewrites the file holding `text` and returns the result and the file.
std::pair<bool, std::string> rewritten(const std::string& text, std::vector<CustomPhrase> wanted) {
    ScratchDir dir;
    write_text(dir / "config.toml", text);
    auto r = phrases::rewrite(dir / "config.toml", wanted);
    EXPECT_TRUE(r.ok()) << r.error();
    // The text is returned even after a failed rewrite. The failure is already reported above, so
    // callers can leave the flag unused.
    return {r.ok(), read_text(dir / "config.toml")};
}

TEST_F(Phrases, RewriteGoldenFile) {
    ScratchDir dir;
    fs::path path = dir / "config.toml";
    write_text(path, golden("phrases-input.toml"));
    auto loaded = config::load(path);
    ASSERT_TRUE(loaded.ok());
    std::vector<CustomPhrase> list = phrases::custom_phrases(*loaded);
    // Both pins must change the list, so that the golden comparison covers edited entries.
    ASSERT_TRUE(custom_phrase::pin(list, "dz", "北京市海淀区"));
    ASSERT_TRUE(custom_phrase::pin(list, "yx", "me@example.com"));
    auto r = phrases::rewrite(path, list);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(read_text(path), golden("phrases-expected.toml"));

    vlog::ScopedCapture capture(vlog::ScopedCapture::Others::Mute);
    auto again = config::load(path);
    ASSERT_TRUE(again.ok());
    // The new file must give back the same phrases in the same order, with their weights and
    // states.
    EXPECT_EQ(phrases::custom_phrases(*again), list);
}

TEST_F(Phrases, RewriteIntoTheTemplate) {
    std::string tpl(config::default_template());
    // The template shows its sample entry in comments, so there is nothing to reuse and both
    // phrases are appended, each after a blank line. The line break inside the second text is
    // written as an escape.
    auto [ok, text] = rewritten(tpl, {{"ww", "；", 10, true}, {"dd", "多行\n文本", 3, false}});
    EXPECT_EQ(text, tpl +
                        "\n[[custom_phrases]]\ncode = \"ww\"\ntext = \"；\"\nweight = 10\nenabled = true\n"
                        "\n[[custom_phrases]]\ncode = \"dd\"\ntext = \"多行\\n文本\"\nweight = 3\nenabled = false\n");

    // No file at all: the template too.
    ScratchDir dir;
    // The folder does not exist yet either, so rewrite has to create it.
    ASSERT_TRUE(phrases::rewrite(dir / "new" / "config.toml", std::vector<CustomPhrase>{{"ww", "；", 10, true}}).ok());
    EXPECT_EQ(read_text(dir / "new" / "config.toml"),
              tpl + "\n[[custom_phrases]]\ncode = \"ww\"\ntext = \"；\"\nweight = 10\nenabled = true\n");
}

// Entries that cannot be read stay in the file although the wanted list cannot name them; even an
// empty list leaves them. New phrases follow the last readable entry here, or go to the end of the
// file when no entry is readable.
TEST_F(Phrases, RewriteKeepsWhatTheUserWrote) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<CustomPhrase> wanted;
        std::string after;
    };
    // A value that already means the same keeps its notation and comment: 0x0A equals 10 and
    // stays. A position line turns into weight in place (1 becomes 10), or goes if weight is there
    // too. Missing weight and enabled lines are added. When entries change order, comments and
    // blank lines above a header and sub-tables below it move along, while a byte-order mark stays
    // at the start of the file.
    const Case cases[] = {
        {"edited in place keeps comments and place",
         "# top\n[[custom_phrases]]\n# mail\ncode = \"yx\"\ntext = \"old@x\"  # address\n\n[general]\npage_size = 9\n",
         {{"yx", "new@x", 10, true}},
         "# top\n[[custom_phrases]]\n# mail\ncode = \"yx\"\ntext = \"new@x\"  # address\nweight = 10\nenabled = true\n\n"
         "[general]\npage_size = 9\n"},
        {"extra keys, notation and comments of unchanged values stay",
         "[[custom_phrases]]\ncode = 'a'\ntext = \"x\"\nnote = \"mine\"\nweight = 0x0A # ten\nenabled = true # on\n",
         {{"a", "x", 10, false}},
         "[[custom_phrases]]\ncode = 'a'\ntext = \"x\"\nnote = \"mine\"\nweight = 0x0A # ten\nenabled = false # on\n"},
        {"a changed weight keeps its comment",
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\nweight = 5   # low\n", {{"a", "x", 900, true}},
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\nweight = 900   # low\nenabled = true\n"},
        {"position becomes weight on its own line",
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\n# rank\nposition = 1 # first\nenabled = true\n",
         {{"a", "x", 10, true}},
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\n# rank\nweight = 10 # first\nenabled = true\n"},
        {"position beside weight goes",
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\nweight = 3\nposition = 1\n", {{"a", "x", 3, true}},
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\nweight = 3\nenabled = true\n"},
        {"unreadable entries stay where they are",
         "[[custom_phrases]]\ntext = \"no code\"\n\n[general]\npage_size = 9\n\n[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\n",
         {{"a", "x", 10, true}, {"b", "y", 10, true}},
         "[[custom_phrases]]\ntext = \"no code\"\n\n[general]\npage_size = 9\n\n[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\n"
         "weight = 10\nenabled = true\n\n[[custom_phrases]]\ncode = \"b\"\ntext = \"y\"\nweight = 10\nenabled = true\n"},
        {"only unreadable entries: new ones at the end",
         "[[custom_phrases]]\ncode = \"A\"\ntext = \"x\"\n\n[general]\npage_size = 9\n", {{"a", "x", 10, true}},
         "[[custom_phrases]]\ncode = \"A\"\ntext = \"x\"\n\n[general]\npage_size = 9\n"
         "\n[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\nweight = 10\nenabled = true\n"},
        {"reordered entries carry their comments",
         "[[custom_phrases]]\n# first\ncode = \"a\"\ntext = \"x\"\n\n# about b\n[[custom_phrases]]\ncode = \"b\"\ntext = \"y\"\n"
         "\n[general]\n",
         {{"b", "y", 10, true}, {"a", "x", 10, true}},
         "\n# about b\n[[custom_phrases]]\ncode = \"b\"\ntext = \"y\"\nweight = 10\nenabled = true\n"
         "[[custom_phrases]]\n# first\ncode = \"a\"\ntext = \"x\"\nweight = 10\nenabled = true\n\n[general]\n"},
        {"an empty list removes the readable entries",
         "[general]\n\n[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\n\n[[custom_phrases]]\ntext = \"bad\"\n", {},
         "[general]\n\n[[custom_phrases]]\ntext = \"bad\"\n"},
        {"a byte-order mark stays first",
         "\xEF\xBB\xBF[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\n[[custom_phrases]]\ncode = \"b\"\ntext = \"y\"\n",
         {{"b", "y", 10, true}, {"a", "x", 10, true}},
         "\xEF\xBB\xBF[[custom_phrases]]\ncode = \"b\"\ntext = \"y\"\nweight = 10\nenabled = true\n"
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\nweight = 10\nenabled = true\n"},
        {"an inline array is replaced", "custom_phrases = [{code = \"a\", text = \"x\"}]\n[general]\n",
         {{"a", "x", 10, true}},
         "[general]\n\n[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\nweight = 10\nenabled = true\n"},
        {"a sub-table of an entry moves with it",
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\n[custom_phrases.meta]\nby = \"me\"\n\n[[custom_phrases]]\ncode = \"b\"\ntext = \"y\"\n",
         {{"b", "y", 10, true}, {"a", "x", 10, true}},
         "\n[[custom_phrases]]\ncode = \"b\"\ntext = \"y\"\nweight = 10\nenabled = true\n"
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\nweight = 10\nenabled = true\n[custom_phrases.meta]\nby = \"me\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [ok, text] = rewritten(c.before, c.wanted);
        EXPECT_EQ(text, c.after);
        vlog::ScopedCapture capture(vlog::ScopedCapture::Others::Mute);
        auto loaded = config::load_text("config.toml", text);
        ASSERT_TRUE(loaded.ok()) << loaded.error().to_string();
        // Matching text is not enough: it must also load as the wanted list, with the entries kept
        // as unreadable still adding no phrase.
        EXPECT_EQ(phrases::custom_phrases(*loaded), c.wanted);
    }
}

TEST_F(Phrases, RewriteRefusals) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<CustomPhrase> wanted;
        std::string message;  // a part of it
    };
    const Case cases[] = {
        {"list does not validate", "[general]\n", {{"a", "x", 0, true}}, "权重须为 1–999 的整数"},
        {"syntax error", "[general\n", {{"a", "x", 1, true}}, "line 1"},
        {"not UTF-8", "[general]\nfont = \"\xFF\"\n", {{"a", "x", 1, true}}, "UTF-8"},
        {"entry apart from its sub-table",
         "[[custom_phrases]]\ncode = \"a\"\ntext = \"x\"\n[general]\n[custom_phrases.meta]\nby = 1\n",
         {{"a", "x", 1, true}},
         "cannot edit config"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir / "config.toml", c.before);
        auto r = phrases::rewrite(dir / "config.toml", c.wanted);
        ASSERT_FALSE(r.ok());
        EXPECT_THAT(r.error(), HasSubstr(c.message));
        // A refused rewrite must leave the user's file exactly as it was.
        EXPECT_EQ(read_text(dir / "config.toml"), c.before);
    }
    // A regular file stands where a folder is needed, so writing itself fails. The message names
    // the full path and adds a reason after the colon.
    write_text(dir / "file", "x");
    auto blocked = phrases::rewrite(dir / "file" / "config.toml", std::vector<CustomPhrase>{{"a", "x", 1, true}});
    ASSERT_FALSE(blocked.ok());
    EXPECT_THAT(blocked.error(), HasSubstr("failed to write config " + (dir / "file" / "config.toml").string() + ": "));
}

TEST_F(Phrases, ReadEntry) {
    // read_entry looks at one node at a time, so the equal pairs in elements 0 and 2 do not count
    // as duplicates. Position 2 gives weight 11 - 2 = 9.
    auto doc = veltrana::base::toml::parse("custom_phrases = [{code = \"a\", text = \"x\", position = 2}, 5, {code = \"a\", text = \"x\", position = 12}]\n");
    ASSERT_TRUE(doc.ok());
    const auto* list = doc->root().find("custom_phrases");
    auto one = phrases::read_entry(*list->at(0));
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(*one, (CustomPhrase{"a", "x", 9, true}));
    EXPECT_FALSE(phrases::read_entry(*list->at(1)).ok());
    auto far = phrases::read_entry(*list->at(2));
    ASSERT_FALSE(far.ok());
    // The error is the bare reason, without the entry number that warnings carry.
    EXPECT_EQ(far.error(), "候选位置须为 1–9");
}

}  // namespace
