/*
 * Fixes the JSON text of server replies, together with the rules applied around the writing. The
 * tests build reply values in memory, pass them to the writer functions and compare the result
 * with literal text, so member order, null members and number format all count. Nothing is read
 * back here. Other tests cover the in-place change of a frame for an older protocol, the text form
 * of shortcuts, and the short view taken of a reply.
 */
#include "veltrana-platform/pipe/server_message.hpp"

#include "shortcut.hpp"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace proto = veltrana::platform::pipe::protocol;
namespace vpipe = veltrana::platform::pipe;
namespace config = veltrana::platform::config;
namespace json = veltrana::base::json;
using proto::ServerMessage;

namespace {

// Works for the writer functions that take a Writer and one value, so a test can check a small
// record without a whole message around it. The function type is deduced from the name passed in,
// which would stop compiling if that writer were overloaded.
template <class T, class F>
std::string written(F writer, const T& value) {
    std::string out;
    json::Writer w(out);
    writer(w, value);
    return out;
}

std::string message(const ServerMessage& m) { return written(proto::write_server_message, m); }

// The text of a default-constructed Frame, shared by the tests whose replies leave the frame
// untouched. A new frame member or a changed default has to be entered here, and it also shifts
// the byte count checked in the passthrough test.
const std::string empty_frame =
    R"({"preedit":[],"preedit_mode":"both","cursor":0,"window_preedit":null,"candidates":{"items":[]},)"
    R"("differs":[],"highlight":0,"page":0,"page_count":0,"layout":"vertical","columns":0,"column_ems":[],)"
    R"("theme":"system","aux_code_show":false,"translation_pos":false,"english_reading_ipa":false,)"
    R"("sentence":null,"notice":null,"symbol_panel":false,"panel_text_box":false})";

using proto::testing::shortcut;

}  // namespace

TEST(ServerMessages, PassthroughKeyForEmptyComposition) {
    proto::KeyResult r;
    r.session = 7;
    r.outcome = proto::KeyOutcome::Passthrough;
    const std::string body = message(ServerMessage{r});
    EXPECT_EQ(body, R"({"KeyResult":{"session":7,"outcome":"Passthrough","commit":null,"frame":)" + empty_frame +
                        R"(,"english":null,"caret":null}})");
    // Counts the bytes of the complete body, the empty frame included, so it has to be updated
    // along with empty_frame.
    EXPECT_EQ(body.size(), 461u);
}

TEST(ServerMessages, CaretMoves) {
    EXPECT_EQ(written(proto::write_caret_move, proto::CaretMove::back(2)), R"({"Back":2})");
    EXPECT_EQ(written(proto::write_caret_move, proto::CaretMove::skip(U'\uFF09')), "{\"Skip\":\"\xEF\xBC\x89\"}");
    proto::KeyResult r;
    r.session = 1;
    r.commit = "\xE3\x80\x8A\xE3\x80\x8B";
    r.caret = proto::CaretMove::back(1);
    const std::string body = message(ServerMessage{r});
    // The outcome was not set above, so this also shows that Consumed is the default.
    EXPECT_NE(body.find(R"("outcome":"Consumed","commit":")"), std::string::npos);
    EXPECT_TRUE(body.ends_with(R"(},"english":null,"caret":{"Back":1}}})")) << body;
}

TEST(ServerMessages, Strings) {
    proto::Candidate c;
    c.text = std::string("a\"b\tc\x01") + "\\/\x7f\xE4\xB8\xAD";
    const std::string out = written(proto::write_candidate, c);
    EXPECT_EQ(out, "{\"text\":\"a\\\"b\\tc\\u0001\\\\/\x7f\xE4\xB8\xAD\",\"kind\":\"Chinese\",\"syllables\":[],"
                   "\"reading\":null,\"translation\":null,\"aux_code\":null}");

    // Stray bytes would make the whole reply unreadable for the peer.
    proto::Candidate broken;
    broken.text = "x\xFFy";
    // The byte FF, which is never valid UTF-8, becomes the three bytes of U+FFFD. Sixteen bytes
    // are just enough to see it: ten up to and including the x, three for the replacement, then y,
    // the closing quote and the comma.
    EXPECT_EQ(written(proto::write_candidate, broken).substr(0, 16), "{\"text\":\"x\xEF\xBF\xBDy\",");
}

TEST(ServerMessages, CandidateRecord) {
    proto::Candidate c;
    c.text = "ni";
    c.kind = proto::CandidateKind::Custom;
    // Written together with the kind, as {"Custom":3}, while kinds such as Chinese or Kaomoji are
    // plain strings.
    c.custom_position = 3;
    c.syllables = {"ni", "hao"};
    c.reading = "r";
    c.aux_code = "ab";
    proto::Translation t;
    t.language = proto::Language::Japanese;
    // The two senses set opposite optional members: this one has a part of speech and a
    // pronunciation, the next one a reading. Between them each is seen both as a value and as
    // null.
    t.senses.push_back(proto::Sense{proto::PartOfSpeech::Interjection, "hello", std::nullopt, "h", true});
    t.senses.push_back(proto::Sense{std::nullopt, "hi", "x", std::nullopt, false});
    c.translation = t;
    EXPECT_EQ(written(proto::write_candidate, c),
              R"({"text":"ni","kind":{"Custom":3},"syllables":["ni","hao"],"reading":"r","translation":)"
              R"({"language":"Japanese","senses":[{"part_of_speech":"Interjection","text":"hello","reading":null,)"
              R"("pronunciation":"h","fresh":true},{"part_of_speech":null,"text":"hi","reading":"x",)"
              R"("pronunciation":null,"fresh":false}]},"aux_code":"ab"})");

    // The index is cast to the enum, so the names must stand in the order of its values, starting
    // at zero. Custom appears here without its position, since this function gives the bare name.
    const char* kinds[] = {"Chinese", "Code",    "English", "Cloud",    "Shortcut", "Custom",
                           "Emoji",   "Kaomoji", "Symbol",  "Sentence", "Generated"};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(proto::candidate_kind_name(static_cast<proto::CandidateKind>(i)), kinds[i]);
    }
    EXPECT_EQ(proto::part_of_speech_name(proto::PartOfSpeech::Phrase), "Phrase");
    EXPECT_EQ(proto::language_name(proto::Language::German), "German");
}

// Gives each frame member a value other than the one in empty_frame, so a member that is dropped
// or written from its default is noticed.
TEST(ServerMessages, FullFrame) {
    proto::Frame f;
    f.preedit = {{"ni", proto::SegmentKind::Typed}, {";a", proto::SegmentKind::AuxCode}};
    f.preedit_mode = config::PreeditMode::Window;
    f.cursor = 2;
    // Written as an array of two, the segments and then the 1, and not as an object with named
    // members.
    f.window_preedit = proto::WindowPreedit{{{"n i", proto::SegmentKind::Rest}}, 1};
    proto::Candidate a;
    a.text = "ab";
    proto::Candidate b;
    b.text = "ac";
    b.kind = proto::CandidateKind::Kaomoji;
    f.candidates.items = {a, b};
    // One list for each candidate, in the same order: none for the first and two ranges for the
    // second. An empty list is kept as [], so the positions still line up with the items.
    f.differs = {{}, {{1, 2}, {3, 5}}};
    // Appears in the text as 18446744073709551615, the largest unsigned 64-bit number, and not as
    // null.
    f.highlight = proto::no_highlight;
    f.page = 1;
    f.page_count = 4;
    f.layout = config::LayoutMode::Horizontal;
    f.columns = 3;
    // JSON has no infinity or NaN, so both are written as null and keep their place in the array.
    // The whole number 2.0 keeps its decimal part.
    f.column_ems = {1.5f, 2.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    f.theme = config::Appearance::Dark;
    f.aux_code_show = true;
    f.translation_pos = true;
    f.english_reading_ipa = true;
    f.sentence = "s";
    f.notice = "n";
    f.symbol_panel = true;
    f.panel_text_box = true;
    const std::string candidate_a =
        R"({"text":"ab","kind":"Chinese","syllables":[],"reading":null,"translation":null,"aux_code":null})";
    const std::string candidate_b =
        R"({"text":"ac","kind":"Kaomoji","syllables":[],"reading":null,"translation":null,"aux_code":null})";
    EXPECT_EQ(written(proto::write_frame_record, f),
              R"({"preedit":[{"text":"ni","kind":"Typed"},{"text":";a","kind":"AuxCode"}],"preedit_mode":"window",)"
              R"("cursor":2,"window_preedit":[[{"text":"n i","kind":"Rest"}],1],"candidates":{"items":[)" +
                  candidate_a + "," + candidate_b +
                  R"(]},"differs":[[],[{"start":1,"end":2},{"start":3,"end":5}]],)"
                  R"("highlight":18446744073709551615,"page":1,"page_count":4,"layout":"horizontal","columns":3,)"
                  R"("column_ems":[1.5,2.0,null,null],"theme":"dark","aux_code_show":true,"translation_pos":true,)"
                  R"("english_reading_ipa":true,"sentence":"s","notice":"n","symbol_panel":true,"panel_text_box":true})");
}

// Protocol 9 leaves the frame as it is, while for protocol 8 AuxCode segments turn into Typed, and
// Kaomoji and Symbol candidates into Emoji. Corrected and Cloud are included to show that other
// kinds stay untouched.
TEST(ServerMessages, OlderClientsGetKnownKinds) {
    proto::Frame f;
    f.preedit = {{"a", proto::SegmentKind::AuxCode}, {"b", proto::SegmentKind::Corrected}};
    f.window_preedit = proto::WindowPreedit{{{"c", proto::SegmentKind::AuxCode}}, 0};
    proto::Candidate k;
    k.kind = proto::CandidateKind::Kaomoji;
    proto::Candidate s;
    s.kind = proto::CandidateKind::Symbol;
    proto::Candidate c;
    c.kind = proto::CandidateKind::Cloud;
    f.candidates.items = {k, s, c};

    // The adaptation changes the frame in place, so protocol 9 gets a copy and f is still
    // unchanged for the comparison and for the protocol 8 run.
    proto::Frame current = f;
    proto::adapt_frame_to_protocol(current, 9);
    EXPECT_EQ(current, f);

    proto::adapt_frame_to_protocol(f, 8);
    EXPECT_EQ(f.preedit[0].kind, proto::SegmentKind::Typed);
    EXPECT_EQ(f.preedit[1].kind, proto::SegmentKind::Corrected);
    // The window has a preedit of its own, which must be adapted as well as the main one.
    EXPECT_EQ(f.window_preedit->segments[0].kind, proto::SegmentKind::Typed);
    EXPECT_EQ(f.candidates.items[0].kind, proto::CandidateKind::Emoji);
    EXPECT_EQ(f.candidates.items[1].kind, proto::CandidateKind::Emoji);
    EXPECT_EQ(f.candidates.items[2].kind, proto::CandidateKind::Cloud);
}

TEST(ServerMessages, Shortcuts) {
    struct Case {
        proto::Shortcut shortcut;
        std::optional<std::string> text;
    };
    // The flags are control, shift, option and command, and the text names them in that order.
    // With none of them set the plus sign remains, giving +T. There is no text at all for an empty
    // shortcut, nor for D800, a surrogate that UTF-8 cannot encode, even with control set.
    const Case cases[] = {
        {shortcut(U'T', true, true, false, false), "control+shift+T"},
        {shortcut(U'T', false, false, false, false), "+T"},
        {shortcut(U'Q', false, false, true, true), "option+command+Q"},
        {shortcut(U'.', true, true, true, true), "control+shift+option+command+."},
        {proto::Shortcut{}, std::nullopt},
        {shortcut(0xD800, true, false, false, false), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(proto::shortcut_text(c.shortcut), c.text);
}

TEST(ServerMessages, SessionOpenedAndModeSync) {
    proto::InputSettings in;
    in.toggle_punctuation = shortcut(U'.', true, false, false, false);
    // Set before shift on purpose of the comparison: the expected list still begins with shift, so
    // its order comes from the writer and not from the assignments.
    in.switch_mode.ctrl_alt_space = true;
    in.switch_mode.shift = true;
    in.english_mode = true;
    in.double_shift_input = config::ThirdInputMethod::Vietnamese;
    in.shift_letter_compose = true;
    in.toggle_traditional = shortcut(U'F', true, true, false, false);
    in.english_candidates = true;
    in.single_chars = shortcut(U'D', false, false, true, false);
    const std::string settings =
        R"({"toggle_punctuation":"control+.","switch_mode":["shift","ctrl+alt+space"],"english_mode":true,)"
        R"("double_shift_input":"vietnamese","shift_letter_compose":true,"restore_mode":false,)"
        R"("toggle_traditional":"control+shift+F","english_candidates":true,"predict":null,)"
        R"("show_english_pronunciation":false,"single_chars":"option+D","next_word":null})";
    EXPECT_EQ(message(ServerMessage{proto::SessionOpened{5, in}}),
              R"({"SessionOpened":{"session":5,"input":)" + settings + "}}");

    // The input settings stay at their defaults here, which shows the empty forms: null for
    // shortcuts, [] for switch_mode and off for double_shift_input.
    proto::ModeSync sync;
    sync.session = 5;
    sync.english = false;
    sync.vietnamese = true;
    // Alternating values, so that two neighbouring flags written in the wrong order would change
    // the text.
    sync.indicator = proto::IndicatorState{true, false, true, false, true};
    EXPECT_EQ(message(ServerMessage{sync}),
              R"({"ModeSync":{"session":5,"english":false,"vietnamese":true,"input":{"toggle_punctuation":null,)"
              R"("switch_mode":[],"english_mode":false,"double_shift_input":"off","shift_letter_compose":false,)"
              R"("restore_mode":false,"toggle_traditional":null,"english_candidates":false,"predict":null,)"
              R"("show_english_pronunciation":false,"single_chars":null,"next_word":null},"indicator":)"
              R"({"full_width_punctuation":true,"english_full_width_punctuation":false,"status_bar":true,)"
              R"("update_available":false,"symbol_panel":true}}})");
}

TEST(ServerMessages, OtherReplies) {
    EXPECT_EQ(message(ServerMessage{proto::Committed{3, std::nullopt}}), R"({"Committed":{"session":3,"text":null}})");
    EXPECT_EQ(message(ServerMessage{proto::Committed{3, std::string("hi")}}),
              R"({"Committed":{"session":3,"text":"hi"}})");
    // The empty braces make a default Frame, whose text is empty_frame.
    EXPECT_EQ(message(ServerMessage{proto::Update{4, {}, std::string("x")}}),
              R"({"Update":{"session":4,"frame":)" + empty_frame + R"(,"commit":"x"}})");
    // The largest 64-bit session must come out digit for digit, without passing through a floating
    // point number that would round it.
    EXPECT_EQ(message(ServerMessage{proto::RequestSelection{18446744073709551615ULL, 9}}),
              R"({"RequestSelection":{"session":18446744073709551615,"request":9}})");
}

// The view has one commit field for three sources: the commit of a KeyResult, the text of a
// Committed and the commit of an Update. Passthrough is true for the key result with that outcome
// and false for the Committed reply, which has no outcome.
TEST(ServerMessages, ReplyView) {
    proto::KeyResult r;
    r.outcome = proto::KeyOutcome::Passthrough;
    r.commit = "a";
    auto v = proto::view_of(ServerMessage{r});
    EXPECT_EQ(v.kind, vpipe::ServerMessageKind::KeyResult);
    EXPECT_TRUE(v.passthrough);
    EXPECT_EQ(v.commit, "a");
    auto c = proto::view_of(ServerMessage{proto::Committed{1, std::string("t")}});
    EXPECT_EQ(c.kind, vpipe::ServerMessageKind::Committed);
    EXPECT_EQ(c.commit, "t");
    EXPECT_FALSE(c.passthrough);
    auto u = proto::view_of(ServerMessage{proto::Update{1, {}, std::string("u")}});
    EXPECT_EQ(u.commit, "u");
    EXPECT_EQ(proto::view_of(ServerMessage{proto::RequestSelection{}}).kind,
              vpipe::ServerMessageKind::RequestSelection);
}
