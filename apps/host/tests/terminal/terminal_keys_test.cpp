#include <gtest/gtest.h>

#include "host/memory_host.hpp"
#include "screen.hpp"
#include "terminal_keys.hpp"

namespace veltrana::host_app {
namespace {

namespace vk = tsf::host::vk;

TerminalKey key(std::uint32_t virtual_key, bool shift = false, bool ctrl = false, bool alt = false) {
    return {TerminalKey::Kind::Key, virtual_key, shift, ctrl, alt};
}
const TerminalKey shift_tap{TerminalKey::Kind::ShiftTap};
const TerminalKey quit{TerminalKey::Kind::Quit};

TEST(KeyDecoder, BytesAndSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<TerminalKey> want;
    };
    const std::vector<Case> cases = {
        {"letters", "nA", {key(0x4E), key(0x41, true)}},
        {"digits and shifted symbols", "1!", {key(0x31), key(0x31, true)}},
        {"punctuation", ",.;'[", {key(0xBC), key(0xBE), key(0xBA), key(0xDE), key(0xDB)}},
        {"space enter backspace", std::string(" \r\x7f\x08", 4), {key(vk::space), key(vk::enter), key(vk::back), key(vk::back)}},
        {"ctrl+space is the shift tap", std::string("\0", 1), {shift_tap}},
        {"ctrl+c and ctrl+d quit", "\x03\x04", {quit, quit}},
        {"ctrl+letter", "\x01", {key(0x41, false, true)}},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {key(vk::up), key(vk::down), key(vk::right), key(vk::left)}},
        {"home end both forms", "\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~", {key(vk::home), key(vk::end), key(vk::home), key(vk::home), key(vk::end)}},
        {"page keys and delete", "\x1b[5~\x1b[6~\x1b[3~", {key(vk::prior), key(vk::next), key(vk::delete_key)}},
        {"f2 is the shift tap", "\x1bOQ\x1b[12~", {shift_tap, shift_tap}},
        {"modified arrow", "\x1b[1;5C", {key(vk::right, false, true)}},
        {"alt+letter", "\x1bx", {key(0x58, false, false, true)}},
        {"unknown sequence is dropped", "\x1b[99~a", {key(0x41)}},
        {"two escapes", "\x1b\x1b[A", {key(vk::escape), key(vk::up)}},
        {"non-ascii bytes have no key", "\xe4\xbd\xa0z", {key(0x5A)}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        auto got = decoder.feed(c.bytes);
        EXPECT_FALSE(decoder.pending()) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheRestOfASequence) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_TRUE(decoder.pending());
    // The rest arrives in a later read.
    EXPECT_EQ(decoder.feed("[D"), std::vector<TerminalKey>{key(vk::left)});

    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_EQ(decoder.flush(), std::vector<TerminalKey>{key(vk::escape)});
    EXPECT_FALSE(decoder.pending());

    // A sequence cut short: Escape, then what followed as typed.
    EXPECT_TRUE(decoder.feed("\x1b[").empty());
    EXPECT_EQ(decoder.flush(), (std::vector<TerminalKey>{key(vk::escape), key(0xDB)}));
}

TEST(Screen, CompositionUnderlinedAndCaretPlaced) {
    ScreenState state;
    state.text = U"我ni hao";
    state.caret = 7;
    state.composing = true;
    state.composition_start = 1;
    state.composition_end = 7;
    state.composition_underlined = true;
    state.mode = "中";
    state.language = "Chinese";
    state.candidates = {"你好", "拟好"};
    state.selection = 0;
    state.page = 0;
    state.page_count = 3;
    const std::string out = render(state);
    EXPECT_NE(out.find("> 我\x1b[4mni hao\x1b[0m"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[7m1.你好\x1b[0m 2.拟好"), std::string::npos) << out;
    EXPECT_NE(out.find("(1/3)"), std::string::npos) << out;
    EXPECT_NE(out.find("[中]  Chinese"), std::string::npos) << out;
    // Row 3 (status, help, edit line); column after "> " + 我 (2) + 6.
    EXPECT_TRUE(out.ends_with("\x1b[3;11H")) << out;
}

TEST(Screen, WidthsOfCharacters) {
    EXPECT_EQ(text_width(U"ab"), 2);
    EXPECT_EQ(text_width(U"中国"), 4);
    EXPECT_EQ(text_width(U"，"), 2);
    EXPECT_EQ(text_width(U"e\u0301"), 1);
}

}  // namespace
}  // namespace veltrana::host_app
