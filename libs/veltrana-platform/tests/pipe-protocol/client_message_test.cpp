/*
 * Pins down the JSON form of client messages from both sides: which bodies decode and to what,
 * which fail and with what error text, and what exact text the writer gives. Small helpers build
 * bodies and the matching expected values around the same fixed numbers, so a table row spells out
 * just the part under test. Table tests run rows through decode_client_message, the round trip
 * test feeds writer output back into it, and the key test compares it with parsing to a tree
 * followed by read_client_message. The tests share no changing state and can run in any order.
 */
#include "veltrana-platform/pipe/client_message.hpp"

#include "veltrana-base/json/content.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace proto = veltrana::platform::pipe::protocol;
namespace vpipe = veltrana::platform::pipe;
using proto::ClientMessage;

namespace {

ClientMessage poll(std::uint64_t session) { return ClientMessage{proto::Poll{session}}; }

// The writer appends to the string it is given, so the body must be declared before it and is
// complete once write_client_message returns.
std::string written(const ClientMessage& m) {
    std::string body;
    veltrana::base::json::Writer w(body);
    proto::write_client_message(w, m);
    return body;
}

// Session 7 and virtual key 65 are the same values that key_body writes into its text. Changing
// them in one place alone breaks the decode cases that pair the two.
ClientMessage key(std::optional<char32_t> character, proto::KeyModifiers modifiers = {}) {
    proto::Key k;
    k.session = 7;
    k.event.virtual_key = 65;
    k.event.character = character;
    k.event.modifiers = modifiers;
    return ClientMessage{k};
}

// The character member is pasted straight after 65, so it must bring its own leading comma; an
// empty string leaves the member out. The modifiers come without braces, as this supplies them.
// The four closing braces end the modifiers, the event, the Key record and the outer object, in
// that order.
std::string key_body(const std::string& character_member, const std::string& modifiers) {
    return R"({"Key":{"session":7,"event":{"virtual_key":65)" + character_member + R"(,"modifiers":{)" + modifiers +
           "}}}}";
}

// The modifiers given in bodies that must decode. Leaving out win is an error in the rejected
// cases, while a body without caps decodes with it false.
const std::string four = R"("ctrl":false,"shift":false,"alt":false,"win":false)";

// Extra members follow the session directly, so they start with a comma, as in ,"protocol":9.
std::string open(const std::string& members) { return R"({"OpenSession":{"session":1)" + members + "}}"; }
std::string rect(const std::string& left) {
    return R"({"PositionCandidates":{"session":1,"rect":{"left":)" + left + R"(,"top":0,"right":0,"bottom":0}}})";
}
// The command is raw JSON and not a name: a caller passes the quotes too, which lets the cases try
// both a string and an object here.
std::string indicator(const std::string& command) { return R"({"Indicator":{"session":1,"command":)" + command + "}}"; }

// Session 1 matches the one in the text that indicator builds.
ClientMessage indicator_msg(proto::IndicatorCommand command) { return ClientMessage{proto::Indicator{1, command}}; }

// One accepted body with the message it must decode to; the name appears in the failure output to
// tell the rows apart.
struct Decodes {
    const char* name;
    std::string body;
    ClientMessage expected;
};

struct Fails {
    const char* name;
    std::string body;
    std::string error;  // a part of the error text
};

}  // namespace

// Covers the freedom a sender has: unknown members, any member order, white space, and optional
// members that are absent or null. A missing vietnamese becomes false, a missing protocol becomes
// 0, and a null character or app equals an absent one.
TEST(ClientMessages, Decodes) {
    proto::KeyModifiers shift;
    shift.shift = true;
    proto::KeyModifiers caps;
    caps.caps = true;
    proto::OpenSession no_app{1, std::nullopt, 9};
    proto::OpenSession no_protocol{1, std::string("notepad.exe"), 0};
    // The lowest signed 32-bit value, which must still decode. The first value past the other end,
    // 2147483648, is among the rejected bodies.
    proto::ScreenRect low{-2147483648, 0, 0, 0};

    const Decodes cases[] = {
        {"unknown members of any kind are skipped",
         R"({"Poll":{"x":1,"session":7,"y":{"a":[1,{"b":null}],"c":"d"},"z":[true,-1.5e3],"w":null}})", poll(7)},
        {"members in any order with white space",
         " {\n\"Key\" : {\"event\":{\"modifiers\":{\"shift\":true,\"win\":false,\"alt\":false,\"ctrl\":false},"
         "\"character\":\"A\",\"virtual_key\":65},\r\n\t\"session\":7}} ",
         key(U'A', shift)},
        {"no character", key_body("", four), key(std::nullopt)},
        {"null character", key_body(R"(,"character":null)", four), key(std::nullopt)},
        {"one non-ASCII character", key_body(R"(,"character":"\u00e9")", four), key(U'\u00e9')},
        {"optional modifiers absent", key_body("", four), key(std::nullopt, {})},
        {"optional modifier given", key_body("", four + R"(,"caps":true)"), key(std::nullopt, caps)},
        {"vietnamese absent", R"({"ModeChanged":{"session":1,"english":true}})",
         ClientMessage{proto::ModeChanged{1, true, false}}},
        {"no app", open(R"(,"protocol":9)"), ClientMessage{no_app}},
        {"null app", open(R"(,"app":null,"protocol":9)"), ClientMessage{no_app}},
        {"no protocol", open(R"(,"app":"notepad.exe")"), ClientMessage{no_protocol}},
        {"largest session", R"({"Poll":{"session":18446744073709551615}})", poll(18446744073709551615ULL)},
        {"smallest coordinate", rect("-2147483648"), ClientMessage{proto::PositionCandidates{1, low}}},
        {"command as a string", indicator(R"("OpenSettings")"), indicator_msg(proto::IndicatorCommand::OpenSettings)},
        {"command as an object", indicator(R"({"OpenSettings":null})"),
         indicator_msg(proto::IndicatorCommand::OpenSettings)},
        {"private", R"({"Privacy":{"session":2,"private":true}})", ClientMessage{proto::Privacy{2, true}}},
        {"escapes in text", R"({"Surrounding":{"session":2,"text":"a\"\\\n\u4e2d"}})",
         ClientMessage{proto::Surrounding{2, "a\"\\\n\xe4\xb8\xad"}}},
    };
    for (const Decodes& c : cases) {
        auto decoded = proto::decode_client_message(c.body);
        // A fatal check, because the next line dereferences the result; a failure here also ends
        // the loop, so later rows are not tried.
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().to_string();
        EXPECT_EQ(*decoded, c.expected) << c.name;
    }
}

// Each row needs just a part of the error text, so wording around it may change freely. Where a
// body has two faults the row also fixes which one is reported: an empty Poll followed by a Commit
// member reports the missing session, not the extra member.
TEST(ClientMessages, Rejects) {
    // 129 nested arrays inside the two enclosing objects. They sit in the unknown member x, so
    // this shows that the depth limit also applies to values that would otherwise be skipped.
    std::string deep = R"({"Poll":{"session":1,"x":)" + std::string(129, '[') + std::string(129, ']') + "}}";
    // Numbers fail in two ways. A session of 18446744073709551616 does not fit 64 bits and is an
    // invalid type, whereas a protocol of 4294967296 is a valid integer too large for its field
    // and is an invalid value. A session of 1.0 is refused although it has no fraction, because
    // its spelling makes it floating point.
    const Fails cases[] = {
        {"variant name as a string", R"("Poll")", "invalid type"},
        {"variant in other letter case", R"({"poll":{"session":1}})", "unknown variant `poll`, expected one of"},
        {"no member", "{}", "expected map with a single key"},
        {"not an object", "[1]", "invalid type"},
        {"second variant", R"({"Poll":{"session":1},"Commit":{"session":1}})", "unexpected member `Commit`"},
        {"second variant after a bad first record", R"({"Poll":{},"Commit":{"session":1}})",
         "missing field `session`"},
        {"two characters", key_body(R"(,"character":"AB")", four), "invalid value"},
        {"empty character", key_body(R"(,"character":"")", four), "invalid value"},
        {"no win", key_body("", R"("ctrl":false,"shift":false,"alt":false)"), "missing field `win`"},
        {"no english", R"({"ModeChanged":{"session":1,"vietnamese":true}})", "missing field `english`"},
        {"no session", R"({"Poll":{}})", "missing field `session`"},
        {"negative session", R"({"Poll":{"session":-1}})", "invalid value"},
        {"fractional session", R"({"Poll":{"session":1.0}})", "invalid type: floating point"},
        {"exponent session", R"({"Poll":{"session":1e2}})", "invalid type: floating point"},
        {"quoted session", R"({"Poll":{"session":"7"}})", "invalid type: string"},
        {"null session", R"({"Poll":{"session":null}})", "invalid type"},
        {"session beyond 64 bits", R"({"Poll":{"session":18446744073709551616}})", "invalid type"},
        {"protocol beyond 32 bits", open(R"(,"protocol":4294967296)"), "invalid value"},
        {"coordinate beyond 32 bits", rect("2147483648"), "invalid value"},
        {"boolean as a number", R"({"Privacy":{"session":1,"private":1}})", "invalid type"},
        {"command with data", indicator(R"({"OpenSettings":1})"), "invalid type"},
        {"unknown command", indicator(R"("OpenHelp")"), "`TogglePunctuation`"},
        {"command with two members", indicator(R"({"OpenSettings":null,"OpenDownload":null})"), "single key"},
        {"duplicate field with equal values", R"({"Poll":{"session":1,"session":1}})", "duplicate field `session`"},
        {"nested too deep", deep, "recursion limit exceeded"},
        {"no key event", R"({"Key":{"session":1}})", "missing field `event`"},
        {"text missing", R"({"Selection":{"session":1,"request":2,"rect":{"left":0,"top":0,"right":0,"bottom":0}}})",
         "missing field `text`"},
    };
    for (const Fails& c : cases) {
        auto decoded = proto::decode_client_message(c.body);
        ASSERT_FALSE(decoded) << c.name;
        // The whole error text is printed on a mismatch, since the search result alone would not
        // show what was reported.
        EXPECT_NE(decoded.error().to_string().find(c.error), std::string::npos)
            << c.name << ": " << decoded.error().to_string();
    }
}

// Compares the full message, so adding, renaming or reordering a variant means editing this list.
// The names stand in the same order as the messages of the round trip test below.
TEST(ClientMessages, UnknownVariantListsNamesInOrder) {
    auto decoded = proto::decode_client_message(R"({"Pull":{"session":1}})");
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message,
              "unknown variant `Pull`, expected one of `OpenSession`, `Key`, `Commit`, `Poll`, `Surrounding`, "
              "`Privacy`, `Selection`, `PositionCandidates`, `HideCandidates`, `ModeChanged`, `SyncMode`, "
              "`ImeSwitched`, `Indicator`, `CloseSession`");
}

// The order of the list matters: entry i must have kind i and session i + 1. Poll, for example, is
// at index 3 and carries session 4. A new variant goes at the position of its kind, and the
// sessions after it move up by one.
TEST(ClientMessages, EveryVariantRoundTrips) {
    // A negative edge and the largest signed 32-bit value, so that sign and range both have to
    // survive the trip.
    proto::ScreenRect r{-5, 10, 300, 2147483647};
    // Every modifier is on, so one lost by the writer or the reader would come back as false and
    // make the comparison fail.
    proto::KeyModifiers all{true, true, true, true, true, true, true};
    proto::Key k{2, proto::KeyEvent{0x20, U'\u3000', all}};
    const std::vector<ClientMessage> messages = {
        ClientMessage{proto::OpenSession{1, std::string("word.exe"), 9}},
        ClientMessage{k},
        ClientMessage{proto::Commit{3}},
        ClientMessage{proto::Poll{4}},
        ClientMessage{proto::Surrounding{5, "before \t caret"}},
        ClientMessage{proto::Privacy{6, true}},
        ClientMessage{proto::Selection{7, 99, "selected", r}},
        ClientMessage{proto::PositionCandidates{8, r}},
        ClientMessage{proto::HideCandidates{9}},
        ClientMessage{proto::ModeChanged{10, true, true}},
        ClientMessage{proto::SyncMode{11}},
        ClientMessage{proto::ImeSwitched{12}},
        ClientMessage{proto::Indicator{13, proto::IndicatorCommand::OpenSymbolPanel}},
        ClientMessage{proto::CloseSession{14}},
    };
    // Ties the list to the table of names: a variant added there without an entry here stops the
    // test.
    ASSERT_EQ(messages.size(), vpipe::client_message_names.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const ClientMessage& m = messages[i];
        EXPECT_EQ(static_cast<std::size_t>(m.kind()), i);
        std::string body;
        veltrana::base::json::Writer w(body);
        proto::write_client_message(w, m);
        auto back = proto::decode_client_message(body);
        ASSERT_TRUE(back) << body << ": " << back.error().to_string();
        EXPECT_EQ(*back, m) << body;
        EXPECT_EQ(back->session(), i + 1);
    }
}

// Keys come in the form the writer gives them, and that form is read
// without a tree; it must read exactly as the general reader reads it, and
// every body that differs from it in the least must still get that
// reader's answer, error text included.
TEST(ClientMessages, KeysReadAsTheGeneralReaderReadsThem) {
    // Takes the body by value, so plain stays intact for the next row, and changes the first match
    // only. A fragment that is not found is reported, as the row would otherwise repeat the plain
    // body and test nothing. The check is a non-fatal one because a fatal one cannot be used in a
    // function that returns a value.
    auto replaced = [](std::string body, const std::string& from, const std::string& to) {
        const std::size_t at = body.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) body.replace(at, from.size(), to);
        return body;
    };
    proto::KeyModifiers all{true, true, true, true, true, true, true};
    const std::string plain = written(key(U'a'));
    const std::vector<std::string> bodies = {
        plain,
        written(key(std::nullopt)),
        written(key(U'\u00e9', all)),
        written(key(U'\U0001F600')),
        written(ClientMessage{proto::Key{18446744073709551615ULL, proto::KeyEvent{4294967295u, U'~', {}}}}),
        written(ClientMessage{proto::Key{0, proto::KeyEvent{0, U'0', {}}}}),
        replaced(plain, R"("session":7)", R"("session":07)"),
        replaced(plain, R"("session":7)", R"("session":18446744073709551616)"),
        replaced(plain, R"("virtual_key":65)", R"("virtual_key":4294967296)"),
        replaced(plain, R"("virtual_key":65)", R"("virtual_key":-1)"),
        replaced(plain, R"("character":"a")", R"("character":"ab")"),
        replaced(plain, R"("character":"a")", R"("character":"")"),
        replaced(plain, R"("character":"a")", R"("character":"\u0061")"),
        replaced(plain, R"("character":"a")", "\"character\":\"\xe9\""),
        replaced(plain, R"("character":"a")", "\"character\":\"\xed\xa0\x80\""),
        replaced(plain, R"("character":"a")", "\"character\":\"\t\""),
        replaced(plain, R"("ctrl":false)", R"("ctrl":0)"),
        replaced(plain, R"("ctrl":false)", R"("ctrl":nul)"),
        replaced(plain, R"(,"caps":false)", ""),
        replaced(plain, R"("alt":false)", R"("alt":false,"alt":false)"),
        plain + " ",
        plain + "}",
        plain.substr(0, plain.size() - 1),
        " " + plain,
    };
    for (const std::string& body : bodies) {
        auto decoded = proto::decode_client_message(body);
        auto tree = veltrana::base::json::parse(body);
        // A parse failure is wrapped in the result type of read_client_message, so that syntax
        // errors and record errors are compared in the same way below.
        auto general = tree ? proto::read_client_message(*tree)
                            : veltrana::base::Result<ClientMessage, veltrana::base::json::Error>(
                                  veltrana::base::err(tree.error()));
        // Both routes must agree on success before either the values or the errors are read; past
        // this line, testing one of them is enough.
        ASSERT_EQ(static_cast<bool>(decoded), static_cast<bool>(general)) << body;
        if (decoded) {
            EXPECT_EQ(*decoded, *general) << body;
        } else {
            EXPECT_EQ(decoded.error().to_string(), general.error().to_string()) << body;
        }
    }
    // The written form itself is what the text service sends.
    EXPECT_EQ(plain,
              R"({"Key":{"session":7,"event":{"virtual_key":65,"character":"a","modifiers":{"ctrl":false,)"
              R"("shift":false,"alt":false,"win":false,"caps":false,"english_mode":false,"vietnamese_mode":false}}}})");
}

// The writer is stricter than the reader: an app that is not set is still written, as null,
// although the reader accepts a body without it.
TEST(ClientMessages, WrittenFormIsCompactAndComplete) {
    EXPECT_EQ(written(ClientMessage{proto::OpenSession{7, std::nullopt, 9}}),
              R"({"OpenSession":{"session":7,"app":null,"protocol":9}})");
    EXPECT_EQ(written(indicator_msg(proto::IndicatorCommand::ToggleStatusBar)),
              R"({"Indicator":{"session":1,"command":"ToggleStatusBar"}})");
    EXPECT_EQ(written(ClientMessage{proto::Selection{1, 2, "x", {1, 2, 3, 4}}}),
              R"({"Selection":{"session":1,"request":2,"text":"x","rect":{"left":1,"top":2,"right":3,"bottom":4}}})");
}

// The modifiers are on and off in turn, with ctrl and alt set and shift clear, so a view that
// mixed up neighbours would be noticed. Session 42 replaces the 7 that key puts in.
TEST(ClientMessages, SessionAndView) {
    ClientMessage m = key(U'a', proto::KeyModifiers{true, false, true, false, false, false, false});
    m.set_session(42);
    EXPECT_EQ(m.session(), 42u);
    const auto view = proto::view_of(m);
    EXPECT_EQ(view.kind, vpipe::ClientMessageKind::Key);
    EXPECT_EQ(view.key.virtual_key, 65u);
    EXPECT_EQ(view.key.character, U'a');
    EXPECT_TRUE(view.key.ctrl);
    EXPECT_TRUE(view.key.alt);
    EXPECT_FALSE(view.key.shift);
    EXPECT_EQ(proto::view_of(poll(1)).kind, vpipe::ClientMessageKind::Poll);
}
