#include <gtest/gtest.h>

#include <unistd.h>

#include "host/memory_host.hpp"
#include "enclosing_program.hpp"
#include "screen.hpp"
#include "terminal_keys.hpp"

namespace veltrana::host_app {
namespace {

namespace vk = tsf::host::vk;

TerminalKey key(std::uint32_t virtual_key, bool shift = false, bool ctrl = false, bool alt = false) {
    return {.kind = TerminalKey::Kind::Key, .virtual_key = virtual_key, .shift = shift, .ctrl = ctrl, .alt = alt};
}
const TerminalKey shift_tap{TerminalKey::Kind::ShiftTap};
const TerminalKey quit{TerminalKey::Kind::Quit};
const TerminalKey menu{TerminalKey::Kind::Menu};
TerminalKey paste(std::string text) { return TerminalKey{.kind = TerminalKey::Kind::Paste, .text = std::move(text)}; }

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
        {"f3 is the menu", "\x1bOR\x1b[13~\x1b[1;2R", {menu, menu, menu}},
        {"pasted text comes whole", "a\x1b[200~\xe4\xbd\xa0 b\r\x1b[A\x1b[201~c",
         {key(0x41), paste("\xe4\xbd\xa0 b\r\x1b[A"), key(0x43)}},
        {"an empty paste is nothing", "\x1b[200~\x1b[201~", {}},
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

// A paste waits for its end marker across reads, however slow, and comes
// in bounded pieces cut between characters.
TEST(KeyDecoder, PastesSpanReadsAndComeInBoundedPieces) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b[200~ab").empty());
    EXPECT_FALSE(decoder.pending());
    EXPECT_TRUE(decoder.flush().empty());
    // The end marker itself split between reads.
    EXPECT_TRUE(decoder.feed("c\x1b[20").empty());
    EXPECT_EQ(decoder.feed("1~x"), (std::vector<TerminalKey>{paste("abc"), key(0x58)}));

    const std::string big = "a" + [] {
        std::string s;
        while (s.size() < 3 * max_paste_piece) s += "\xe4\xbd\xa0";  // 你
        return s;
    }();
    std::vector<TerminalKey> got = decoder.feed(std::string(paste_start) + big);
    for (auto& k : decoder.feed(std::string(paste_end))) got.push_back(std::move(k));
    std::string joined;
    for (const auto& k : got) {
        ASSERT_EQ(k.kind, TerminalKey::Kind::Paste);
        EXPECT_LE(k.text.size(), max_paste_piece);
        // Every piece is whole characters.
        EXPECT_NE(static_cast<unsigned char>(k.text.back()) & 0xC0, 0xC0);
        EXPECT_NE(static_cast<unsigned char>(k.text.front()) & 0xC0, 0x80);
        joined += k.text;
    }
    EXPECT_GT(got.size(), 2u);
    EXPECT_EQ(joined, big);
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
    // Emoji are two columns, wherever Unicode put them.
    EXPECT_EQ(text_width(U"\U0001FAF5\U0001F680\u2B50\u231A"), 8);
    EXPECT_EQ(text_width(U"\u263A\u2764"), 2);
}

// The symbol panel's grid: rows of cells at fixed columns, only the
// highlighted row numbered (the digits commit its cells), no number on an
// empty cell, the highlighted cell in reverse video.
TEST(Screen, SymbolPanelGrid) {
    ScreenState state;
    state.text = U"ni";
    state.caret = 2;
    state.symbol_panel = true;
    state.columns = 3;
    state.candidates = {"★", "☆", "", "♥", "♦", ""};
    state.selection = 4;
    state.page = 1;
    state.page_count = 7;
    const std::string out = render(state);
    EXPECT_NE(out.find("Symbol panel 2/7"), std::string::npos) << out;
    // Row one unnumbered, row two numbered; cells five columns apart.
    EXPECT_NE(out.find("\x1b[3G  ★\x1b[8G  ☆\x1b[K"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[3G1.♥\x1b[8G2.\x1b[7m♦\x1b[0m"), std::string::npos) << out;
    EXPECT_EQ(out.find("3."), std::string::npos) << out;
    EXPECT_EQ(out.find("1.★"), std::string::npos) << out;
}

// The program around this test: its runner (ctest, or the shell's parent
// when run by hand), never a shell.
TEST(EnclosingProgram, IsTheNearestAncestorThatIsNoShell) {
    const auto program = enclosing_program(static_cast<int>(::getpid()));
    ASSERT_TRUE(program.has_value());
    EXPECT_FALSE(program->empty());
    EXPECT_FALSE(passes_through(*program)) << *program;
    for (const char* shell : {"sh", "bash", "env", "setsid", "sudo"}) EXPECT_TRUE(passes_through(shell)) << shell;
    for (const char* terminal : {"tmux", "code", "gnome-terminal-server", "xterm"}) {
        EXPECT_FALSE(passes_through(terminal)) << terminal;
    }
    // No ancestor above the system's first process.
    EXPECT_EQ(enclosing_program(1), std::nullopt);
}

}  // namespace
}  // namespace veltrana::host_app
