// The text service's half of the pipe protocol: client messages written byte
// for byte, server messages read strictly.

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrana-base/json/content.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

#include "shortcut.hpp"

namespace proto = veltrana::platform::pipe::protocol;
namespace vpipe = veltrana::platform::pipe;
namespace config = veltrana::platform::config;
namespace json = veltrana::base::json;
using proto::ClientMessage;
using proto::ServerMessage;
using veltrana::platform::IoError;

namespace {

// The bytes a client message takes on the pipe, without the length prefix that write_frame puts
// before them. The writer appends to its buffer, so the string starts empty and comes back holding
// this one body.
std::string written(const ClientMessage& m) {
    std::string out;
    proto::write_client_message(m, out);
    return out;
}

// The server side goes through a json::Writer, so the same message can also be written in another
// style, as the pretty bodies further down are. This overload uses the writer's default style.
// Tests also compare its output where comparing two messages directly would fail.
std::string written(const ServerMessage& m) {
    std::string out;
    json::Writer w(out);
    proto::write_server_message(w, m);
    return out;
}

// The smallest frame the reader takes: the required fields only.
const std::string minimal_frame =
    R"({"preedit":[],"cursor":0,"candidates":{"items":[]},"highlight":0,"page":0,"page_count":0,)"
    R"("layout":"vertical","theme":"system"})";

// A frame with `extra` members added after the required ones.
std::string frame_with(const std::string& extra) {
    // Works on the text: the closing brace comes off, then a comma, the new members and a fresh
    // brace go on, so `"columns":5` ends up right after `"theme":"system"`. An empty `extra` would
    // leave a comma before the brace and no longer parse. Naming a required member such as `page`
    // gives the frame that member twice.
    std::string f = minimal_frame;
    f.pop_back();
    return f + "," + extra + "}";
}

// The minimal frame listing one candidate, written as `candidate`.
std::string frame_listing(const std::string& candidate) {
    // The empty list is found by its exact spelling, twelve characters without spaces. If
    // minimal_frame were written differently, find would return npos and replace would throw
    // std::out_of_range. `candidate` goes in unchecked, so it may be broken on purpose, or hold
    // several candidates joined by commas.
    std::string f = minimal_frame;
    const std::string empty = R"({"items":[]})";
    return f.replace(f.find(empty), empty.size(), R"({"items":[)" + candidate + "]}");
}

// `extra` becomes a member of KeyResult, beside `frame` and not inside it; members of the frame
// itself go through frame_with. The comma is added just when there is something to follow it, so
// an empty `extra` gives the smallest reply that reads. Both arguments are pasted in as raw JSON.
std::string key_result_with(const std::string& extra, const std::string& frame = minimal_frame) {
    return R"({"KeyResult":{"session":1,"outcome":"Consumed","frame":)" + frame + (extra.empty() ? "" : "," + extra) +
           "}}";
}

// A KeyResult carrying the frame `frame`.
std::string key_result_framed(const std::string& frame) { return key_result_with("", frame); }

// The two required members of `input` are already there, with values equal to the defaults, so a
// test sees the effect of `input_members` alone. The three closing braces end `input`,
// `SessionOpened` and the message.
std::string session_opened_with(const std::string& input_members) {
    return R"({"SessionOpened":{"session":1,"input":{"switch_mode":["shift"],"english_mode":true)" +
           (input_members.empty() ? "" : "," + input_members) + "}}}";
}

// A SessionOpened whose switch_mode is `value`.
std::string switch_mode_of(const std::string& value) {
    // `value` is raw JSON and brings its own quotes: `"shift"` with quotes makes a string, a bare
    // `true` makes a boolean. That lets the same helper build lists, strings and wrong types.
    return R"({"SessionOpened":{"session":1,"input":{"switch_mode":)" + value + R"(,"english_mode":true}}})";
}

ServerMessage decoded(const std::string& body) {
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one. After a failure the test goes on with a default message, which avoids
    // dereferencing a result that holds an error.
    auto m = proto::decode_server_message(body);
    EXPECT_TRUE(m) << body << "\n" << (m ? "" : m.error().to_string());
    return m ? std::move(*m) : ServerMessage{};
}

template <class T>
T decoded_as(const std::string& body) {
    // The message is kept in a local because get_if returns a pointer into it; the value is copied
    // out before the local goes away. If another variant arrived, the pointer is null, the failure
    // is recorded with the body, and the caller gets a default T to go on with.
    ServerMessage m = decoded(body);
    const T* v = std::get_if<T>(&m.value);
    EXPECT_NE(v, nullptr) << body;
    return v ? *v : T{};
}

using proto::testing::shortcut;

// Bytes in, bytes out, for a frame written and read back.
class MemoryStream final : public vpipe::ByteStream {
public:
    // Hands out at most what is left, so a large buffer gets a short read, and 0 once everything
    // has been read. The offset moves by exactly the bytes copied and therefore never passes the
    // end, which keeps the unsigned subtraction from wrapping.
    veltrana::base::Result<std::size_t, IoError> read(std::span<char> buffer) override {
        const std::size_t n = std::min(buffer.size(), data.size() - offset);
        std::memcpy(buffer.data(), data.data() + offset, n);
        offset += n;
        return n;
    }
    // Takes all the bytes at once and adds them at the end, leaving the read offset alone. Several
    // frames can therefore be written first and read back one after another from the same stream.
    veltrana::base::Result<std::size_t, IoError> write(std::span<const char> bytes) override {
        data.append(bytes.data(), bytes.size());
        return bytes.size();
    }
    std::string data;
    // Index of the first unread byte in `data`. Bytes already read stay in `data`, so a test can
    // still look at the whole stream.
    std::size_t offset = 0;
};

}  // namespace

// ---- writing client messages ----------------------------------------------------

TEST(TextServiceCodec, ClientMessagesAreWrittenByteForByte) {
    // The modifiers are filled by position, in the order they appear in the JSON: ctrl, shift,
    // alt, win, caps, english_mode, vietnamese_mode. In no_character the second and fifth are set,
    // so shift and caps come out true. The virtual key is written in decimal, 0x10 as 16.
    proto::Key letter_a{1234, {65, U'a', {}}};
    proto::Key no_character{3, {0x10, std::nullopt, {false, true, false, false, true, false, false}}};
    proto::Key astral{3, {0xE7, U'\U0001F600', {}}};
    struct Case {
        const char* what;
        ClientMessage message;
        std::string bytes;
    };
    // Text is compared as a whole, so member order and spacing count, and an absent optional must
    // appear as null instead of being dropped. Session 18446744073709551615 is the largest 64-bit
    // value and has to keep all its digits. Quotes, backslashes and control characters are
    // escaped, while UTF-8 and the slash pass through unchanged. The rect uses -2147483647 - 1
    // because 2147483648 does not fit an int literal before the minus is applied.
    const std::vector<Case> cases = {
        {"a key in session 1234", {letter_a},
         R"({"Key":{"session":1234,"event":{"virtual_key":65,"character":"a","modifiers":{"ctrl":false,)"
         R"("shift":false,"alt":false,"win":false,"caps":false,"english_mode":false,"vietnamese_mode":false}}}})"},
        {"poll", {proto::Poll{5}}, R"({"Poll":{"session":5}})"},
        {"commit", {proto::Commit{42}}, R"({"Commit":{"session":42}})"},
        {"a key without character", {no_character},
         R"({"Key":{"session":3,"event":{"virtual_key":16,"character":null,"modifiers":{"ctrl":false,)"
         R"("shift":true,"alt":false,"win":false,"caps":true,"english_mode":false,"vietnamese_mode":false}}}})"},
        {"a character beyond the BMP", {astral},
         "{\"Key\":{\"session\":3,\"event\":{\"virtual_key\":231,\"character\":\"\xF0\x9F\x98\x80\",\"modifiers\":"
         "{\"ctrl\":false,\"shift\":false,\"alt\":false,\"win\":false,\"caps\":false,\"english_mode\":false,"
         "\"vietnamese_mode\":false}}}}"},
        {"escapes in text", {proto::Surrounding{9, "q\"b\\n\nu\x01\t\xE4\xB8\xAD/"}},
         "{\"Surrounding\":{\"session\":9,\"text\":\"q\\\"b\\\\n\\nu\\u0001\\t\xE4\xB8\xAD/\"}}"},
        {"open session, app unknown", {proto::OpenSession{7, std::nullopt, 9}},
         R"({"OpenSession":{"session":7,"app":null,"protocol":9}})"},
        {"open session with app", {proto::OpenSession{7, "notepad.exe", 9}},
         R"({"OpenSession":{"session":7,"app":"notepad.exe","protocol":9}})"},
        {"privacy", {proto::Privacy{2, true}}, R"({"Privacy":{"session":2,"private":true}})"},
        {"selection", {proto::Selection{2, 18446744073709551615ULL, "x", {-10, 20, -2147483647 - 1, 2147483647}}},
         R"({"Selection":{"session":2,"request":18446744073709551615,"text":"x",)"
         R"("rect":{"left":-10,"top":20,"right":-2147483648,"bottom":2147483647}}})"},
        {"position candidates", {proto::PositionCandidates{2, {1, 2, 3, 4}}},
         R"({"PositionCandidates":{"session":2,"rect":{"left":1,"top":2,"right":3,"bottom":4}}})"},
        {"mode changed", {proto::ModeChanged{2, true, false}},
         R"({"ModeChanged":{"session":2,"english":true,"vietnamese":false}})"},
        {"indicator", {proto::Indicator{2, proto::IndicatorCommand::OpenSymbolPanel}},
         R"({"Indicator":{"session":2,"command":"OpenSymbolPanel"}})"},
        {"hide candidates", {proto::HideCandidates{0}}, R"({"HideCandidates":{"session":0}})"},
        {"sync mode", {proto::SyncMode{1}}, R"({"SyncMode":{"session":1}})"},
        {"ime switched", {proto::ImeSwitched{1}}, R"({"ImeSwitched":{"session":1}})"},
        {"close session", {proto::CloseSession{18446744073709551615ULL}},
         R"({"CloseSession":{"session":18446744073709551615}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.message), c.bytes) << c.what;
}

TEST(TextServiceCodec, WritingAppendsToTheBufferAndFramesTheBody) {
    // Text already in the buffer has to survive, so a caller can gather output in one string.
    std::string buffer = "head";
    proto::write_client_message(ClientMessage{proto::Poll{5}}, buffer);
    EXPECT_EQ(buffer, R"(head{"Poll":{"session":5}})");

    MemoryStream stream;
    ASSERT_TRUE(vpipe::write_frame(stream, ClientMessage{proto::Poll{5}}));
    // The prefix is the body's length as four bytes, lowest first: the body has 22 characters,
    // which is 0x16. The explicit count of 4 is needed because a string built from the bare
    // literal would stop at its first zero byte.
    EXPECT_EQ(stream.data, std::string("\x16\0\0\0", 4) + R"({"Poll":{"session":5}})");
}

// ---- reading server messages ----------------------------------------------------

namespace {

// A frame with nearly every field moved off its default, so a field dropped by the writer or the
// reader shows up as an inequality. Other tests change a copy of it, and the inline text test
// depends on its preedit segments; altering those means altering the expected strings there too.
proto::Frame rich_frame() {
    proto::Frame f;
    f.preedit = {{"ni", proto::SegmentKind::Typed}, {"h", proto::SegmentKind::Corrected},
                 {"ao", proto::SegmentKind::Rest}, {"q", proto::SegmentKind::AuxCode}};
    f.preedit_mode = config::PreeditMode::Inline;
    f.cursor = 4;
    // Travels as an array of two elements, the segments and then the number. Arrays of one or
    // three elements are refused in the malformed cases.
    f.window_preedit = proto::WindowPreedit{{{"ni hao", proto::SegmentKind::Typed}}, 6};
    proto::Candidate chinese;
    chinese.text = "你好";
    chinese.kind = proto::CandidateKind::Chinese;
    chinese.syllables = {"ni", "hao"};
    chinese.reading = "nǐ hǎo";
    chinese.aux_code = "rn";
    proto::Translation t;
    t.language = proto::Language::German;
    // The two senses cover both sides of each optional: the first has them all, the second has
    // none. The second text holds quotes, a backslash, a newline and a control character, so it
    // comes back equal only if writing and reading agree on the escapes.
    t.senses = {{proto::PartOfSpeech::Interjection, "hallo", "ha-lo", "/haˈloː/", true},
                {std::nullopt, "\"grüß\\dich\"\n\x01", std::nullopt, std::nullopt, false}};
    chinese.translation = t;
    proto::Candidate custom;
    custom.text = "😀";
    custom.kind = proto::CandidateKind::Custom;
    custom.custom_position = 3;
    proto::Candidate generated;
    generated.text = "x";
    generated.kind = proto::CandidateKind::Generated;
    generated.syllables = {"x"};
    f.candidates.items = {chinese, custom, generated};
    // One list for each of the three candidates, the middle one empty to show that an empty list
    // keeps its place. The ranges fit the UTF-8 bytes of the texts: {0, 3} and {3, 6} cover the
    // two characters of 你好, three bytes each, and {0, 1} covers x.
    f.differs = {{{0, 3}, {3, 6}}, {}, {{0, 1}}};
    f.highlight = proto::no_highlight;
    f.page = 2;
    // The largest 64-bit value. A reader that went through a double would round it, so this checks
    // that counts are read as integers.
    f.page_count = 18446744073709551615ULL;
    f.layout = config::LayoutMode::Horizontal;
    f.columns = 5;
    // 0.1f has no exact binary form, so the digits written must be enough to bring back the very
    // same float; equality of the frames depends on it.
    f.column_ems = {1.5f, 0.1f, 3.0f};
    f.theme = config::Appearance::Dark;
    f.aux_code_show = true;
    f.translation_pos = true;
    f.english_reading_ipa = true;
    f.sentence = "你好世界";
    // Present but empty, which must stay different from no notice at all.
    f.notice = "";
    f.symbol_panel = true;
    f.panel_text_box = true;
    return f;
}

// Each setting except next_word differs from its default: the booleans that default to true are
// false here, the others true, and shift is joined by the remaining switch keys. A setting lost on
// the way would read back as its default and break the equality. next_word stays unset to cover a
// shortcut without a key.
proto::InputSettings rich_settings() {
    proto::InputSettings s;
    s.toggle_punctuation = shortcut(U'.', true, false, false, false);
    s.switch_mode = {true, true, true};
    s.english_mode = false;
    s.double_shift_input = config::ThirdInputMethod::Vietnamese;
    s.shift_letter_compose = true;
    s.restore_mode = true;
    s.toggle_traditional = shortcut(U'f', true, true, false, false);
    s.english_candidates = false;
    s.predict = shortcut(U'7', false, false, true, true);
    s.show_english_pronunciation = true;
    s.single_chars = shortcut(U'z', true, true, true, true);
    s.next_word = {};
    return s;
}

}  // namespace

TEST(TextServiceCodec, EveryServerMessageRoundTrips) {
    proto::KeyResult key;
    key.session = 18446744073709551615ULL;
    key.outcome = proto::KeyOutcome::Passthrough;
    key.commit = "提交";
    key.frame = rich_frame();
    key.english = true;
    key.caret = proto::CaretMove::skip(U'\uFF09');
    // The second reply covers what the first does not: the other caret move with the largest
    // 32-bit count, no commit, and an `english` that is present and false. That last value must
    // not come back as none.
    proto::KeyResult back = key;
    back.caret = proto::CaretMove::back(4294967295u);
    back.english = false;
    back.commit.reset();
    proto::KeyResult bare;  // empty frame, every optional none
    bare.session = 1;
    proto::ModeSync sync;
    sync.session = 4;
    sync.english = false;
    sync.vietnamese = true;
    sync.input = rich_settings();
    sync.indicator = {true, false, true, false, true};
    proto::InputSettings none_switch = rich_settings();
    // All three switch keys off is not the default, which has shift on, so the empty set has to be
    // written out and read back as empty.
    none_switch.switch_mode = {};
    const std::vector<ServerMessage> messages = {
        {proto::SessionOpened{1, rich_settings()}},
        {proto::SessionOpened{2, none_switch}},
        {proto::SessionOpened{3, proto::default_input_settings()}},
        {key},
        {back},
        {bare},
        {proto::Committed{5, "文字"}},
        {proto::Committed{5, std::nullopt}},
        {proto::Update{6, rich_frame(), "x"}},
        {proto::Update{6, proto::Frame{}, std::nullopt}},
        {sync},
        {proto::ModeSync{7, std::nullopt, std::nullopt, proto::default_input_settings(), {}}},
        {proto::RequestSelection{8, 18446744073709551615ULL}},
    };
    for (const ServerMessage& m : messages) {
        const std::string body = written(m);
        // ASSERT ends the whole test at the first body that does not read, because the next line
        // dereferences the result.
        auto back_again = proto::decode_server_message(body);
        ASSERT_TRUE(back_again) << body << "\n" << back_again.error().to_string();
        EXPECT_EQ(*back_again, m) << body;

        // And through a frame on a stream, as the text service receives it.
        MemoryStream stream;
        ASSERT_TRUE(vpipe::write_frame(stream, m));
        auto framed = vpipe::read_frame<ServerMessage>(stream);
        // Two layers are checked before the message is touched: the result may hold an error, and
        // the value inside it may be empty. Hence the double star below.
        ASSERT_TRUE(framed && *framed) << body;
        EXPECT_EQ(**framed, m);
    }
}

TEST(TextServiceCodec, TheRepliesOfEveryKeyReadAsTheFullReaderReadsThem) {
    // The replies of every key are read straight from the tokens; whatever
    // that reading takes or leaves, the message or the error is the one the
    // reader of the whole tree gives.
    proto::Frame plain = rich_frame();
    // Removing the translations and replacing the widths gives a simpler reply than rich_frame;
    // `translated` below puts the full frame back, so candidates with and without translations are
    // both compared.
    for (proto::Candidate& c : plain.candidates.items) c.translation.reset();
    plain.column_ems = {1, 2.5f};
    proto::KeyResult key{3, proto::KeyOutcome::Consumed, "了", plain, std::nullopt, std::nullopt};
    proto::KeyResult with_caret = key;
    with_caret.caret = proto::CaretMove::back(2);
    proto::KeyResult translated = key;
    translated.frame = rich_frame();
    std::vector<std::string> bodies;
    for (const ServerMessage& m : {ServerMessage{key}, ServerMessage{with_caret}, ServerMessage{translated},
                                   ServerMessage{proto::Update{6, plain, "x"}}, ServerMessage{proto::KeyResult{}},
                                   ServerMessage{proto::Update{}}}) {
        bodies.push_back(written(m));
        std::string pretty;
        // The same message with white space between its tokens, so both readers also have to agree
        // on input that is not compact.
        json::Writer w(pretty, json::Style::Pretty);
        proto::write_server_message(w, m);
        bodies.push_back(pretty);
    }
    const std::string one_candidate = R"({"text":"a","kind":"Chinese","syllables":["a"]})";
    // The loop below asks that the two readers agree, not which outcome a form has, so a new form
    // can be added without working out its error text. Some forms sit on either side of a limit:
    // 20 nested arrays against 200. The NUL is added as a std::string of length one, because in a
    // literal it would end the text and the `x` after it would be lost.
    const std::vector<std::string> forms = {
        // Accepted forms beyond the plain one.
        key_result_framed(minimal_frame),
        key_result_framed(frame_with(R"("future":{"a":[1,{"b":null}],"c":-1.5},"page":3)")),
        key_result_framed(frame_listing(R"({"x":[[]],"syllables":[],"kind":{"Code":null},"text":"b","y":1})")),
        key_result_framed(frame_listing(R"({"text":"b","kind":{"Custom":7},"syllables":["b"],"aux_code":null})")),
        key_result_framed(frame_with(R"("column_ems":[1,-2,-0,1.5e3,1e39,null])")),
        key_result_framed(frame_with(R"("window_preedit":[[{"kind":"Rest","text":"a","z":0}],1])")),
        key_result_framed(frame_with(R"("differs":[[{"end":2,"start":1}],[]])")),
        key_result_with(R"("caret":null,"english":true,"commit":"\"\\\u00e9\ud83d\ude00\n")"),
        R"({"KeyResult":{"session":1,"outcome":{"Passthrough":null},"frame":)" + minimal_frame + "}}",
        R"( {"Update" : {"frame":)" + minimal_frame + R"(, "session" : 2 } } )",
        key_result_framed(frame_with(R"("deep":)" + std::string(20, '[') + std::string(20, ']'))),
        // Refused ones.
        key_result_framed(frame_with(R"("page":3,"page":3)")),
        key_result_framed(frame_listing(R"({"text":"a","kind":"Custom","syllables":[]})")),
        key_result_framed(frame_listing(R"({"text":"a","kind":{"Custom":1,"Code":null},"syllables":[]})")),
        key_result_framed(frame_listing(R"({"text":"a","syllables":[]})")),
        key_result_framed(frame_listing(R"({"text":1,"kind":"Chinese","syllables":[]})")),
        key_result_framed(frame_with(R"("differs":[[{"start":0,"end":1,"x":0}]])")),
        key_result_framed(frame_with(R"("column_ems":["1"])")),
        key_result_framed(frame_with(R"("window_preedit":[[],1,2])")),
        key_result_framed(frame_with(R"("layout":"sideways")")),
        key_result_framed(frame_with(R"("deep":)" + std::string(200, '[') + std::string(200, ']'))),
        key_result_with(R"("caret":{"Back":-1})"),
        key_result_with(R"("commit":"\ud800")"),
        key_result_framed(minimal_frame) + std::string(1, '\0') + "x",
        "\xEF\xBB\xBF" + key_result_framed(minimal_frame),
        key_result_framed(minimal_frame) + "{}",
        R"({"KeyResult":{"session":1.0,"outcome":"Consumed","frame":)" + minimal_frame + "}}",
        R"({"KeyResult":{"session":1,"outcome":"Consumed"}})",
        R"({"Update":{"session":1,"frame":)" + minimal_frame + R"(},"Committed":{"session":1}})",
        R"({"Update":{"session":1,"frame":)" + frame_listing(one_candidate + "," + one_candidate) + "}}",
        R"({"Update":{"session":1,"frame":{"preedit":[{"text":"a","kind":"Typed"},]}}})",
    };
    bodies.insert(bodies.end(), forms.begin(), forms.end());
    for (const std::string& body : bodies) {
        auto quick = proto::decode_server_message(body);
        auto tree = json::parse(body);
        // A syntax error from the parser is wrapped in the same result type the tree reader
        // returns. Both branches of the conditional then have one type, and bodies that fail to
        // parse are compared just like bodies that parse but do not fit the message.
        auto full = tree ? proto::read_server_message(*tree)
                         : veltrana::base::Result<ServerMessage, json::Error>(veltrana::base::err(tree.error()));
        // Both readers must first agree on success or failure. The text is built when they
        // disagree, and then exactly one of them holds an error: the full reader if the quick one
        // succeeded, otherwise the quick one.
        ASSERT_EQ(bool(quick), bool(full)) << body << "\n" << (quick ? full.error() : quick.error()).to_string();
        // NaN is not equal to itself, so comparing the messages directly would fail for a body
        // with a null width even when both readers did the same. Written out, such a width is null
        // on both sides.
        if (quick) {
            // Compared as written: a width that is no number reads as NaN.
            EXPECT_EQ(written(*quick), written(*full)) << body;
        } else {
            // Compares the error objects, not just their message texts.
            EXPECT_EQ(quick.error(), full.error()) << body;
        }
    }
}

TEST(TextServiceCodec, AWidthThatIsNotFiniteKeepsTheReply) {
    proto::Update update{6, rich_frame(), std::nullopt};
    // JSON has no number for infinity or NaN, so both are written as null, and null reads back as
    // NaN. The infinity is therefore not restored; what counts is that one odd width does not cost
    // the whole reply.
    update.frame.column_ems = {1.5f, std::numeric_limits<float>::infinity(), std::nanf("")};
    const std::string body = written(ServerMessage{update});
    ASSERT_NE(body.find("[1.5,null,null]"), std::string::npos) << body;
    auto back = proto::decode_server_message(body);
    ASSERT_TRUE(back) << back.error().to_string();
    // A reference into `back`, which has to stay alive while the widths are checked.
    const auto& ems = std::get<proto::Update>(back->value).frame.column_ems;
    ASSERT_EQ(ems.size(), 3u);
    EXPECT_EQ(ems[0], 1.5f);
    EXPECT_TRUE(std::isnan(ems[1]) && std::isnan(ems[2]));
}

TEST(TextServiceCodec, AbsentFieldsTakeTheirDefaults) {
    // `commit`, `english` and `caret` are optionals, so the EXPECT_FALSE checks ask whether a
    // value is present. An `english` that was present and false would fail here.
    const auto r = decoded_as<proto::KeyResult>(key_result_with(""));
    EXPECT_EQ(r.outcome, proto::KeyOutcome::Consumed);
    EXPECT_FALSE(r.commit);
    EXPECT_FALSE(r.english);
    EXPECT_FALSE(r.caret);
    // A frame of its required fields only.
    EXPECT_EQ(r.frame, proto::Frame{});
    // The comparison with Frame{} would still hold if a default changed on both sides, so a few
    // defaults are also pinned by value.
    EXPECT_EQ(r.frame.preedit_mode, config::PreeditMode::Both);
    EXPECT_EQ(r.frame.columns, 0u);
    EXPECT_FALSE(r.frame.notice);

    // Explicit null reads as none where a field can be none.
    const auto nulls = decoded_as<proto::KeyResult>(key_result_with(R"("commit":null,"english":null,"caret":null)"));
    EXPECT_FALSE(nulls.commit || nulls.english || nulls.caret);

    // Everything but the session is left out, and the missing `input` becomes the default
    // settings. An explicit null for `input` is another matter: the malformed cases expect it to
    // be refused.
    const auto sync = decoded_as<proto::ModeSync>(R"({"ModeSync":{"session":3}})");
    EXPECT_EQ(sync.session, 3u);
    EXPECT_FALSE(sync.english);
    EXPECT_FALSE(sync.vietnamese);
    EXPECT_EQ(sync.indicator, proto::IndicatorState{});
    EXPECT_EQ(sync.input, proto::default_input_settings());
    // Spelled out one by one because default_input_settings() appears on both sides of the
    // comparison above; a change to a default would otherwise go unnoticed.
    const proto::InputSettings& d = sync.input;
    EXPECT_TRUE(d.switch_mode.shift && !d.switch_mode.control && !d.switch_mode.ctrl_alt_space);
    EXPECT_TRUE(d.english_mode);
    EXPECT_TRUE(d.english_candidates);
    EXPECT_FALSE(d.toggle_punctuation.is_set() || d.toggle_traditional.is_set() || d.predict.is_set() ||
                 d.single_chars.is_set() || d.next_word.is_set());
    EXPECT_FALSE(d.shift_letter_compose || d.restore_mode || d.show_english_pronunciation);
    EXPECT_EQ(d.double_shift_input, config::ThirdInputMethod::Off);

    // InputSettings of its two required fields: English candidates default on.
    const auto opened = decoded_as<proto::SessionOpened>(session_opened_with(""));
    EXPECT_EQ(opened.input, proto::default_input_settings());

    // `text`, `kind` and `syllables` are enough for a candidate, even with an empty syllable list.
    const auto candidate = decoded_as<proto::KeyResult>(
        key_result_framed(frame_listing(R"({"text":"a","kind":"Code","syllables":[]})")));
    ASSERT_EQ(candidate.frame.candidates.items.size(), 1u);
    const proto::Candidate& c = candidate.frame.candidates.items[0];
    EXPECT_EQ(c.kind, proto::CandidateKind::Code);
    EXPECT_FALSE(c.reading || c.translation || c.aux_code);
}

TEST(TextServiceCodec, AcceptedForms) {
    struct Case {
        const char* what;
        std::string body;
        std::string same_as;  // empty: only that it reads
    };
    const std::string consumed = key_result_with("");
    // Each body is compared with the message its plainer twin decodes to. Unknown members are
    // skipped wherever they stand, here before and after the known members of KeyResult and inside
    // the frame, and however deep their values go within the nesting limit.
    const std::vector<Case> cases = {
        {"a unit variant as a one-key object", R"({"KeyResult":{"session":1,"outcome":{"Consumed":null},"frame":)" +
                                                   minimal_frame + "}}",
         consumed},
        {"unknown member with a deep value",
         R"({"KeyResult":{"x":{"a":[[[{"b":[1,2.5,"s",null,true]}]]]},"session":1,"outcome":"Consumed","frame":)" +
             frame_with(R"("zz":[{"q":{}}])") + R"(,"later":{"k":[]}}})",
         consumed},
        {"white space everywhere", " \n{ \"KeyResult\" :\t{\"session\":1 ,\"outcome\":\"Consumed\",\"frame\":" +
                                       minimal_frame + "} }\r\n ",
         consumed},
        {"largest session", R"({"RequestSelection":{"session":18446744073709551615,"request":0}})", ""},
        {"null vietnamese", R"({"ModeSync":{"session":1,"vietnamese":null}})", R"({"ModeSync":{"session":1}})"},
    };
    for (const Case& c : cases) {
        auto m = proto::decode_server_message(c.body);
        ASSERT_TRUE(m) << c.what << ": " << m.error().to_string();
        if (!c.same_as.empty()) {
            EXPECT_EQ(*m, decoded(c.same_as)) << c.what;
        }
    }

    // `value` is raw JSON. The lambda returns an optional, and an empty optional never equals a
    // caret move, so the checks below also prove that a move was read.
    auto caret = [](const std::string& value) {
        return decoded_as<proto::KeyResult>(key_result_with(R"("caret":)" + value)).caret;
    };
    EXPECT_EQ(caret(R"({"Back":2})"), proto::CaretMove::back(2));
    // The emoji is four bytes in UTF-8 but one code point, and one code point is what Skip takes;
    // "ab" is refused in the malformed cases.
    EXPECT_EQ(caret(R"({"Skip":"😀"})"), proto::CaretMove::skip(U'\U0001F600'));

    // Custom carries its number inside the object, as {"Custom":3}, and the number lands in
    // custom_position. The bare string "Custom" has none and is refused.
    const auto custom = decoded_as<proto::KeyResult>(
        key_result_framed(frame_listing(R"({"text":"a","kind":{"Custom":3},"syllables":[]})")));
    ASSERT_EQ(custom.frame.candidates.items.size(), 1u);
    EXPECT_EQ(custom.frame.candidates.items[0].kind, proto::CandidateKind::Custom);
    EXPECT_EQ(custom.frame.candidates.items[0].custom_position, 3u);

    // Whole and negative numbers are accepted as widths. 1e40 is past the largest float, about
    // 3.4e38, and becomes infinity instead of an error, in keeping with the rule that a strange
    // width does not lose the reply.
    const auto ems = decoded_as<proto::KeyResult>(key_result_framed(frame_with(R"("column_ems":[1,-2,0.1,1e40])")));
    ASSERT_EQ(ems.frame.column_ems.size(), 4u);
    EXPECT_EQ(ems.frame.column_ems[0], 1.0f);
    EXPECT_EQ(ems.frame.column_ems[1], -2.0f);
    EXPECT_EQ(ems.frame.column_ems[2], 0.1f);
    EXPECT_EQ(ems.frame.column_ems[3], std::numeric_limits<float>::infinity());
}

TEST(TextServiceCodec, SwitchKeysAndShortcuts) {
    struct Case {
        std::string value;
        config::SwitchKeys keys;
    };
    // The flags stand in the order shift, control, ctrl_alt_space. A single string works like a
    // list of one, and the space combination sets the third flag with or without alt. `none`,
    // `off`, `disabled` and an empty list clear all three, but `none` counts as a word of its own:
    // inside a list it is refused.
    const std::vector<Case> accepted = {
        {R"("ctrl+space")", {false, false, true}},
        {R"("control+alt+space")", {false, false, true}},
        {R"(["shift","control"])", {true, true, false}},
        {R"(["ctrl","ctrl+alt+space","control+space"])", {false, true, true}},
        {R"("shift")", {true, false, false}},
        {R"("none")", {}},
        {R"("off")", {}},
        {R"("disabled")", {}},
        {R"([])", {}},
    };
    for (const Case& c : accepted) {
        EXPECT_EQ(decoded_as<proto::SessionOpened>(switch_mode_of(c.value)).input.switch_mode, c.keys) << c.value;
    }

    // Shows how shortcut text is normalised: modifier names in either case and any order,
    // `control` and `ctrl` alike, `win` setting the command flag. The key T is stored as
    // lower-case t, and the shift flag comes from the written modifier, not from the capital. Null
    // leaves the shortcut unset.
    const auto opened = decoded_as<proto::SessionOpened>(session_opened_with(
        R"("toggle_punctuation":"Ctrl+.","predict":"control+shift+T","next_word":null,"single_chars":"win+alt+9")"));
    EXPECT_EQ(opened.input.toggle_punctuation, shortcut(U'.', true, false, false, false));
    EXPECT_EQ(opened.input.predict, shortcut(U't', true, true, false, false));
    EXPECT_FALSE(opened.input.next_word.is_set());
    EXPECT_EQ(opened.input.single_chars, shortcut(U'9', false, false, true, true));
}

// Pins the wording of errors as well as the refusal, so rewording a message in the reader means
// updating it here.
TEST(TextServiceCodec, MalformedMessagesAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::string body;
        std::string message;  // the whole error text, position left out
    };
    // Some texts follow from how numbers are read. 18446744073709551616 is one past the 64-bit
    // range, so it is taken as a floating point number and reported rounded, as
    // 18446744073709552000.0; 1e3 is likewise reported as 1000.0. With several fields missing, the
    // first is named, `session` before `outcome` and `frame`. The segment case works on a copy of
    // minimal_frame, replacing the twelve characters `"preedit":[]` after the opening brace. Deep
    // nesting is refused even inside a member that would be skipped.
    const std::vector<Case> cases = {
        {"empty body", "", "EOF while parsing a value"},
        {"broken JSON", R"({"Committed":{"session":1,}})", "trailing comma"},
        {"trailing bytes", R"({"Committed":{"session":1}} x)", "trailing characters"},
        {"not an object", R"(["Committed"])", "invalid type: sequence, expected struct variant"},
        {"a bare variant name", R"("Committed")", "invalid type: string \"Committed\", expected struct variant"},
        {"no variant", "{}", "invalid value: map, expected map with a single key"},
        {"unknown variant", R"({"Hello":{"session":1}})",
         "unknown variant `Hello`, expected one of `SessionOpened`, `KeyResult`, `Committed`, `Update`, "
         "`ModeSync`, `RequestSelection`"},
        {"variant name in another case", R"({"committed":{"session":1}})",
         "unknown variant `committed`, expected one of `SessionOpened`, `KeyResult`, `Committed`, `Update`, "
         "`ModeSync`, `RequestSelection`"},
        {"a second variant", R"({"Committed":{"session":1},"Poll":{}})",
         "unexpected member `Poll`, expected map with a single key"},
        {"record as an array", R"({"RequestSelection":[1,2]})",
         "invalid type: sequence, expected struct RequestSelection"},
        {"record as null", R"({"Committed":null})", "invalid type: unit value, expected struct Committed"},
        {"session opened without input", R"({"SessionOpened":{"session":1}})", "missing field `input`"},
        {"the first missing field is named", R"({"KeyResult":{"commit":null}})", "missing field `session`"},
        {"session given twice, same number", R"({"Committed":{"session":1,"session":1}})",
         "duplicate field `session`"},
        {"negative session", R"({"Committed":{"session":-1}})", "invalid value: integer `-1`, expected u64"},
        {"session with a fraction", R"({"Committed":{"session":1.0}})",
         "invalid type: floating point `1.0`, expected u64"},
        {"session with an exponent", R"({"Committed":{"session":1e3}})",
         "invalid type: floating point `1000.0`, expected u64"},
        {"session past 64 bits", R"({"Committed":{"session":18446744073709551616}})",
         "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {"back count past 32 bits", key_result_with(R"("caret":{"Back":4294967296})"),
         "invalid value: integer `4294967296`, expected u32"},
        {"bare Back", key_result_with(R"("caret":"Back")"), "invalid type: unit variant, expected newtype variant"},
        {"skip of two characters", key_result_with(R"("caret":{"Skip":"ab"})"),
         "invalid value: string \"ab\", expected a character"},
        {"unknown caret move", key_result_with(R"("caret":{"Forward":1})"),
         "unknown variant `Forward`, expected `Back` or `Skip`"},
        {"bare Custom", key_result_framed(frame_listing(R"({"text":"a","kind":"Custom","syllables":[]})")),
         "invalid type: unit variant, expected newtype variant"},
        {"unit kind with a value", key_result_framed(frame_listing(R"({"text":"a","kind":{"Code":1},"syllables":[]})")),
         "invalid type: integer `1`, expected unit"},
        {"outcome in lower case", R"({"KeyResult":{"session":1,"outcome":"consumed","frame":)" + minimal_frame + "}}",
         "unknown variant `consumed`, expected `Consumed` or `Passthrough`"},
        {"outcome object of two keys",
         R"({"KeyResult":{"session":1,"outcome":{"Consumed":null,"Passthrough":null},"frame":)" + minimal_frame + "}}",
         "invalid value: map, expected map with a single key"},
        {"null columns", key_result_framed(frame_with(R"("columns":null)")),
         "invalid type: unit value, expected u64"},
        {"null preedit mode", key_result_framed(frame_with(R"("preedit_mode":null)")),
         "invalid type: unit value, expected string or map"},
        {"window preedit of one element", key_result_framed(frame_with(R"("window_preedit":[[]])")),
         "invalid length 1, expected a tuple of size 2"},
        {"window preedit of three elements", key_result_framed(frame_with(R"("window_preedit":[[],0,0])")),
         "invalid length 3, expected a tuple of size 2"},
        {"unknown member in a range", key_result_framed(frame_with(R"("differs":[[{"start":0,"end":1,"x":0}]])")),
         "unknown field `x`, expected `start` or `end`"},
        {"range without end", key_result_framed(frame_with(R"("differs":[[{"start":0}]])")),
         "missing field `end`"},
        {"range with start twice", key_result_framed(frame_with(R"("differs":[[{"start":0,"start":0,"end":1}]])")),
         "duplicate field `start`"},
        {"frame without theme", R"({"Update":{"session":1,"frame":{"preedit":[],"cursor":0,"candidates":{"items":[]},)"
                                 R"("highlight":0,"page":0,"page_count":0,"layout":"vertical"}}})",
         "missing field `theme`"},
        {"segment of an unknown kind",
         key_result_framed(std::string(minimal_frame).replace(1, 12, R"("preedit":[{"text":"a","kind":"Plain"}])")),
         "unknown variant `Plain`, expected one of `Typed`, `Rest`, `Corrected`, `AuxCode`"},
        {"a boolean given as a number", R"({"ModeSync":{"session":1,"indicator":{"status_bar":1}}})",
         "invalid type: integer `1`, expected a boolean"},
        {"null input of a mode sync", R"({"ModeSync":{"session":1,"input":null}})",
         "invalid type: unit value, expected struct InputSettings"},
        {"unknown switch key", switch_mode_of(R"("alt")"),
         "未知的中英切换键「alt」"},
        {"unknown switch key in a list", switch_mode_of(R"(["shift","none"])"),
         "未知的中英切换键「none」"},
        {"switch keys as a boolean", switch_mode_of("true"),
         "invalid type: boolean `true`, expected 切换键列表，如 [\"shift\", \"control\"]"},
        {"input without english mode", R"({"SessionOpened":{"session":1,"input":{"switch_mode":"shift"}}})",
         "missing field `english_mode`"},
        {"shortcut without modifier", session_opened_with(R"("predict":"+t")"), "no modifier given"},
        {"shortcut without plus", session_opened_with(R"("predict":"t")"), "expected modifiers+key, got \"t\""},
        {"shortcut with a long key", session_opened_with(R"("predict":"ctrl+ab")"),
         "key must be a single character: \"ab\""},
        {"shortcut with an unknown modifier", session_opened_with(R"("predict":"hyper+t")"), "unknown modifier: hyper"},
        {"shortcut as a number", session_opened_with(R"("predict":5)"), "invalid type: integer `5`, expected a string"},
        {"unknown double shift mode", session_opened_with(R"("double_shift_input":"english")"),
         "unknown variant `english`, expected `off` or `vietnamese`"},
        {"text that is not UTF-8", "{\"Committed\":{\"session\":1,\"text\":\"\xFF\"}}", "invalid unicode code point"},
        {"a lone surrogate", R"({"Committed":{"session":1,"text":"\ud800"}})", "lone leading surrogate in hex escape"},
        {"nesting past the cap in a skipped member",
         R"({"Committed":{"session":1,"deep":)" + std::string(200, '[') + std::string(200, ']') + "}}",
         "recursion limit exceeded"},
    };
    for (const Case& c : cases) {
        auto m = proto::decode_server_message(c.body);
        ASSERT_FALSE(m) << c.what;
        EXPECT_EQ(m.error().message, c.message) << c.what;
        // Lines count from 1, so even the empty body must report a line above 0. The message field
        // leaves the position out; to_string adds it, which the next check confirms.
        EXPECT_GT(m.error().line, 0u) << c.what << ": the error says where reading stopped";
        EXPECT_NE(m.error().to_string().find(" at line "), std::string::npos) << c.what;
    }

    // A frame that does not decode is the frame reader's JSON error, and the
    // stream stands at the next frame.
    MemoryStream stream;
    // The raw body goes through write_frame_body because write_frame starts from a message and
    // could not produce one without `input`. The good frame is written behind it before anything
    // is read.
    ASSERT_TRUE(vpipe::write_frame_body(stream, R"({"SessionOpened":{"session":1}})"));
    ASSERT_TRUE(vpipe::write_frame(stream, ServerMessage{proto::Committed{2, "x"}}));
    auto bad = vpipe::read_frame<ServerMessage>(stream);
    ASSERT_FALSE(bad);
    // rfind with position 0 can match at the start and nowhere else, so this tests the beginning
    // of the text and leaves the column number open.
    EXPECT_EQ(bad.error().to_string().rfind("json: missing field `input` at line 1 column ", 0), 0u)
        << bad.error().to_string();
    // Reading the good frame here proves that the bad body was consumed in full. If bytes of it
    // were left over, they would be taken for the next length prefix.
    auto next = vpipe::read_frame<ServerMessage>(stream);
    ASSERT_TRUE(next && *next);
    // Given a name because the comma between the braces would split the macro's arguments; the
    // preprocessor respects parentheses, not braces.
    const ServerMessage committed{proto::Committed{2, "x"}};
    EXPECT_EQ(**next, committed);
}

TEST(TextServiceCodec, InlineTextAndActivity) {
    proto::Frame f;
    EXPECT_EQ(proto::inline_composition_text(f), "");
    EXPECT_FALSE(proto::frame_is_active(f));
    // An open symbol panel makes the frame active by itself, with no preedit and no candidates.
    f.symbol_panel = true;
    EXPECT_TRUE(proto::frame_is_active(f));

    f = rich_frame();
    // Typed "ni", Rest "ao" and AuxCode "q" are joined in order, and the Corrected "h" between
    // them is dropped. Inline and Both give the same text; Window gives none, whatever the
    // segments are.
    EXPECT_EQ(proto::inline_composition_text(f), "niaoq");  // the correction is left out
    f.preedit_mode = config::PreeditMode::Both;
    EXPECT_EQ(proto::inline_composition_text(f), "niaoq");
    f.preedit_mode = config::PreeditMode::Window;
    EXPECT_EQ(proto::inline_composition_text(f), "");

    proto::Frame listed;
    // One candidate is enough to be active, even a default one with no preedit beside it.
    listed.candidates.items.resize(1);
    EXPECT_TRUE(proto::frame_is_active(listed));
    proto::Frame composed;
    // A lone Corrected segment makes the frame active although its inline text is empty. The mode
    // is still the default Both, so the text is empty because of the segment's kind. Activity
    // therefore cannot be worked out from the inline text.
    composed.preedit = {{"h", proto::SegmentKind::Corrected}};
    EXPECT_TRUE(proto::frame_is_active(composed));
    EXPECT_EQ(proto::inline_composition_text(composed), "");
}
