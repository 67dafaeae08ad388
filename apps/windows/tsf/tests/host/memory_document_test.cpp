/*
 * Pins down how the in-memory document and host behave, since the text service's tests take them
 * for the real application. The document tests go through edit, which opens one session, and then
 * read the public state: text, caret, composition range and recorded calls. Positions count
 * characters, while text read through a session comes in UTF-16 units. The host tests send keys
 * through a text service that has no engine, so the keys fall through to the document as they
 * would to an application.
 */
#include <gtest/gtest.h>

#include "host/memory_host.hpp"
#include "log/log.hpp"
#include "service/state.hpp"

namespace veltrana::tsf::host {
namespace {

// Runs one read-write session and returns its status.
Status edit(MemoryDocument& doc, const std::function<Status(Edit&)>& session, bool read_write = true) {
    // Writes fail in a session opened with read_write false. When the document defers its edits,
    // success means only that the session was queued.
    return doc.request_edit_session(read_write, session);
}

// Follows one composition through several sessions. The range must move with text typed before it
// and must not grow with text typed at its end.
TEST(MemoryDocument, CompositionTracksItsRangeThroughEdits) {
    auto doc = std::make_shared<MemoryDocument>();
    doc->set_text("ab");  // caret at the end
    std::shared_ptr<Composition> composition;
    bool terminated = false;
    ASSERT_TRUE(edit(*doc, [&](Edit& e) -> Status {
        auto started = e.start_composition([&] { terminated = true; });
        if (!started) return base::err(started.error());
        // Kept outside the session, as the later sessions write to and end this same composition.
        composition = *started;
        if (auto s = e.set_composition_text(*composition, "ni hao"); !s) return s;
        return e.mark_composition(*composition);
    }));
    EXPECT_EQ(doc->text(), "abni hao");
    EXPECT_EQ(doc->composition_text(), "ni hao");
    EXPECT_TRUE(doc->composition_underlined());
    // Two characters of "ab" and six of "ni hao" put the caret at 8.
    EXPECT_EQ(doc->caret(), 8u);

    // Shorter text replaces the whole composition.
    ASSERT_TRUE(edit(*doc, [&](Edit& e) { return e.set_composition_text(*composition, "你好"); }));
    EXPECT_EQ(doc->text(), "ab你好");
    EXPECT_EQ(doc->composition_start(), 2u);
    EXPECT_EQ(doc->composition_end(), 4u);

    // The application types before and after the composition.
    doc->set_caret(0);
    // Inserted at 0, this moves the composition from 2..4 to 3..5 without changing its text.
    doc->app_insert("x");
    EXPECT_EQ(doc->composition_text(), "你好");
    doc->app_end();
    // The caret stands at 5, exactly where the composition ends. The "y" lands behind it and stays
    // outside.
    doc->app_insert("y");
    EXPECT_EQ(doc->composition_text(), "你好");
    EXPECT_EQ(doc->text(), "xab你好y");

    ASSERT_TRUE(edit(*doc, [&](Edit& e) { return e.end_composition(*composition); }));
    EXPECT_FALSE(doc->composing());
    EXPECT_FALSE(doc->composition_underlined());
    EXPECT_EQ(doc->text(), "xab你好y");
    // The callback is for endings that come from the application. Ending the composition through
    // the session does not call it.
    EXPECT_FALSE(terminated);
    // An ended composition cannot be written any more.
    EXPECT_FALSE(edit(*doc, [&](Edit& e) { return e.set_composition_text(*composition, "z"); }));
}

// When the application ends a composition, the callback runs and the composed text stays in the
// document as plain text.
TEST(MemoryDocument, ApplicationTerminatesTheComposition) {
    auto doc = std::make_shared<MemoryDocument>();
    bool terminated = false;
    std::shared_ptr<Composition> composition;
    ASSERT_TRUE(edit(*doc, [&](Edit& e) -> Status {
        composition = *e.start_composition([&] { terminated = true; });
        return e.set_composition_text(*composition, "zhong");
    }));
    doc->terminate_composition();
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(doc->composing());
    EXPECT_EQ(doc->text(), "zhong");

    // Enter in the field ends the composition and the line.
    terminated = false;
    // This composition starts at the caret behind the "zhong" left over from the first, so Enter
    // finds "zhongguo" on the line.
    ASSERT_TRUE(edit(*doc, [&](Edit& e) -> Status {
        composition = *e.start_composition([&] { terminated = true; });
        return e.set_composition_text(*composition, "guo");
    }));
    doc->app_enter();
    EXPECT_TRUE(terminated);
    EXPECT_EQ(doc->lines, std::vector<std::string>{"zhongguo"});
    EXPECT_EQ(doc->text(), "");
}

// A character outside the BMP counts as one position. Selecting 1..3 of "a中𝄞b" covers "中𝄞", and
// "好" replaces both, leaving the caret at 2.
TEST(MemoryDocument, InsertReplacesTheSelectionAndCaretCountsCharacters) {
    auto doc = std::make_shared<MemoryDocument>();
    doc->set_text("a中𝄞b");
    doc->select(1, 3);
    ASSERT_TRUE(edit(*doc, [](Edit& e) { return e.insert_at_selection("好"); }));
    EXPECT_EQ(doc->text(), "a好b");
    EXPECT_EQ(doc->caret(), 2u);
    EXPECT_EQ(doc->inserted, std::vector<std::string>{"好"});

    ASSERT_TRUE(edit(*doc, [](Edit& e) { return e.move_caret(-1); }));
    EXPECT_EQ(doc->caret(), 1u);
    // Moves are relative and stop at the ends of the text: 1 - 5 gives 0, and 0 + 9 below gives 3,
    // the length of "a好b".
    ASSERT_TRUE(edit(*doc, [](Edit& e) { return e.move_caret(-5); }));
    EXPECT_EQ(doc->caret(), 0u);
    ASSERT_TRUE(edit(*doc, [](Edit& e) { return e.move_caret(9); }));
    EXPECT_EQ(doc->caret(), 3u);

    // Writes need a read-write session.
    EXPECT_FALSE(edit(*doc, [](Edit& e) { return e.insert_at_selection("x"); }, false));
    EXPECT_EQ(doc->text(), "a好b");
}

TEST(MemoryDocument, ReadsComeInUtf16UpToTheLimit) {
    auto doc = std::make_shared<MemoryDocument>();
    // The text is four characters but five UTF-16 units. The caret is given in characters, so 4 is
    // the end and no next character exists.
    doc->set_text("ab𝄞c", 4);
    std::optional<std::u16string> before;
    std::optional<std::u16string> before_cut;
    std::optional<char32_t> next;
    ASSERT_TRUE(edit(*doc, [&](Edit& e) {
        before = e.text_before_caret(10);
        // The units nearest the caret are kept: two for "𝄞" and one for "c" fill the limit of 3,
        // and "ab" is lost.
        before_cut = e.text_before_caret(3);
        next = e.next_character();
        return ok();
    }, false));
    EXPECT_EQ(before, u"ab𝄞c");
    EXPECT_EQ(before_cut, u"𝄞c");
    EXPECT_EQ(next, std::nullopt);

    doc->select(1, 3);
    std::optional<std::u16string> selected;
    std::optional<std::u16string> selected_cut;
    ASSERT_TRUE(edit(*doc, [&](Edit& e) {
        selected = e.selection_text(10);
        // A selection is cut from its start instead. "b𝄞" is three units, so a limit of 2 splits
        // the pair and leaves the lone high surrogate D834. Callers have to cope with such a half.
        selected_cut = e.selection_text(2);
        // Counted from the end of the selection, not its start: 1..3 is selected, so this is the
        // "c" at 3.
        next = e.next_character();
        return ok();
    }, false));
    EXPECT_EQ(selected, u"b𝄞");
    EXPECT_EQ(selected_cut, u"b\xD834");
    EXPECT_EQ(next, U'c');

    // Nothing before the caret, no selection, failing reads: none.
    struct Case {
        const char* name;
        std::function<void(MemoryDocument&)> setup;
    };
    const Case cases[] = {
        {"caret at start", [](MemoryDocument& d) { d.set_caret(0); }},
        {"no selection", [](MemoryDocument& d) { d.has_selection = false; }},
        {"reads fail", [](MemoryDocument& d) { d.fail_reads = true; }},
    };
    for (const auto& c : cases) {
        auto d = std::make_shared<MemoryDocument>();
        d->set_text("abc");
        // The text "abc" is there in each case, so nullopt has to come from the one thing the
        // setup changes.
        c.setup(*d);
        ASSERT_TRUE(edit(*d, [&](Edit& e) {
            before = e.text_before_caret(10);
            return ok();
        }, false));
        EXPECT_EQ(before, std::nullopt) << c.name;
    }
}

// Characters are laid out 10 wide and 20 high from (100, 100). "ab" puts the composition's start
// at x = 120, and "xyz" takes it to 150.
TEST(MemoryDocument, ExtentsFollowTheCharacters) {
    auto doc = std::make_shared<MemoryDocument>();
    doc->set_text("ab");
    std::optional<Rect> start;
    std::optional<Rect> whole;
    std::optional<Rect> caret;
    ASSERT_TRUE(edit(*doc, [&](Edit& e) -> Status {
        EXPECT_EQ(e.text_extent(Extent::Composition), std::nullopt);
        auto composition = *e.start_composition([] {});
        if (auto s = e.set_composition_text(*composition, "xyz"); !s) return s;
        start = e.text_extent(Extent::CompositionStart);
        whole = e.text_extent(Extent::Composition);
        // Writing the composition leaves the caret at its end, so this has the right edge of the
        // whole range and no width.
        caret = e.text_extent(Extent::SelectionStart);
        return ok();
    }));
    EXPECT_EQ(start, (Rect{120, 100, 120, 120}));
    EXPECT_EQ(whole, (Rect{120, 100, 150, 120}));
    EXPECT_EQ(caret, (Rect{150, 100, 150, 120}));

    doc->extent_mode = MemoryDocument::ExtentMode::None;
    EXPECT_EQ(doc->extent_of(Extent::Composition), std::nullopt);
    // In this mode only the extents entered in the map exist. SelectionStart gives none, although
    // an extent for Selection is set.
    doc->extent_mode = MemoryDocument::ExtentMode::Custom;
    doc->custom_extents[Extent::Selection] = Rect{1, 2, 3, 4};
    EXPECT_EQ(doc->extent_of(Extent::Selection), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(doc->extent_of(Extent::SelectionStart), std::nullopt);
}

// Deferred sessions are accepted first and run later in the order they came: the text stays empty
// until run_pending_edits, then reads "ab".
TEST(MemoryDocument, DeferredSessionsRunWhenAsked) {
    auto doc = std::make_shared<MemoryDocument>();
    doc->defer_edits = true;
    ASSERT_TRUE(edit(*doc, [](Edit& e) { return e.insert_at_selection("a"); }));
    ASSERT_TRUE(edit(*doc, [](Edit& e) { return e.insert_at_selection("b"); }));
    EXPECT_EQ(doc->text(), "");
    EXPECT_EQ(doc->pending_edits(), 2u);
    doc->run_pending_edits();
    EXPECT_EQ(doc->text(), "ab");
    EXPECT_EQ(doc->edit_sessions, 2u);

    // Deferring is still on here, so a refusal comes back at once instead of being queued.
    doc->fail_edit_requests = "busy";
    auto refused = edit(*doc, [](Edit&) { return ok(); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "busy");
}

TEST(MemoryDocument, ContextProperties) {
    MemoryDocument doc;
    // A compartment that was never set reads as nullopt, which is not the same as 0.
    EXPECT_EQ(doc.compartment(Compartment::KeyboardDisabled), std::nullopt);
    doc.compartments[Compartment::KeyboardDisabled] = 1;
    EXPECT_EQ(doc.compartment(Compartment::KeyboardDisabled), 1);
    EXPECT_EQ(doc.document_id(), 1u);
    EXPECT_FALSE(doc.transitory());
}

// Shift and Caps Lock cancel out on letters. Ctrl with A gives the control character U+0001, while
// Ctrl with 1 gives none, and keys such as the arrows have no character at all.
TEST(UsLayout, CharactersOfKeys) {
    struct Case {
        std::uint32_t key;
        bool shift, caps, ctrl;
        std::optional<char32_t> want;
    };
    const Case cases[] = {
        {0x41, false, false, false, U'a'}, {0x41, true, false, false, U'A'}, {0x41, false, true, false, U'A'},
        {0x41, true, true, false, U'a'},   {0x41, false, false, true, U'\x01'}, {0x31, true, false, false, U'!'},
        {0x31, false, false, true, std::nullopt}, {0xBC, false, false, false, U','}, {0xBF, true, false, false, U'?'},
        {0xDE, true, false, false, U'"'},  {0x20, false, false, false, U' '}, {0x61, false, false, false, U'1'},
        {vk::left, false, false, false, std::nullopt}, {vk::f2, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(us_character(c.key, c.shift, c.caps, c.ctrl, false), c.want) << c.key;
    }
    for (char c : std::string_view("azAZ09!@ ,<.>/?;:'\"[{]}\\|-_=+`~")) {
        // Goes the other way, from character to key and shift state, and back through
        // us_character. The two tables have to agree on each of these characters.
        auto stroke = us_key_for(static_cast<unsigned char>(c));
        ASSERT_TRUE(stroke) << c;
        EXPECT_EQ(us_character(stroke->virtual_key, stroke->shift, false, false, false), static_cast<char32_t>(c)) << c;
    }
}

// A host with no engine and no way to start one: nothing of the system is
// reached, and the text service eats no key.
struct OfflineHost : MemoryHost {
    OfflineHost() {
        open_pipe_with = [] { return base::Result<std::unique_ptr<pipe::Channel>, std::string>(base::err(std::string("no engine here"))); };
        // With the launch refused as well, no key can bring up an engine.
        launch_server_with = [] { return launch::LaunchOutcome::Refused; };
    }
    // Captures log lines for as long as the host lives.
    log::ScopedCapture log;
};

// Keys the text service does not eat reach the application.
TEST(MemoryHost, KeysNotEatenEditTheLine) {
    // Backspace removes the last "e", and Home with Delete the "H", leaving "i, ther". Right and A
    // make it "ia, ther". End and Left put the caret at 7, and the Ctrl shortcut inserts nothing.
    OfflineHost host;
    TextService service(host);
    host.type_text(service, "Hi, there");
    EXPECT_EQ(host.document->text(), "Hi, there");
    host.type(service, vk::back);
    host.type(service, vk::home);
    host.type(service, vk::delete_key);
    host.type(service, vk::right);
    host.type(service, 0x41);
    host.type(service, vk::end);
    host.type(service, vk::left);
    host.type_with(service, vk::control, 0x42);  // a shortcut the field has not
    EXPECT_EQ(host.document->text(), "ia, ther");
    EXPECT_EQ(host.document->caret(), 7u);
    host.type(service, vk::enter);
    EXPECT_EQ(host.document->lines, std::vector<std::string>{"ia, ther"});
    // Each typed key, the held Ctrl included, has been released again.
    EXPECT_TRUE(host.pressed.empty());
}

// The right Shift key reads as pressed both under its own code and under the generic one, but not
// as the left. Caps Lock acts by its toggle instead, so the capital A remains after the key is up.
TEST(MemoryHost, ModifiersAreHeldBetweenTheirEvents) {
    OfflineHost host;
    TextService service(host);
    host.key_down(service, vk::rshift);
    EXPECT_TRUE(host.key_pressed(vk::shift));
    EXPECT_TRUE(host.key_pressed(vk::rshift));
    EXPECT_FALSE(host.key_pressed(vk::lshift));
    EXPECT_EQ(host.key_character(0x41), U'A');
    host.key_up(service, vk::rshift);
    EXPECT_FALSE(host.key_pressed(vk::shift));
    host.type(service, vk::capital);
    EXPECT_TRUE(host.key_toggled(vk::capital));
    EXPECT_EQ(host.key_character(0x41), U'A');
    // Shift and Caps Lock each leave one record for down and one for up.
    ASSERT_EQ(host.keys.size(), 4u);
    EXPECT_EQ(host.keys[0].virtual_key, vk::shift);  // the sink sees the generic key
    EXPECT_TRUE(host.keys[0].down);
    EXPECT_FALSE(host.keys[1].down);
}

TEST(MemoryHost, TimersAndCompartments) {
    MemoryHost host;
    int ticks = 0;
    auto timer = host.start_timer(std::chrono::milliseconds(80), [&] { ++ticks; });
    ASSERT_TRUE(timer);
    host.fire_timers();
    host.stop_timer(*timer);
    // The timer is stopped by now, so this must not call it again and the count stays at 1.
    host.fire_timers();
    EXPECT_EQ(ticks, 1);

    EXPECT_EQ(host.read_compartment(Compartment::OpenClose), std::nullopt);
    ASSERT_TRUE(host.write_compartment(Compartment::OpenClose, 1));
    EXPECT_EQ(host.read_compartment(Compartment::OpenClose), 1);
    host.fail_write_compartment.insert(Compartment::Conversion);
    EXPECT_FALSE(host.write_compartment(Compartment::Conversion, 1));
    // Only the write to OpenClose is recorded; the failed one leaves no trace.
    ASSERT_EQ(host.compartment_writes.size(), 1u);
}

}  // namespace
}  // namespace veltrana::tsf::host
