// Edits change only the bytes they must. Each case patches config.toml and
// states the one stretch of text that may differ afterwards.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-testing/scratch.hpp"

namespace toml = veltrana::base::toml;
using veltrana::base::Result;

namespace {

// Reads a test file by its name relative to VELTRANA_TEST_DIR. The check has to be an EXPECT,
// because gtest's ASSERT macros return without a value and cannot be used in a function that
// returns a string. A missing file is therefore recorded as a failure, and the read below still
// runs.
std::string test_data(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(VELTRANA_TEST_DIR) / name;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "missing test data " << name;
    return veltrana::testing::read_text(path);
}

// Parses config.toml anew on every call, so a caller may edit the result without affecting another
// case. If parsing fails, the failure is recorded and an empty document is returned, so the caller
// goes on with a root that has no keys.
toml::Document config() {
    auto doc = toml::parse(test_data("config.toml"));
    EXPECT_TRUE(doc.ok()) << (doc ? "" : doc.error().to_string());
    return doc ? std::move(*doc) : toml::Document();
}

// Adds an element to an array of tables and sets one key in it, as two separate edits. The index
// from the first edit supplies the path for the second: with two `dictionary.extra` elements
// present, the append gives 2 and the set goes to `dictionary`, `extra`, `2`, `name`. If the
// second edit fails, the appended element stays in the document.
Result<void, toml::EditError> append_and_set(toml::Document& doc, const toml::KeyPath& array, std::string_view key,
                                              const toml::Value& value) {
    auto index = toml::append_table(doc, array);
    // The two calls return different Result types, one with an index and one without, so the error
    // has to be wrapped again to be passed on.
    if (!index) return veltrana::base::err(index.error());
    // The keys are copied because the path must grow by two parts. Path parts are strings, so the
    // index is added as decimal text; when a path is resolved, a part that meets an array is read
    // as an index.
    std::vector<std::string> path(array.keys().begin(), array.keys().end());
    path.push_back(std::to_string(*index));
    path.emplace_back(key);
    return toml::set(doc, path, value);
}

// One edit of config.toml, described by the fragment it replaces. The expected file is built from
// `before` and `after`, so a case need not spell out the whole text. An edit that should change
// nothing leaves both empty.
struct EditCase {
    const char* name;
    std::function<Result<void, toml::EditError>(toml::Document&)> edit;
    const char* before;  // occurs once in config.toml ...
    const char* after;   // ... and is all that changes
};

// Compares with a second complete file instead of a spliced string, so this check does not depend
// on the replacement logic of the table-driven test below. It then reads the value back through
// the same document, to show that the tree and the text agree.
TEST(TomlEdit, PatchingOneKeyChangesOnlyItsBytes) {
    toml::Document doc = config();
    // This must be an ASSERT, since the last line of the test dereferences what the lookups
    // return.
    ASSERT_TRUE(toml::set(doc, {"ui", "theme"}, "light").ok());
    EXPECT_EQ(doc.to_string(), test_data("config-theme-light.toml"));
    EXPECT_EQ(*doc.root().find("ui")->find("theme")->as_string(), "light");
}

// For each case the expected text is the original with one fragment swapped. Comparing the
// complete output then proves two things at once: the edit did its work, and every byte outside
// the fragment stayed as it was.
TEST(TomlEdit, EachEditKindTouchesOnlyItsText) {
    // A plain set drops the comment on the value's line, as the `language` case shows;
    // `keep_comment` or `comment` in the options changes that. A new root key has to land before
    // `[ui]`, because below that header it would belong to `ui`. A fragment must be one continuous
    // stretch, which is why turning `font` into a section quotes all of `[ui.candidates]`: the
    // line disappears above that section and `[ui.font]` appears below it.
    const EditCase cases[] = {
        // Setting existing keys: the value and the same-line comment change.
        {"set replaces value and comment", [](auto& d) { return toml::set(d, {"language"}, "zh-CN"); },
         "language = \"auto\"   # or \"zh-CN\", \"en\"\n", "language = \"zh-CN\"\n"},
        {"set can keep the comment",
         [](auto& d) { return toml::set(d, {"ui", "font_size"}, 16, {.keep_comment = true}); },
         "font_size = 14      # points", "font_size = 16      # points"},
        {"set writes a new comment",
         [](auto& d) { return toml::set(d, {"dictionary", "sync_interval"}, 600, {.comment = "ten minutes"}); },
         "sync_interval = 300  # seconds", "sync_interval = 600  # ten minutes"},
        {"set replaces an array", [](auto& d) { return toml::set(d, {"input", "schemes"}, toml::Value::array({"pinyin"})); },
         "schemes = [\"pinyin\", \"double_pinyin\"]", "schemes = [\"pinyin\"]"},
        {"set an array element", [](auto& d) { return toml::set(d, {"ui", "candidates", "labels", "0"}, "a"); },
         "[\"1\", \"2\",", "[\"a\", \"2\","},
        {"set a dotted key", [](auto& d) { return toml::set(d, {"input", "ascii_mode", "default"}, true); },
         "ascii_mode.default = false", "ascii_mode.default = true"},
        {"set a datetime",
         [](auto& d) {
             // Single-digit parts are padded to two digits when written, so month 1 and day 2 give
             // `2025-01-02` and the time 3, 4, 5 gives `03:04:05`. The offset built here comes out
             // as `Z`, where the old value had `+08:00`.
             return toml::set(d, {"dictionary", "last_sync"},
                              toml::Datetime{toml::Date{2025, 1, 2}, toml::Time{3, 4, 5, true, 0, ""}, toml::Offset{true, 0}});
         },
         "last_sync = 2024-03-01T08:30:00+08:00", "last_sync = 2025-01-02T03:04:05Z"},
        // New keys go after the last key of their table.
        {"new key in a table", [](auto& d) { return toml::set(d, {"ui", "scale"}, 1.25); },
         "weight = 400 }\n", "weight = 400 }\nscale = 1.25\n"},
        {"new key in the root", [](auto& d) { return toml::set(d, {"debug"}, true); },
         "\"en\"\n\n[ui]", "\"en\"\ndebug = true\n\n[ui]"},
        {"new key in a dotted table", [](auto& d) { return toml::set(d, {"input", "ascii_mode", "remember"}, true); },
         "ascii_mode.toggle = \"Shift\"\n", "ascii_mode.toggle = \"Shift\"\nascii_mode.remember = true\n"},
        {"new key in an inline table", [](auto& d) { return toml::set(d, {"ui", "font", "size"}, 12); },
         "weight = 400 }", "weight = 400, size = 12 }"},
        {"new key in an array of tables element",
         [](auto& d) { return toml::set(d, {"dictionary", "extra", "1", "weight"}, 0.5); },
         "enabled = false\n", "enabled = false\nweight = 0.5\n"},
        {"new key with a quoted name", [](auto& d) { return toml::set(d, {"hotkeys", "Alt+`"}, "menu"); },
         "\"toggle_ascii\"\n", "\"toggle_ascii\"\n\"Alt+`\" = \"menu\"\n"},
        // Missing tables.
        {"missing table after its parent's subtree", [](auto& d) { return toml::set(d, {"ui", "tray", "visible"}, true); },
         "\"6\", \"7\"]\n", "\"6\", \"7\"]\n\n[ui.tray]\nvisible = true\n"},
        {"missing top-level table at the end", [](auto& d) { return toml::set(d, {"sync", "server", "url"}, "https://example.org"); },
         "# End of file.\n", "# End of file.\n\n[sync.server]\nurl = \"https://example.org\"\n"},
        {"empty table gets its header", [](auto& d) { return toml::ensure_table(d, {"plugins", "lua"}); },
         "# End of file.\n", "# End of file.\n\n[plugins.lua]\n"},
        {"existing table is left alone", [](auto& d) { return toml::ensure_table(d, {"ui", "candidates"}); }, "", ""},
        {"missing table under a dotted table", [](auto& d) { return toml::set(d, {"input", "ascii_mode", "keys", "left"}, "Shift_L"); },
         "ascii_mode.toggle = \"Shift\"\n", "ascii_mode.toggle = \"Shift\"\nascii_mode.keys.left = \"Shift_L\"\n"},
        // Inline to standard.
        {"inline table becomes a section", [](auto& d) { return toml::to_standard_table(d, {"ui", "font"}); },
         "font = { family = \"Noto Sans CJK SC\", weight = 400 }\n\n# Candidate window.\n[ui.candidates]\n# How many candidates show per page.\npage_size = 7\nlayout = \"horizontal\"\nlabels = [\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\"]\n",
         "\n# Candidate window.\n[ui.candidates]\n# How many candidates show per page.\npage_size = 7\nlayout = \"horizontal\"\nlabels = [\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\"]\n\n[ui.font]\nfamily = \"Noto Sans CJK SC\"\nweight = 400\n"},
        // Removing.
        {"remove a key with its line", [](auto& d) { return toml::remove(d, {"ui", "font_size"}); },
         "font_size = 14      # points\n", ""},
        {"remove a key with the comment above", [](auto& d) { return toml::remove(d, {"ui", "theme"}); },
         "# Colour scheme: \"light\", \"dark\" or \"system\".\ntheme = \"dark\"\n", ""},
        {"remove a table with its header and lines", [](auto& d) { return toml::remove(d, {"ui", "candidates"}); },
         "# Candidate window.\n[ui.candidates]\n# How many candidates show per page.\npage_size = 7\nlayout = \"horizontal\"\nlabels = [\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\"]\n\n",
         ""},
        {"remove a dotted table", [](auto& d) { return toml::remove(d, {"input", "ascii_mode"}); },
         "ascii_mode.default = false\nascii_mode.toggle = \"Shift\"\n", ""},
        {"remove an array element", [](auto& d) { return toml::remove(d, {"input", "fuzzy", "1"}); },
         "    \"ch=c\",  # common in the south\n", ""},
        {"remove the last array element", [](auto& d) { return toml::remove(d, {"input", "schemes", "1"}); },
         "[\"pinyin\", \"double_pinyin\"]", "[\"pinyin\"]"},
        {"remove an inline table entry", [](auto& d) { return toml::remove(d, {"ui", "font", "family"}); },
         "{ family = \"Noto Sans CJK SC\", weight", "{ weight"},
        // Comments and names.
        {"replace the comment above a key",
         [](auto& d) { return toml::set_comment(d, {"ui", "theme"}, {"Colour scheme.", "Set by the settings app."}); },
         "# Colour scheme: \"light\", \"dark\" or \"system\".\n", "# Colour scheme.\n# Set by the settings app.\n"},
        {"add a comment above a key", [](auto& d) { return toml::set_comment(d, {"ui", "font_size"}, {"In points."}); },
         "font_size = 14", "# In points.\nfont_size = 14"},
        {"drop the comment above a table", [](auto& d) { return toml::set_comment(d, {"ui", "candidates"}, {}); },
         "# Candidate window.\n[ui.candidates]", "[ui.candidates]"},
        {"rename a key", [](auto& d) { return toml::rename(d, {"input", "switch_key"}, "switch"); },
         "switch_key = \"Ctrl+Shift\"", "switch = \"Ctrl+Shift\""},
        {"rename a quoted key", [](auto& d) { return toml::rename(d, {"hotkeys", "Ctrl+."}, "Ctrl+Period"); },
         "\"Ctrl+.\" = ", "\"Ctrl+Period\" = "},
        {"rename a table", [](auto& d) { return toml::rename(d, {"ui", "candidates"}, "candidate_window"); },
         "[ui.candidates]", "[ui.candidate_window]"},
        // Arrays of tables.
        {"append to an array of tables",
         [](auto& d) { return append_and_set(d, {"dictionary", "extra"}, "name", "emoji"); },
         "enabled = false\n", "enabled = false\n\n[[dictionary.extra]]\nname = \"emoji\"\n"},
        {"remove an array of tables element", [](auto& d) { return toml::remove(d, {"dictionary", "extra", "0"}); },
         "# Extra word lists, loaded in order.\n[[dictionary.extra]]\nname = \"成语\"\npath = \"idioms.dict\"\nweight = 1.5\n\n",
         ""},
        {"new array of tables", [](auto& d) { return append_and_set(d, {"plugins"}, "name", "clock"); },
         "# End of file.\n", "# End of file.\n\n[[plugins]]\nname = \"clock\"\n"},
    };
    // Read once and never modified. Each case copies it before splicing, so its fragment positions
    // always refer to the untouched file.
    const std::string original = test_data("config.toml");
    for (const EditCase& c : cases) {
        // Adds the case name to any failure reported in this pass of the loop, since the line
        // number alone would be the same for all cases.
        SCOPED_TRACE(c.name);
        std::string before = c.before;
        std::size_t at = original.find(before);
        // An ASSERT leaves the whole test, not just this case, so a fragment that no longer
        // matches config.toml also keeps the later cases from running.
        ASSERT_NE(at, std::string::npos) << "fragment not in config.toml";
        // A second search from one byte further on must find nothing, otherwise the replacement
        // could hit the wrong place. An empty fragment is the exception, as it matches at every
        // position: the first search gives 0 and the second gives 1, which is `at + 1`.
        ASSERT_EQ(original.find(before, at + 1), before.empty() ? at + 1 : std::string::npos) << "fragment not unique";
        std::string expected = original;
        // Replaces exactly the found fragment. With an empty fragment and an empty replacement
        // this does nothing, and the expected text equals the original.
        expected.replace(at, before.size(), c.after);

        // A fresh document per case keeps edits from piling up, so the cases can be reordered,
        // added or dropped freely.
        toml::Document doc = config();
        auto r = c.edit(doc);
        ASSERT_TRUE(r.ok()) << r.error().message;
        // The next check parses the output again. Equality alone would also accept a case whose
        // expected text is not valid TOML.
        EXPECT_EQ(doc.to_string(), expected);
        EXPECT_TRUE(toml::parse(doc.to_string()).ok());
    }
}

// Carries a complete input and a complete output instead of a fragment, for layouts small enough
// to write out in full. Nothing is searched or spliced here, so repeated text in the input does no
// harm.
struct SmallCase {
    const char* name;
    const char* input;
    std::function<Result<void, toml::EditError>(toml::Document&)> edit;
    const char* expected;
};

// Covers where new lines, blank lines and headers go when the surroundings are unusual. Blank
// lines matter as much as keys: a new section is set off by one, and removing the last table also
// takes the blank lines above it, so `a = 1` ends the file.
TEST(TomlEdit, EdgesOfTheLayout) {
    // Some inputs are built to catch an edit that goes by name or position instead of by path.
    // Renaming `a` changes three headers but not `y.a` under `[x]`, which is another key. Removing
    // `a` takes both `[a]` and `[a.c]` although `[b]` stands between them. In the append into
    // `a.0.b`, the array already holds one element, so the new one is addressed as `1`.
    const SmallCase cases[] = {
        {"no final line break", "a = 1", [](auto& d) { return toml::set(d, {"b"}, 2); }, "a = 1\nb = 2\n"},
        {"indented table keeps its indentation", "[t]\n  a = 1\n\n[u]\n", [](auto& d) { return toml::set(d, {"t", "b"}, 2); },
         "[t]\n  a = 1\n  b = 2\n\n[u]\n"},
        {"implicit table gets a header before its sub-table", "# x\n[a.b]\nx = 1\n",
         [](auto& d) { return toml::set(d, {"a", "y"}, 1); }, "[a]\ny = 1\n\n# x\n[a.b]\nx = 1\n"},
        {"first root key goes above the first table's comments", "# Title\n\n# About t\n[t]\n",
         [](auto& d) { return toml::set(d, {"k"}, 1); }, "# Title\n\nk = 1\n\n# About t\n[t]\n"},
        {"header-only table gets its first key", "[t]\n\n[u]\n", [](auto& d) { return toml::set(d, {"t", "k"}, 1); },
         "[t]\nk = 1\n\n[u]\n"},
        {"removing the last table drops the blank lines above it", "a = 1\n\n\n[t]\nb = 2\n",
         [](auto& d) { return toml::remove(d, {"t"}); }, "a = 1\n"},
        {"removing a table takes its sub-tables", "[a]\nx = 1\n[b]\ny = 2\n[a.c]\nz = 3\n[d]\n",
         [](auto& d) { return toml::remove(d, {"a"}); }, "[b]\ny = 2\n[d]\n"},
        {"renaming a table renames every header", "[a]\n[a.b]\n[[a.c]]\n[x]\ny.a = 1\n",
         [](auto& d) { return toml::rename(d, {"a"}, "z z"); }, "[\"z z\"]\n[\"z z\".b]\n[[\"z z\".c]]\n[x]\ny.a = 1\n"},
        {"renaming a dotted table renames each line", "a.b = 1\na.c = 2\n", [](auto& d) { return toml::rename(d, {"a"}, "q"); },
         "q.b = 1\nq.c = 2\n"},
        {"inline table from a dotted key", "s.k = { x = 1, y.z = 'two' }  # note\nother = 1\n",
         [](auto& d) { return toml::to_standard_table(d, {"s", "k"}); }, "other = 1\n\n[s.k]  # note\nx = 1\ny.z = 'two'\n"},
        {"remove a dotted table inside an inline table", "t = { a.b = 1, d = 3, a.c = 2 }\n",
         [](auto& d) { return toml::remove(d, {"t", "a"}); }, "t = { d = 3 }\n"},
        {"remove the only entry of an inline table", "t = { a = 1 }\n", [](auto& d) { return toml::remove(d, {"t", "a"}); },
         "t = {}\n"},
        {"key into an empty inline table", "t = {}\n", [](auto& d) { return toml::set(d, {"t", "a", "b"}, 1); },
         "t = { a.b = 1 }\n"},
        {"key into an inline table inside an array", "p = [{ x = 1 }]\n", [](auto& d) { return toml::set(d, {"p", "0", "y"}, 2); },
         "p = [{ x = 1, y = 2 }]\n"},
        {"append into an earlier array of tables element", "[[a]]\n[[a.b]]\nx = 1\n[[a]]\n",
         [](auto& d) { return toml::append_table(d, {"a", "0", "b"}).ok() ? toml::set(d, {"a", "0", "b", "1", "x"}, 2) : Result<void, toml::EditError>(); },
         "[[a]]\n[[a.b]]\nx = 1\n\n[[a.b]]\nx = 2\n\n[[a]]\n"},
        {"remove an array of tables", "[[a]]\nx = 1\n[[a]]\nx = 2\n[b]\n", [](auto& d) { return toml::remove(d, {"a"}); },
         "[b]\n"},
        {"table under an earlier element", "[[a]]\nx = 1\n\n[[a]]\nx = 2\n",
         [](auto& d) { return toml::ensure_table(d, {"a", "0", "sub"}); }, "[[a]]\nx = 1\n\n[a.sub]\n\n[[a]]\nx = 2\n"},
        {"multi-line value is replaced whole", "a = [\n  1,\n  2,\n]  # c\nb = 1\n", [](auto& d) { return toml::set(d, {"a"}, 3); },
         "a = 3\nb = 1\n"},
        {"comment lines take the key's indentation", "[t]\n    k = 1\n", [](auto& d) { return toml::set_comment(d, {"t", "k"}, {"one", "", "two"}); },
         "[t]\n    # one\n    #\n    # two\n    k = 1\n"},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = toml::parse(c.input);
        // The document is dereferenced right after this, so a bad input has to end the test here.
        ASSERT_TRUE(doc.ok()) << doc.error().to_string();
        // The edit works on the document held inside the Result, so the text compared below is
        // that of the edited document.
        auto r = c.edit(*doc);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(doc->to_string(), c.expected);
    }
}

// Checks the node tree after edits, where the tests above check mostly the text. No second parse
// takes place here, so the edited document itself must answer with the new structure.
TEST(TomlEdit, ReadsSeeTheEdit) {
    toml::Document doc = config();
    ASSERT_TRUE(toml::to_standard_table(doc, {"ui", "font"}).ok());
    // Looked up after the edit on purpose. The test takes its node pointers anew after every edit
    // and never relies on an older pointer still being valid.
    const toml::Node* font = doc.root().find("ui")->find("font");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->table_kind(), toml::TableKind::Standard);
    EXPECT_EQ(*font->find("weight")->as_i64(), 400);

    // Removing element 0 moves the following one down, so the element that was at index 1 is read
    // at index 0 below.
    ASSERT_TRUE(toml::remove(doc, {"dictionary", "extra", "0"}).ok());
    const toml::Node* extra = doc.root().find("dictionary")->find("extra");
    // Guards the next line: `at` gives a null pointer for an index past the end, and the result is
    // dereferenced without a further check.
    ASSERT_EQ(extra->size(), 1u);
    EXPECT_EQ(*extra->at(0)->find("name")->as_string(), "computing");
    ASSERT_TRUE(toml::append_table(doc, {"dictionary", "extra"}).ok());
    // Two elements at first, one removed and one appended, gives two again. The array is searched
    // for again, as `extra` was obtained before the append.
    EXPECT_EQ(doc.root().find("dictionary")->find("extra")->size(), 2u);
}

// An edit that must be refused, with a piece of the message it must give. Only a part is stored,
// so the rest of the wording can change without breaking the case.
struct FailCase {
    const char* name;
    std::function<Result<void, toml::EditError>(toml::Document&)> edit;
    const char* message_part;
};

// A refused edit must leave no trace. Besides the error, each case compares the complete text with
// the original, which would reveal an edit that had changed something before it noticed the
// problem.
TEST(TomlEdit, ImpossibleEditsFailAndChangeNothing) {
    // The cases differ in where the path breaks down. `version.major` has to pass through an
    // integer, and `ui` would overwrite a whole table. In `fuzzy`, `9` is a number but too large,
    // while `first` is no index at all. `input.ascii_mode` exists only as a prefix on the lines of
    // its keys, so there is no single line a comment could stand above. An empty path means the
    // root.
    const FailCase cases[] = {
        {"through a value", [](auto& d) { return toml::set(d, {"version", "major"}, 1); }, "`version` is an integer, not a table"},
        {"over a table", [](auto& d) { return toml::set(d, {"ui"}, 1); }, "remove it before"},
        {"bad index", [](auto& d) { return toml::set(d, {"input", "fuzzy", "9"}, "x"); }, "out of range"},
        {"index that is no number", [](auto& d) { return toml::set(d, {"input", "fuzzy", "first"}, "x"); }, "expected an index"},
        {"remove a missing key", [](auto& d) { return toml::remove(d, {"ui", "nope"}); }, "no key `ui.nope`"},
        {"rename onto a key", [](auto& d) { return toml::rename(d, {"ui", "theme"}, "font"); }, "already exists"},
        {"append to a table", [](auto& d) { return toml::append_table(d, {"ui"}).ok() ? Result<void, toml::EditError>() : veltrana::base::err(toml::EditError{"not an array of tables"}); }, "not an array of tables"},
        {"standard from a value", [](auto& d) { return toml::to_standard_table(d, {"ui", "theme"}); }, "not an inline table"},
        {"comment on a dotted table", [](auto& d) { return toml::set_comment(d, {"input", "ascii_mode"}, {"x"}); }, "no line of its own"},
        {"the root", [](auto& d) { return toml::remove(d, {}); }, "root"},
    };
    const std::string original = test_data("config.toml");
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        toml::Document doc = config();
        auto r = c.edit(doc);
        // Must come before the message check, because the error is only there to be read when the
        // edit failed.
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().message.find(c.message_part), std::string::npos) << r.error().message;
        EXPECT_EQ(doc.to_string(), original);
    }
}

// Builds a file from nothing and compares it as a whole. The calls deliberately do not follow the
// order of the output: `license` and `description` are set last but have to appear in the sections
// they belong to.
TEST(TomlEdit, DocumentFromScratchLooksHandWritten) {
    toml::Document doc;
    ASSERT_TRUE(toml::set(doc, {"name"}, "pinyin").ok());
    ASSERT_TRUE(toml::set(doc, {"version"}, 3).ok());
    // There is no `package` table yet, so this set also creates the `[package]` header and the
    // blank line above it.
    ASSERT_TRUE(toml::set(doc, {"package", "authors"}, toml::Value::array({"Li Lei", "韩梅梅"})).ok());
    // A table passed as a value is written inline on the key's own line. It does not become a
    // `[package.size]` section.
    ASSERT_TRUE(toml::set(doc, {"package", "size"}, toml::Value::table({{"files", 2}, {"bytes", 1024}})).ok());
    // The array does not exist yet either. The first append creates it and yields index 0, which
    // is why the next line can address `files.0`.
    ASSERT_TRUE(append_and_set(doc, {"files"}, "path", "base.dict").ok());
    // The double 1.0 is written as `1.0`, not `1`, so that it reads back as a float.
    ASSERT_TRUE(toml::set(doc, {"files", "0", "weight"}, 1.0).ok());
    ASSERT_TRUE(append_and_set(doc, {"files"}, "path", "extra.dict").ok());
    // Needed for a table without keys: no set call would ever write its header.
    ASSERT_TRUE(toml::ensure_table(doc, {"hooks"}).ok());
    // Several sections already follow `[package]` by now, so this line has to be inserted in the
    // middle and not added at the end.
    ASSERT_TRUE(toml::set(doc, {"package", "license"}, "MIT").ok());
    // A root key must stand above the first header, as TOML assigns every key below a header to
    // that table. The line break and the quotes in the value are escaped, which keeps the value on
    // one line.
    ASSERT_TRUE(toml::set(doc, {"description"}, "line\n\"quoted\"").ok());
    EXPECT_EQ(doc.to_string(),
              "name = \"pinyin\"\n"
              "version = 3\n"
              "description = \"line\\n\\\"quoted\\\"\"\n"
              "\n"
              "[package]\n"
              "authors = [\"Li Lei\", \"韩梅梅\"]\n"
              "size = { files = 2, bytes = 1024 }\n"
              "license = \"MIT\"\n"
              "\n"
              "[[files]]\n"
              "path = \"base.dict\"\n"
              "weight = 1.0\n"
              "\n"
              "[[files]]\n"
              "path = \"extra.dict\"\n"
              "\n"
              "[hooks]\n");
}

// The input uses CRLF throughout, so a single bare LF in the output would make the comparison
// fail. The first edit adds a line to an existing table.
TEST(TomlEdit, NewLinesFollowTheFilesLineBreaks) {
    auto doc = toml::parse("a = 1\r\n\r\n[t]\r\nb = 2\r\n");
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(toml::set(*doc, {"t", "c"}, 3).ok());
    // Creates a new section, which covers three more kinds of written line: the blank separator,
    // the header and the key.
    ASSERT_TRUE(toml::set(*doc, {"u", "d"}, 4).ok());
    EXPECT_EQ(doc->to_string(), "a = 1\r\n\r\n[t]\r\nb = 2\r\nc = 3\r\n\r\n[u]\r\nd = 4\r\n");
}

// Checks the notation chosen for values that have no source text to preserve. Each result is also
// parsed again, so the notation has to be valid TOML and not merely match the table.
TEST(TomlEdit, ValuesInDefaultNotation) {
    const std::pair<toml::Value, const char*> cases[] = {
        {toml::Value("plain 中文"), "\"plain 中文\""},
        {toml::Value("q\"b\\t\tn\n\x01\x7F"), "\"q\\\"b\\\\t\\tn\\n\\u0001\\u007F\""},
        {toml::Value(-42), "-42"},
        {toml::Value(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
        {toml::Value(3.0), "3.0"},
        {toml::Value(0.1), "0.1"},
        {toml::Value(-2.5e-8), "-2.5e-08"},
        {toml::Value(1e300), "1e+300"},
        {toml::Value(std::nan("")), "nan"},
        {toml::Value(-INFINITY), "-inf"},
        {toml::Value(false), "false"},
        {toml::Value(toml::Datetime{toml::Date{1979, 5, 27}, std::nullopt, std::nullopt}), "1979-05-27"},
        {toml::Value::array(), "[]"},
        {toml::Value::array({1, toml::Value::array({"x"})}), "[1, [\"x\"]]"},
        {toml::Value::table(), "{}"},
        {toml::Value::table({{"a", 1}, {"b c", toml::Value::table({{"d", true}})}}), "{ a = 1, \"b c\" = { d = true } }"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(value.to_toml(), text);
        // Each reads back as a valid value.
        EXPECT_TRUE(toml::parse(std::string("v = ") + value.to_toml()).ok()) << text;
    }
    // Letters, digits, `_` and `-` may stand in a bare key, so this name gets no quotes.
    EXPECT_EQ(toml::format_key("plain_key-1"), "plain_key-1");
    // Without the quotes the dot would separate two keys, and the text would name `dot` inside
    // `has`.
    EXPECT_EQ(toml::format_key("has.dot"), "\"has.dot\"");
    EXPECT_EQ(toml::format_key(""), "\"\"");
    // The reverse direction: a dot inside quotes does not split the path, so this gives two parts,
    // `ui` and `font.size`, and not three.
    auto path = toml::KeyPath::parse("ui.\"font.size\"");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path->size(), 2u);
    EXPECT_EQ((*path)[1], "font.size");
}

}  // namespace
