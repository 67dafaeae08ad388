#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "clipboard_app/picture.hpp"
#include "clipboard_app/system/paste.hpp"
#include "clipboard_app/system/reader.hpp"

namespace veltrana::clipboard_app::system {
namespace {

using clipboard::ClipKind;

// A clipboard content of fixed targets.
class FakeContent final : public ClipboardContent {
public:
    std::map<std::string, std::string> offered;
    std::string source;
    std::vector<std::string> fetched;

    std::vector<std::string> targets() override {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : offered) names.push_back(name);
        return names;
    }
    Fetched fetch(std::string_view target, std::size_t limit) override {
        fetched.emplace_back(target);
        auto it = offered.find(std::string(target));
        if (it == offered.end()) return Fetched::absent();
        if (it->second.size() > limit) return Fetched::too_large();
        return Fetched::data(it->second);
    }
    std::string source_program() override { return source; }
};

std::string png_file() {
    auto made = picture::encode(2, 2, std::string(16, '\x7f'));
    return made ? made->png : std::string();
}

TEST(Reader, TextHtmlAndKinds) {
    FakeContent content;
    content.offered = {{"UTF8_STRING", "hello"}, {"text/html", "<b>hello</b>"}};
    content.source = "/usr/bin/gedit";
    OwnWrites own;
    auto capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->text, "hello");
    EXPECT_EQ(capture->source, "/usr/bin/gedit");
    EXPECT_EQ(capture->kind, ClipKind::Rich);
    ASSERT_EQ(capture->formats.size(), 1u);
    EXPECT_EQ(capture->formats[0].name, "html");

    content.offered = {{"text/plain;charset=utf-8", "int a = 1;\nint b = 2;\nreturn a + b;\n"}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->kind, ClipKind::Code);
}

TEST(Reader, WhatIsNotRecorded) {
    clipboard::ClipboardSettings paused;
    paused.paused = true;
    clipboard::ClipboardSettings normal;
    struct Case {
        std::string name;
        std::map<std::string, std::string> offered;
        std::string source;
        const clipboard::ClipboardSettings* settings;
    };
    const std::vector<Case> cases = {
        {"password manager hint", {{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}}, "", &normal},
        {"exclusion marker", {{"UTF8_STRING", "x"}, {"ExcludeClipboardContentFromMonitorProcessing", ""}}, "", &normal},
        {"viewer ignore", {{"UTF8_STRING", "x"}, {"Clipboard Viewer Ignore", ""}}, "", &normal},
        {"paused", {{"UTF8_STRING", "x"}}, "", &paused},
        {"excluded program", {{"UTF8_STRING", "x"}}, "/usr/bin/keepassxc", &normal},
        {"blank text only", {{"UTF8_STRING", " \n\t\u3000"}}, "", &normal},
        {"text too large", {{"UTF8_STRING", std::string(4'000'001, 'a')}, {"image/png", png_file()}}, "", &normal},
        {"broken text", {{"UTF8_STRING", "\xff\xfe"}}, "", &normal},
        {"not an image", {{"image/png", "GIF89a"}}, "", &normal},
        {"nothing offered", {}, "", &normal},
    };
    for (const Case& c : cases) {
        FakeContent content;
        content.offered = c.offered;
        content.source = c.source;
        OwnWrites own;
        EXPECT_FALSE(read_capture(content, c.settings, own)) << c.name;
    }
}

TEST(Reader, LimitsAndFallBackToThePicture) {
    OwnWrites own;
    FakeContent content;
    content.offered = {{"UTF8_STRING", std::string(4'000'000, 'a')}};
    auto capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->text.size(), 4'000'000u);

    // Blank text beside a picture records the picture.
    content.offered = {{"UTF8_STRING", "  "}, {"image/png", png_file()}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->kind, ClipKind::Image);
    ASSERT_EQ(capture->formats.size(), 2u);
    EXPECT_EQ(capture->formats[0].name, "png");
    EXPECT_EQ(capture->formats[0].data, png_file());
    EXPECT_EQ(capture->formats[1].name, "thumbnail");

    // HTML beyond its limit is dropped; the text stays.
    content.offered = {{"UTF8_STRING", "plain words"}, {"text/html", std::string(9'000'000, 'h')}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->formats.empty());
    EXPECT_EQ(capture->kind, ClipKind::Text);
}

TEST(OwnWrites, OverlappingWritersKeepTheMarkUntilTheLastEnds) {
    OwnWrites own;
    FakeContent content;
    content.offered = {{"UTF8_STRING", "mine"}};
    {
        OwnWrites::Hold first(own);
        {
            OwnWrites::Hold second(own);
            EXPECT_FALSE(read_capture(content, nullptr, own));
        }
        // The second writer finished first; the first still writes.
        EXPECT_TRUE(own.active());
        EXPECT_FALSE(read_capture(content, nullptr, own));
        // Nothing was even looked at while marked.
        EXPECT_TRUE(content.fetched.empty());
    }
    EXPECT_FALSE(own.active());
    EXPECT_TRUE(read_capture(content, nullptr, own));
}

// Paste seams that record what happened.
struct PasteRig : ClipboardWriter, WindowFocus, KeyInjector {
    bool write_ok = true;
    int focus_fails = 0;
    bool terminal = false;
    int keys_accepted = -1;  // -1: all
    std::vector<std::string> steps;
    OwnWrites own;
    std::chrono::milliseconds slept{0};

    bool write(const ItemContent& item) override {
        steps.push_back(std::string("write ") + item.text + (own.active() ? " marked" : " unmarked"));
        return write_ok;
    }
    bool focus(WindowId window) override {
        steps.push_back("focus " + std::to_string(window));
        if (focus_fails > 0) {
            --focus_fails;
            return false;
        }
        return true;
    }
    bool is_terminal(WindowId) override { return terminal; }
    int send_paste(bool shift) override {
        steps.push_back(shift ? "keys ctrl+shift+v" : "keys ctrl+v");
        return keys_accepted < 0 ? KeyInjector::events(shift) : keys_accepted;
    }
    PasteSeams seams() {
        return PasteSeams{*this, *this, *this, own, [this](std::chrono::milliseconds d) { slept += d; }};
    }
};

TEST(Paste, AbortedWhenTheWriteFails) {
    PasteRig rig;
    rig.write_ok = false;
    auto seams = rig.seams();
    EXPECT_EQ(paste({"old", {}, ClipKind::Text}, 7, seams), PasteOutcome::WriteFailed);
    EXPECT_EQ(rig.steps, (std::vector<std::string>{"write old marked"}));
    EXPECT_FALSE(rig.own.active());
}

TEST(Paste, WriteFocusKeysInOrder) {
    PasteRig rig;
    rig.focus_fails = 2;
    auto seams = rig.seams();
    EXPECT_EQ(paste({"hi", {}, ClipKind::Text}, 7, seams), PasteOutcome::Pasted);
    EXPECT_EQ(rig.steps,
              (std::vector<std::string>{"write hi marked", "focus 7", "focus 7", "focus 7", "keys ctrl+v"}));
    // 100 linger + 80 + two 20 ms retries + 40.
    EXPECT_EQ(rig.slept, std::chrono::milliseconds(260));

    PasteRig terminal;
    terminal.terminal = true;
    auto seams2 = terminal.seams();
    EXPECT_EQ(paste({"ls", {}, ClipKind::Text}, 3, seams2), PasteOutcome::Pasted);
    EXPECT_EQ(terminal.steps.back(), "keys ctrl+shift+v");
}

TEST(Paste, NoKeysWithoutFocusAndBlockedKeysReported) {
    PasteRig rig;
    rig.focus_fails = 1000;
    auto seams = rig.seams();
    EXPECT_EQ(paste({"hi", {}, ClipKind::Text}, 7, seams), PasteOutcome::FocusFailed);
    EXPECT_EQ(std::count(rig.steps.begin(), rig.steps.end(), "focus 7"), 25);
    EXPECT_EQ(std::count(rig.steps.begin(), rig.steps.end(), "keys ctrl+v"), 0);

    PasteRig none;
    auto seams2 = none.seams();
    EXPECT_EQ(paste({"hi", {}, ClipKind::Text}, 0, seams2), PasteOutcome::FocusFailed);

    PasteRig blocked;
    blocked.keys_accepted = 2;
    auto seams3 = blocked.seams();
    EXPECT_EQ(paste({"hi", {}, ClipKind::Text}, 7, seams3), PasteOutcome::KeysBlocked);

    PasteRig copy;
    auto seams4 = copy.seams();
    EXPECT_TRUE(copy_and_refocus({"c", {}, ClipKind::Text}, 5, seams4));
    EXPECT_EQ(copy.steps, (std::vector<std::string>{"write c marked", "focus 5"}));
}

}  // namespace
}  // namespace veltrana::clipboard_app::system
