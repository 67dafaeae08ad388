/*
 * Checks the conversion between engine records and wire records, and the JSON text the wire
 * writers make of them. A value starts in engine form, goes through to_wire, and is then compared
 * field by field, turned back with from_wire, or written out and matched against literal text. One
 * fully filled candidate feeds several tests and has its expected JSON beside it, so the two have
 * to be edited together. The JSON is compared as whole strings, which pins member order, explicit
 * nulls and the lack of spacing as well as the values.
 */
#include "dispatch/wire.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace veltrana::server::dispatch {
namespace {

namespace query = core::engine::query;
namespace json = base::json;

// Each call writes into a new string, so the result holds the JSON of that one value. The text is
// taken from out straight after the writer returns, with no closing step on the json::Writer.
template <class T, class F>
std::string written(F writer, const T& value) {
    std::string out;
    json::Writer w(out);
    writer(w, value);
    return out;
}

// Every field set, both optional sense members present in one sense and
// absent in the other, and a text that needs escaping.
core::Candidate full_candidate() {
    core::Candidate c;
    c.text = "\xE4\xBD\xA0\"\t\xE5\xA5\xBD";  // 你"<tab>好
    c.kind = core::CandidateKind::Custom;
    // Comes out as the payload of the kind: Custom with position 2 is written as {"Custom":2},
    // while a kind without a payload is a plain string.
    c.custom_position = 2;
    c.syllables = {"ni", "hao"};
    c.reading = "ni3 hao3";
    core::Translation t;
    t.language = core::Language::English;
    // The pronunciation is spelled as UTF-8 bytes. A hex escape swallows every hex digit that
    // follows it, so a letter from a to f straight after one would change the byte; the l here is
    // not a hex digit and ends the escape.
    t.senses.push_back(
        core::Sense{core::PartOfSpeech::Interjection, "hello", "he-lo", "h\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A", true});
    t.senses.push_back(core::Sense{std::nullopt, "hi", std::nullopt, std::nullopt, false});
    c.translation = t;
    c.aux_code = "rv";
    return c;
}

// The UTF-8 bytes of the text are expected unchanged, while the quote and the tab inside it become
// \" and \t. Absent members of the second sense are expected as null, not left out.
const std::string full_candidate_json =
    "{\"text\":\"\xE4\xBD\xA0\\\"\\t\xE5\xA5\xBD\",\"kind\":{\"Custom\":2},\"syllables\":[\"ni\",\"hao\"],"
    "\"reading\":\"ni3 hao3\",\"translation\":{\"language\":\"English\",\"senses\":["
    "{\"part_of_speech\":\"Interjection\",\"text\":\"hello\",\"reading\":\"he-lo\","
    "\"pronunciation\":\"h\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A\",\"fresh\":true},"
    "{\"part_of_speech\":null,\"text\":\"hi\",\"reading\":null,\"pronunciation\":null,\"fresh\":false}]},"
    "\"aux_code\":\"rv\"}";

TEST(Wire, FullCandidateIsWrittenInProtocolForm) {
    EXPECT_EQ(written(wire::write_candidate, to_wire(full_candidate())), full_candidate_json);

    // A candidate with nothing but its text set pins the defaults: the kind is Chinese, the
    // syllables are an empty list, and the three optional members are written as null.
    core::Candidate bare;
    bare.text = "x";
    EXPECT_EQ(written(wire::write_candidate, to_wire(bare)),
              R"({"text":"x","kind":"Chinese","syllables":[],"reading":null,"translation":null,"aux_code":null})");
}

TEST(Wire, CandidatesAndPreeditInsideKeyReply) {
    const std::vector<core::Candidate> list = {full_candidate(), core::candidate::custom("y", 1)};
    const std::vector<query::PreeditSegment> preedit = {{"ni", query::SegmentKind::Typed},
                                                        {"hao", query::SegmentKind::Corrected},
                                                        {"'", query::SegmentKind::Rest},
                                                        {"rv", query::SegmentKind::AuxCode}};
    // Only some members are set below. The rest, such as the outcome, the layout and the theme,
    // appear in the expected text with their default values, so changing a default in the wire
    // structs breaks this test.
    wire::KeyResult r;
    r.session = 4;
    r.frame.preedit = to_wire(preedit);
    r.frame.cursor = 5;
    r.frame.candidates = to_wire(list);
    // Two inner lists for the two candidates: the first is empty and is written as [], the second
    // holds one range, written as {"start":0,"end":1}.
    r.frame.differs = {{}, {{0, 1}}};
    r.frame.page_count = 1;
    std::string body;
    json::Writer w(body);
    wire::write_server_message(w, wire::ServerMessage{r});
    // The name of the message becomes the outer key around its body. Adjacent literals are joined
    // before the + operators apply, so the JSON of the full candidate lands as the first item of
    // the list, with the custom "y" after it.
    EXPECT_EQ(body,
              R"({"KeyResult":{"session":4,"outcome":"Consumed","commit":null,"frame":{"preedit":[)"
              R"({"text":"ni","kind":"Typed"},{"text":"hao","kind":"Corrected"},{"text":"'","kind":"Rest"},)"
              R"({"text":"rv","kind":"AuxCode"}],"preedit_mode":"both","cursor":5,"window_preedit":null,)"
              R"("candidates":{"items":[)" +
                  full_candidate_json +
                  R"(,{"text":"y","kind":{"Custom":1},"syllables":[],"reading":null,"translation":null,)"
                  R"("aux_code":null}]},"differs":[[],[{"start":0,"end":1}]],"highlight":0,"page":0,)"
                  R"("page_count":1,"layout":"vertical","columns":0,"column_ems":[],"theme":"system",)"
                  R"("aux_code_show":false,"translation_pos":false,"english_reading_ipa":false,"sentence":null,)"
                  R"("notice":null,"symbol_panel":false,"panel_text_box":false},"english":null,"caret":null}})");
}

TEST(Wire, FieldsCarriedOneToOne) {
    const core::Candidate c = full_candidate();
    const wire::Candidate w = to_wire(c);
    EXPECT_EQ(w.text, c.text);
    EXPECT_EQ(w.kind, wire::CandidateKind::Custom);
    EXPECT_EQ(w.custom_position, 2u);
    EXPECT_EQ(w.syllables, c.syllables);
    EXPECT_EQ(w.reading, c.reading);
    EXPECT_EQ(w.aux_code, c.aux_code);
    // An ASSERT, because the lines after it dereference the translation; the size check below
    // guards the indexing of the senses in the same way.
    ASSERT_TRUE(w.translation.has_value());
    EXPECT_EQ(w.translation->language, wire::Language::English);
    ASSERT_EQ(w.translation->senses.size(), 2u);
    // The outer parentheses are needed: the preprocessor does not group by braces, so the commas
    // of the initialiser would otherwise split the macro's arguments.
    EXPECT_EQ(w.translation->senses[0], (wire::Sense{wire::PartOfSpeech::Interjection, "hello", "he-lo",
                                                     "h\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A", true}));
    EXPECT_EQ(w.translation->senses[1], (wire::Sense{std::nullopt, "hi", std::nullopt, std::nullopt, false}));

    // Back to the engine's record and out again gives the same wire record.
    const core::Candidate back = from_wire(w);
    EXPECT_EQ(back.text, c.text);
    EXPECT_EQ(back.kind, c.kind);
    EXPECT_EQ(back.custom_position, c.custom_position);
    EXPECT_EQ(back.syllables, c.syllables);
    EXPECT_EQ(back.reading, c.reading);
    EXPECT_EQ(back.aux_code, c.aux_code);
    ASSERT_TRUE(back.translation.has_value());
    EXPECT_EQ(back.translation->language, core::Language::English);
    ASSERT_EQ(back.translation->senses.size(), 2u);
    EXPECT_EQ(back.translation->senses[0].part_of_speech, core::PartOfSpeech::Interjection);
    EXPECT_EQ(back.translation->senses[0].pronunciation, c.translation->senses[0].pronunciation);
    EXPECT_TRUE(back.translation->senses[0].fresh);
    EXPECT_FALSE(back.translation->senses[1].part_of_speech.has_value());
    // Compares the whole record, which also covers sense members not looked at one by one above,
    // such as the reading.
    EXPECT_EQ(to_wire(back), w);
    // Taking a frame's own copies over gives the same record.
    std::vector<core::Candidate> given_up{c, back};
    // The vector is handed over as an rvalue and not read again afterwards. Both entries must
    // equal w, since c produced w and back was just shown to convert to the same record.
    const wire::CandidateList moved = to_wire(std::move(given_up));
    EXPECT_EQ(moved.items, (std::vector<wire::Candidate>{w, w}));

    // A candidate of the Vietnamese list, made in wire form, reaches the
    // engine with its translation.
    wire::Candidate vi;
    vi.text = "xin ch\xC3\xA0o";
    vi.kind = wire::CandidateKind::English;
    const wire::Sense nihao{std::nullopt, "\xE4\xBD\xA0\xE5\xA5\xBD", std::nullopt, std::nullopt, false};
    vi.translation = wire::Translation{wire::Language::Chinese, {nihao}};
    EXPECT_EQ(to_wire(from_wire(vi)), vi);
    // A reading missing on the wire has to stay missing in the engine's record, not turn into an
    // empty string.
    EXPECT_FALSE(from_wire(vi).reading.has_value());
}

TEST(Wire, EveryKindKeepsItsNameAndPayload) {
    // Indexed by the numeric value of core::CandidateKind, so the order matters: entry 5 is
    // Custom, the one with a payload.
    const char* names[] = {R"("Chinese")", R"("Code")",      R"("English")",  R"("Cloud")",
                           R"("Shortcut")", R"({"Custom":7})", R"("Emoji")",    R"("Kaomoji")",
                           R"("Symbol")",  R"("Sentence")",  R"("Generated")"};
    // Ties the table to the number of kinds, so adding a kind stops the build until its name is
    // listed here.
    static_assert(std::size(names) == core::candidate_kind_count);
    for (std::size_t i = 0; i < core::candidate_kind_count; ++i) {
        core::Candidate c;
        c.text = "t";
        c.kind = static_cast<core::CandidateKind>(i);
        if (c.kind == core::CandidateKind::Custom) c.custom_position = 7;
        const std::string out = written(wire::write_candidate, to_wire(c));
        EXPECT_EQ(out, std::string(R"({"text":"t","kind":)") + names[i] +
                           R"(,"syllables":[],"reading":null,"translation":null,"aux_code":null})")
            << i;
        EXPECT_EQ(from_wire(to_wire(c)).kind, c.kind) << i;
    }
}

TEST(Wire, EnumerationsKeepTheirNames) {
    // The index is cast to the enumeration, so the names must stand in its numeric order. The loop
    // runs over the length of the table, which means a new language is covered once its name is
    // added here; the parts of speech below work the same way.
    const char* languages[] = {"Chinese", "English", "Japanese", "Spanish", "Vietnamese", "German"};
    for (std::size_t i = 0; i < std::size(languages); ++i) {
        const auto language = static_cast<core::Language>(i);
        EXPECT_EQ(wire::language_name(to_wire(language)), languages[i]);
        EXPECT_EQ(from_wire(to_wire(language)), language);
    }
    const char* parts[] = {"Noun",        "Verb",    "Adjective", "Adverb",   "Pronoun",      "Preposition",
                           "Conjunction", "Numeral", "Measure",   "Particle", "Interjection", "Phrase"};
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        const auto part = static_cast<core::PartOfSpeech>(i);
        EXPECT_EQ(wire::part_of_speech_name(to_wire(part)), parts[i]);
        EXPECT_EQ(from_wire(to_wire(part)), part);
    }
    // Covers the values 0 to 3. The expected name is taken from the engine's own function instead
    // of a table, and the text "a" shows that a segment keeps its text on the round trip.
    for (std::uint8_t i = 0; i < 4; ++i) {
        const auto kind = static_cast<query::SegmentKind>(i);
        // The engine's own names and the protocol's agree.
        EXPECT_EQ(wire::segment_kind_name(to_wire(kind)), query::segment_kind_name(kind));
        EXPECT_EQ(from_wire(to_wire(query::PreeditSegment{"a", kind})), (query::PreeditSegment{"a", kind}));
    }
}

TEST(Wire, EmptyListsStayEmpty) {
    EXPECT_TRUE(to_wire(std::span<const core::Candidate>{}).items.empty());
    EXPECT_TRUE(to_wire(std::span<const query::PreeditSegment>{}).empty());
    core::Candidate c;
    // Makes a translation that is present but has no senses. It must stay distinct from an absent
    // one: an object with an empty list, not null.
    c.translation.emplace();
    c.translation->language = core::Language::German;
    // The dereferenced translation belongs to a temporary, which lives until the end of the full
    // expression; written returns its own string, so nothing refers to the temporary later.
    EXPECT_EQ(written(wire::write_translation, *to_wire(c).translation), R"({"language":"German","senses":[]})");
}

TEST(Wire, MenuViewTakesKindAndText) {
    // The same view type is built from an engine candidate here and from a wire candidate below,
    // and both must keep the kind and the text.
    const platform::Candidate from_core = menu_view(full_candidate());
    EXPECT_EQ(from_core.kind, core::CandidateKind::Custom);
    EXPECT_EQ(from_core.text, full_candidate().text);
    wire::Candidate w;
    w.text = "z";
    w.kind = wire::CandidateKind::Cloud;
    const platform::Candidate from_wire_record = menu_view(w);
    EXPECT_EQ(from_wire_record.kind, wire::CandidateKind::Cloud);
    EXPECT_EQ(from_wire_record.text, "z");
}

}  // namespace
}  // namespace veltrana::server::dispatch
