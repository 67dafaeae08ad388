/*
 * Drives the clipboard reader, the file-list codec, the offers and the paste sequence through
 * in-memory fakes. FakeContent feeds read_capture, which turns the offered targets into a capture
 * or into nothing; encode_uri_list and parse_uri_list make the lists that both the reader and
 * offers_for work on. OwnWrites links writing to reading: while a hold on it lives, read_capture
 * gives nothing. PasteRig plays the writer, the focus and the keys at once and logs them into one
 * list, so their order can be compared.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "clipboard_app/picture.hpp"
#include "clipboard_app/system/file_list.hpp"
#include "clipboard_app/system/offers.hpp"
#include "clipboard_app/system/paste.hpp"
#include "clipboard_app/system/reader.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::clipboard_app::system {
namespace {

using clipboard::ClipKind;

// A clipboard content of fixed targets.
class FakeContent final : public ClipboardContent {
public:
    // Target name to bytes. The map is sorted, so targets() lists the names in byte order, not in
    // the order written: "UTF8_STRING" comes before "text/html". A test assigns a whole new map to
    // change the clipboard between two captures.
    std::map<std::string, std::string> offered;
    std::string source;
    // Names asked for through fetch, in order, with absent and oversized ones included, since the
    // name is noted before the lookup.
    std::vector<std::string> fetched;

    std::vector<std::string> targets() override {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : offered) names.push_back(name);
        return names;
    }
    // The limit is inclusive: bytes of exactly that size come back as data, one more gives
    // too_large. Absent and too large are kept apart because the reader treats them differently.
    Fetched fetch(std::string_view target, std::size_t limit) override {
        fetched.emplace_back(target);
        auto it = offered.find(std::string(target));
        if (it == offered.end()) return Fetched::absent();
        if (it->second.size() > limit) return Fetched::too_large();
        return Fetched::data(it->second);
    }
    std::string source_program() override { return source; }
};

// Encodes 2 x 2 pixels of four bytes, hence the 16 bytes. A failed encoding gives an empty string.
// The bytes must be equal on each call, because a capture is compared with the result of a second
// call.
std::string png_file() {
    auto made = picture::encode(2, 2, std::string(16, '\x7f'));
    return made ? made->png : std::string();
}

TEST(Reader, TextHtmlAndKinds) {
    FakeContent content;
    content.offered = {{"UTF8_STRING", "hello"}, {"text/html", "<b>hello</b>"}};
    content.source = "/usr/bin/gedit";
    OwnWrites own;
    // The settings pointer may be null: the capture is made all the same.
    auto capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->text, "hello");
    EXPECT_EQ(capture->source, "/usr/bin/gedit");
    // The HTML beside the text makes the item Rich. The plain text goes into the capture's text
    // field and not into formats, which is why formats holds one entry.
    EXPECT_EQ(capture->kind, ClipKind::Rich);
    ASSERT_EQ(capture->formats.size(), 1u);
    EXPECT_EQ(capture->formats[0].name, "html");

    // The same text field is filled from a second target name, and the kind now comes from the
    // words themselves: three lines of statements are taken for Code.
    content.offered = {{"text/plain;charset=utf-8", "int a = 1;\nint b = 2;\nreturn a + b;\n"}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->kind, ClipKind::Code);
}

TEST(Reader, WhatIsNotRecorded) {
    clipboard::ClipboardSettings paused;
    paused.paused = true;
    clipboard::ClipboardSettings normal;
    // The settings pointer refers to the two locals above, so they have to be declared before the
    // table and outlive it.
    struct Case {
        std::string name;
        std::map<std::string, std::string> offered;
        std::string source;
        const clipboard::ClipboardSettings* settings;
    };
    // Each row has one reason to be refused. The oversized text is one byte over the 4,000,000
    // accepted in the next test, and the good picture beside it does not rescue the capture.
    // U+3000, the ideographic space, counts as blank; the bytes ff fe are not valid UTF-8; a GIF
    // header under image/png shows that the bytes are checked and not just the target name.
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
        // A new object without a hold, so that a refusal can't come from the own-write mark.
        OwnWrites own;
        EXPECT_FALSE(read_capture(content, c.settings, own)) << c.name;
    }
}

TEST(Reader, LimitsAndFallBackToThePicture) {
    OwnWrites own;
    FakeContent content;
    // Exactly at the limit, which still counts as allowed.
    content.offered = {{"UTF8_STRING", std::string(4'000'000, 'a')}};
    auto capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->text.size(), 4'000'000u);

    // Blank text beside a picture records the picture.
    content.offered = {{"UTF8_STRING", "  "}, {"image/png", png_file()}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->kind, ClipKind::Image);
    // The order is fixed: the picture first, then the thumbnail made from it. The picture's bytes
    // are kept as offered.
    ASSERT_EQ(capture->formats.size(), 2u);
    EXPECT_EQ(capture->formats[0].name, "png");
    EXPECT_EQ(capture->formats[0].data, png_file());
    EXPECT_EQ(capture->formats[1].name, "thumbnail");

    // HTML beyond its limit is dropped; the text stays.
    content.offered = {{"UTF8_STRING", "plain words"}, {"text/html", std::string(9'000'000, 'h')}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    // With the HTML gone the kind falls back from Rich to Text, so the kind follows what was kept
    // and not what was offered.
    EXPECT_TRUE(capture->formats.empty());
    EXPECT_EQ(capture->kind, ClipKind::Text);
}

TEST(FileList, UriListsReadAndWritten) {
    struct Case {
        std::string bytes;
        std::vector<std::string> paths;  // empty: no file list
    };
    const std::vector<Case> cases = {
        {"file:///home/a/x.txt\r\nfile:///home/a/y.txt\r\n", {"/home/a/x.txt", "/home/a/y.txt"}},
        // Comments, a bare LF, localhost, an upper-case scheme, escapes.
        {"# copied\nfile://localhost/tmp/a%20b\nFILE:///tmp/%E4%BD%A0.png", {"/tmp/a b", "/tmp/你.png"}},
        // Other schemes and other computers are skipped, the rest kept.
        {"https://example.org/x\r\nfile://server/share/x\r\nfile:///ok\r\n", {"/ok"}},
        {"https://example.org/x\r\n", {}},
        // Broken escapes, a NUL and a URI without a path are no paths.
        {"file:///a%2\r\nfile:///a%zz\r\nfile:///a%00b\r\nfile://\r\n", {}},
        {"", {}},
    };
    // When no usable path is left, the result is expected to hold no value, which is not the same
    // as an empty list.
    for (const Case& c : cases) {
        auto paths = parse_uri_list(c.bytes);
        if (c.paths.empty()) {
            EXPECT_FALSE(paths) << c.bytes;
        } else {
            ASSERT_TRUE(paths) << c.bytes;
            EXPECT_EQ(*paths, c.paths) << c.bytes;
        }
    }
    // Space, '#' and '%' must be escaped: a bare '#' would start a fragment and "%d" would read as
    // a broken escape. Thus "a b#c%d" becomes "a%20b%23c%25d". The characters of the last path
    // need no escape, and the middle one covers UTF-8 bytes.
    const std::vector<std::string> round = {"/tmp/a b#c%d", "/tmp/你好.txt", "/x/y-z_1.~"};
    const std::string encoded = encode_uri_list(round);
    EXPECT_EQ(encoded.substr(0, encoded.find("\r\n")), "file:///tmp/a%20b%23c%25d");
    EXPECT_EQ(parse_uri_list(encoded), round);
}

TEST(FileList, SizeOfLocalRegularFilesOnly) {
    testing::ScratchDir dir;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before its size is asked for.
    std::ofstream(dir / "a") << "12345";
    std::ofstream(dir / "b") << "123";
    std::filesystem::create_directory(dir / "folder");
    const std::string a = (dir / "a").string(), b = (dir / "b").string();
    // An empty list has the size 0, while a list with one unusable entry has no size at all: the 5
    // bytes of "a" are not reported as a partial sum.
    EXPECT_EQ(file_list_size({}), 0u);
    EXPECT_EQ(file_list_size({a, b}), 8u);
    EXPECT_FALSE(file_list_size({a, (dir / "folder").string()}));
    EXPECT_FALSE(file_list_size({a, (dir / "gone").string()}));
    EXPECT_FALSE(file_list_size({"relative/a"}));
    // Repeated paths count each time, 1000 x 5 = 5000. One path more is over the allowed count and
    // gives no size.
    EXPECT_EQ(file_list_size(std::vector<std::string>(1000, a)), 5000u);
    EXPECT_FALSE(file_list_size(std::vector<std::string>(1001, a)));
}

TEST(Reader, CopiedFiles) {
    testing::ScratchDir dir;
    // The text is itself twelve bytes long, which is where the "12" expected below comes from.
    std::ofstream(dir / "report.txt") << "twelve bytes";
    const std::string path = (dir / "report.txt").string();
    const std::string list = encode_uri_list({path});
    OwnWrites own;

    // A file manager offers the paths as text too: the files win.
    FakeContent content;
    content.offered = {{"text/uri-list", list}, {"UTF8_STRING", path}};
    auto capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->kind, ClipKind::Files);
    // The text field holds the decoded path, while the "files" format keeps the offered URI list
    // byte for byte.
    EXPECT_EQ(capture->text, path);
    ASSERT_EQ(capture->formats.size(), 2u);
    EXPECT_EQ(capture->formats[0].name, "files");
    EXPECT_EQ(capture->formats[0].data, list);
    EXPECT_EQ(capture->formats[1].name, "file_size");
    // The size is stored as decimal text.
    EXPECT_EQ(capture->formats[1].data, "12");

    // A folder has no size.
    content.offered = {{"text/uri-list", encode_uri_list({dir.path().string()})}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    // Just the list itself is left: the missing size drops one format, not the capture.
    EXPECT_EQ(capture->formats.size(), 1u);

    // A picture with its file: a picture item keeping the list.
    content.offered = {{"text/uri-list", list}, {"image/png", png_file()}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->kind, ClipKind::Image);
    // The picture, its thumbnail and then the list. No file_size is added here, unlike in a
    // capture of kind Files.
    ASSERT_EQ(capture->formats.size(), 3u);
    EXPECT_EQ(capture->formats[2].name, "files");

    // A list of web links only is no file list: the text is recorded.
    content.offered = {{"text/uri-list", "https://example.org/\r\n"}, {"UTF8_STRING", "https://example.org/"}};
    capture = read_capture(content, nullptr, own);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->kind, ClipKind::Text);

    // A list over the limit records nothing, even with text beside it.
    content.offered = {{"text/uri-list", std::string(file_list_limit + 1, 'x')}, {"UTF8_STRING", "x"}};
    // An oversized list ends the capture, whereas the unusable list above let the reader go on to
    // the text.
    EXPECT_FALSE(read_capture(content, nullptr, own));
}

TEST(Offers, WhatEachKindPutsOnTheClipboard) {
    testing::ScratchDir dir;
    // One byte that is no picture is enough, since the offers below need the file to exist and
    // don't depend on what is in it.
    std::ofstream(dir / "kept.png") << "x";
    const std::string kept = encode_uri_list({(dir / "kept.png").string()});
    // A well-formed list whose file was never created.
    const std::string gone = encode_uri_list({(dir / "gone.png").string()});
    const auto targets = [](const std::vector<Offer>& offers) {
        std::vector<std::string> names;
        for (const Offer& o : offers) names.emplace_back(o.target);
        return names;
    };
    using Names = std::vector<std::string>;

    ItemContent files{"/x", {{"files", kept}, {"file_size", "1"}}, ClipKind::Files};
    auto offers = offers_for(files);
    // The size is kept with the item but is not offered as a target of its own.
    EXPECT_EQ(targets(offers), (Names{"text/uri-list", "x-special/gnome-copied-files"}));
    EXPECT_EQ(offers[0].bytes, kept);
    // The second target is the word "copy", a line feed and the list without its last CRLF; size()
    // - 2 cuts those two bytes.
    EXPECT_EQ(offers[1].bytes, "copy\n" + kept.substr(0, kept.size() - 2));

    ItemContent text{"hi", {{"html", "<b>hi</b>"}}, ClipKind::Rich};
    // The same plain text goes out under two target names, followed by the HTML.
    EXPECT_EQ(targets(offers_for(text)), (Names{"UTF8_STRING", "text/plain;charset=utf-8", "text/html"}));

    ItemContent picture{"", {{"png", png_file()}, {"thumbnail", png_file()}, {"files", kept}}, ClipKind::Image};
    // The thumbnail stays with the item and is not offered.
    EXPECT_EQ(targets(offers_for(picture)), (Names{"image/png", "text/uri-list", "x-special/gnome-copied-files"}));
    // A file that went since: the picture alone.
    picture.formats[2].data = gone;
    EXPECT_EQ(targets(offers_for(picture)), (Names{"image/png"}));
    picture.formats[0].data = "not a png";
    // The list set to the missing file above is still in place, so now neither the picture nor the
    // file can be offered and the result is empty.
    EXPECT_TRUE(offers_for(picture).empty());
}

TEST(OwnWrites, OverlappingWritersKeepTheMarkUntilTheLastEnds) {
    // The mark has to count its holders. With a plain flag the end of the inner hold would clear
    // it while the outer writer is still busy, and the reader would record the program's own data.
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
    // The same content is captured once the last hold is gone, so it was the mark alone that kept
    // it back.
    EXPECT_TRUE(read_capture(content, nullptr, own));
}

// Paste seams that record what happened.
struct PasteRig : ClipboardWriter, WindowFocus, KeyInjector {
    bool write_ok = true;
    // How many of the next focus calls are refused; each refusal takes one off.
    int focus_fails = 0;
    bool terminal = false;
    // A value of 0 or more is handed to paste as the number of key events accepted.
    int keys_accepted = -1;  // -1: all
    std::vector<std::string> steps;
    OwnWrites own;
    // Adds up the pauses asked for. The tests don't really wait.
    std::chrono::milliseconds slept{0};

    bool write(const ItemContent& item) override {
        // The mark is read during the write itself, so the log shows whether the hold was taken
        // before the write began.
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
        // The full count for the chosen key combination is what paste has to see to report Pasted.
        return keys_accepted < 0 ? KeyInjector::events(shift) : keys_accepted;
    }
    // The rig is passed for all three seams, and the sleep function keeps a pointer to it, so the
    // rig must outlive the returned seams and stay where it is.
    PasteSeams seams() {
        return PasteSeams{*this, *this, *this, own, [this](std::chrono::milliseconds d) { slept += d; }};
    }
};

TEST(Paste, AbortedWhenTheWriteFails) {
    PasteRig rig;
    rig.write_ok = false;
    auto seams = rig.seams();
    EXPECT_EQ(paste({"old", {}, ClipKind::Text}, 7, seams), PasteOutcome::WriteFailed);
    // One step and no more: after a failed write neither focus nor keys may follow, or the target
    // would receive the old clipboard content.
    EXPECT_EQ(rig.steps, (std::vector<std::string>{"write old marked"}));
    EXPECT_FALSE(rig.own.active());
}

TEST(Paste, WriteFocusKeysInOrder) {
    PasteRig rig;
    // Two refusals and then a success make the three "focus 7" steps below.
    rig.focus_fails = 2;
    auto seams = rig.seams();
    EXPECT_EQ(paste({"hi", {}, ClipKind::Text}, 7, seams), PasteOutcome::Pasted);
    EXPECT_EQ(rig.steps,
              (std::vector<std::string>{"write hi marked", "focus 7", "focus 7", "focus 7", "keys ctrl+v"}));
    // 100 linger + 80 + two 20 ms retries + 40.
    EXPECT_EQ(rig.slept, std::chrono::milliseconds(260));

    PasteRig terminal;
    // A terminal gets Shift added to the keys, as Ctrl+V alone is commonly not paste there.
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
    // The refusals outnumber the tries: after 25 paste gives up and sends no keys, which might
    // otherwise land in some other window.
    EXPECT_EQ(std::count(rig.steps.begin(), rig.steps.end(), "focus 7"), 25);
    EXPECT_EQ(std::count(rig.steps.begin(), rig.steps.end(), "keys ctrl+v"), 0);

    PasteRig none;
    auto seams2 = none.seams();
    // This rig would accept a focus call, so it is paste itself that turns down window 0.
    EXPECT_EQ(paste({"hi", {}, ClipKind::Text}, 0, seams2), PasteOutcome::FocusFailed);

    PasteRig blocked;
    // Two accepted events are fewer than the combination needs, which is reported as blocked even
    // though some keys went through.
    blocked.keys_accepted = 2;
    auto seams3 = blocked.seams();
    EXPECT_EQ(paste({"hi", {}, ClipKind::Text}, 7, seams3), PasteOutcome::KeysBlocked);

    PasteRig copy;
    auto seams4 = copy.seams();
    EXPECT_TRUE(copy_and_refocus({"c", {}, ClipKind::Text}, 5, seams4));
    // The same marked write and then the focus, but no keys.
    EXPECT_EQ(copy.steps, (std::vector<std::string>{"write c marked", "focus 5"}));
}

}  // namespace
}  // namespace veltrana::clipboard_app::system
