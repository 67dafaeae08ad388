/*
 * Checks how a mode key at the start of the typed text is recognised and cut off. The table runs
 * is_prefix_of and strip_mode_prefix on the same input, so the two must agree: text without a
 * prefix comes back unchanged.
 */
#include "veltrana-core/engine/mode_keys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace veltrana::core::engine::mode_keys;

struct StripCase {
    ModeKey keys;
    bool zhuyin;
    std::string text;
    std::string stripped;
    bool prefix;
};

// A default ModeKey reacts to v and not to "?"; with the flag on, "?" works beside the letter. The
// text "v" alone is a prefix and strips to nothing.
TEST(ModeKeys, PrefixAndStrip) {
    const ModeKey v{};
    const ModeKey v_question{U'v', U'u', true};
    const ModeKey i_question{U'i', U'u', true};
    // Under the Dachen keyboard u types ㄧ and ` types nothing.
    const ModeKey u_question{U'u', U'v', true};
    const ModeKey backtick{U'`', U'u', false};
    const StripCase cases[] = {
        {v, false, "vabc", "abc", true},
        {v, false, "abc", "abc", false},
        {v, false, "", "", false},
        {v, false, "v", "", true},
        {v, false, "?hello", "?hello", false},
        {v_question, false, "?hello", "hello", true},
        {i_question, false, "?hello", "hello", true},
        {i_question, false, "ihello", "hello", true},
        {u_question, true, "uabc", "uabc", false},
        {u_question, true, "?abc", "abc", true},
        {u_question, false, "uabc", "abc", true},
        {backtick, true, "`abc", "abc", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.keys.is_prefix_of(c.text, c.zhuyin), c.prefix) << c.text;
        EXPECT_EQ(strip_mode_prefix(c.keys, c.text, c.zhuyin), c.stripped) << c.text;
    }
}

TEST(ModeKeys, NonAsciiExpressionKeyStripsItsWholeCharacter) {
    ModeKey keys{U'ü', U'u', false};
    // "ü" takes two bytes in UTF-8, so cutting a single byte would leave a broken character before
    // "abc".
    EXPECT_EQ(strip_mode_prefix(keys, "üabc", false), "abc");
    EXPECT_EQ(ModeKey::from_config({}), ModeKey{});
}

}  // namespace
