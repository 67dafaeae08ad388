/*
 * Checks typing by shape code, where letters name a character directly and a full code can commit
 * without a further key. The tests attach a small code table to a Rig, type letters, and ask the
 * engine whether the input is pure code, whether the next letter should commit first, and whether
 * the code commits by itself. In the table "aaaa" has one entry and "aaab" two, which separates
 * unique codes from ambiguous ones.
 */
#include "fakes.hpp"

#include <gtest/gtest.h>

namespace veltrana::core::engine {
namespace {

using test::Rig;

// The scheme holds the table by shared pointer; a failed parse is reported and leaves an empty
// table.
std::shared_ptr<const CodeTable> table(std::string_view text) {
    auto parsed = CodeTable::parse_text(text);
    EXPECT_TRUE(parsed.ok());
    return std::make_shared<const CodeTable>(parsed.ok() ? std::move(*parsed) : CodeTable{});
}

// Also turns phonetic input off, since input counts as pure code only without it. The two flags
// switch committing a unique code and committing before an overflowing letter.
void use_scheme(Rig& rig, bool auto_commit = true, bool top = true) {
    rig.engine.code_scheme =
        CodeScheme{"wubi86", table("工\taaaa\t100\n式\taaab\t90\n戈\taaab\t80\n载\tfa\t50\n"), 4, false, auto_commit, top};
    rig.engine.phonetic_enabled = false;
}

TEST(ShapeCode, PureCodeInputNeedsSchemeLettersAndCursorAtTheEnd) {
    Rig rig;
    rig.type("aa");
    EXPECT_FALSE(rig.engine.is_pure_code_input());  // no scheme
    use_scheme(rig);
    EXPECT_TRUE(rig.engine.is_pure_code_input());
    rig.engine.composition.set_cursor(1);
    EXPECT_FALSE(rig.engine.is_pure_code_input());
    rig.engine.composition.set_cursor(2);
    // An aux code that is present but empty already blocks pure code input; only reset() makes it
    // absent.
    rig.engine.aux_code_input = "";
    EXPECT_FALSE(rig.engine.is_pure_code_input());
    rig.engine.aux_code_input.reset();
    rig.engine.phonetic_enabled = true;
    EXPECT_FALSE(rig.engine.is_pure_code_input());
    rig.engine.phonetic_enabled = false;
    // All other conditions hold again at this point, so the digit alone makes the answer false.
    rig.type("1");
    EXPECT_FALSE(rig.engine.is_pure_code_input());
}

TEST(ShapeCode, FullCodeBeforeALetter) {
    struct Case {
        std::string_view code;
        char32_t next;
        bool top;
        bool commit_first;
    };
    const Case cases[] = {
        {"aaaa", U'b', true, true},
        {"aaaa", U'b', false, false},  // overflow commit off
        {"aaa", U'b', true, false},    // shorter than the full code
        {"aaaa", U'1', true, false},   // not a letter
        {"zzzz", U'b', true, false},   // nothing under the code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Rig rig;
        use_scheme(rig, true, c.top);
        rig.type(c.code);
        // Only asks the question: the next letter has not been typed yet, and the composition
        // still holds just the code.
        EXPECT_EQ(rig.engine.full_code_before_letter(c.next), c.commit_first);
    }
}

TEST(ShapeCode, AutoCommitOnlyAUniqueExactFullCode) {
    {
        Rig rig;
        use_scheme(rig);
        rig.type("aaaa");
        EXPECT_EQ(rig.engine.auto_commit_unique_code(), "工");
        EXPECT_TRUE(rig.engine.composition.empty());
    }
    // "aaab" is a full code with two characters, so the user has to choose; "aaa" is only the
    // start of longer codes. Both must leave the composition as it was.
    for (std::string_view code : {"aaab", "aaa"}) {
        SCOPED_TRACE(code);
        Rig rig;
        use_scheme(rig);
        rig.type(code);
        EXPECT_EQ(rig.engine.auto_commit_unique_code(), std::nullopt);
        EXPECT_EQ(rig.engine.composition.text(), code);
    }
    Rig off;
    use_scheme(off, false);
    off.type("aaaa");
    EXPECT_EQ(off.engine.auto_commit_unique_code(), std::nullopt);
}

}  // namespace
}  // namespace veltrana::core::engine
