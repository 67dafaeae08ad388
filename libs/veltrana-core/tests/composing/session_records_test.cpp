/*
 * Checks what the engine reports about itself and its candidates: the label of the input scheme,
 * the session and break records in the log, the app name shared with the history, and the
 * translations and toned readings shown with a candidate. The session tests depend on call order,
 * because finish_session acts on flags and snapshots left by earlier commits and clears them. The
 * others set engine fields directly and compare the result.
 */
#include "fakes.hpp"

#include "veltrana-core/engine/reading.hpp"

#include <gtest/gtest.h>

namespace veltrana::core::engine {
namespace {

using test::Rig;

// The label joins a phonetic name and a shape code with "+". Plain pinyin alone gives an empty
// label and is spelled out only beside a code, as in "pinyin+wubi86". With phonetic input off, the
// layout is left out even if one is set.
TEST(SchemeLabel, PhoneticPartAndShapeCode) {
    struct Case {
        bool zhuyin;
        std::string layout;
        std::string code;
        bool phonetic;
        std::string label;
    };
    const Case cases[] = {
        {false, "", "", true, ""},
        {true, "", "", true, "zhuyin"},
        {false, "xiaohe", "", true, "xiaohe"},
        {false, "xiaohe", "wubi86", true, "xiaohe+wubi86"},
        {false, "", "wubi86", true, "pinyin+wubi86"},
        {false, "", "wubi86", false, "wubi86"},
        {false, "xiaohe", "wubi86", false, "wubi86"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig;
        rig.engine.zhuyin = c.zhuyin;
        if (!c.layout.empty()) {
            auto layout = std::make_shared<shuangpin::Layout>();
            layout->name = c.layout;
            rig.engine.shuangpin_layout = layout;
        }
        // The table may stay null here, since the label needs only the name of the scheme.
        if (!c.code.empty()) rig.engine.code_scheme = CodeScheme{c.code, nullptr, 4, false, true, true};
        rig.engine.phonetic_enabled = c.phonetic;
        EXPECT_EQ(rig.engine.scheme_label(), c.label);
    }
}

// Text still waiting in the buffer is written before the session record, so it stays on the side
// of the session it was typed in.
TEST(Session, StartFlushesPassthroughAndBreaksNeedACommit) {
    Rig rig;
    rig.engine.commit_char(U'a');
    rig.engine.log_session_start("2.1", "windows");
    ASSERT_EQ(rig.log->size(), 2u);
    EXPECT_EQ((*rig.log)[0].kind, "passthrough");
    EXPECT_EQ((*rig.log)[1].kind, "session");
    EXPECT_EQ((*rig.log)[1].fields["version"], "2.1");
    EXPECT_EQ((*rig.log)[1].fields["platform"], "windows");

    // The "a" from before the session start does not count as a commit of this session, so ending
    // it writes no break, however often it is called.
    rig.engine.finish_session();
    rig.engine.finish_session();
    EXPECT_TRUE(rig.records("break").empty());

    rig.engine.committed_since_session = true;
    rig.engine.push_edit_snapshot(EditSnapshot::create("你"));
    rig.engine.pair_state.pending.push_back(U'）');
    // The first call writes the break and clears the flag; the second finds nothing to report.
    // Snapshots and pending closing marks go as well, because the next session may continue in
    // another text.
    rig.engine.finish_session();
    rig.engine.finish_session();
    const auto breaks = rig.records("break");
    ASSERT_EQ(breaks.size(), 1u);
    // No app name was set, and the record says so with a null field instead of leaving the field
    // out.
    EXPECT_TRUE(breaks[0].fields["app"].is_null());
    EXPECT_TRUE(rig.engine.edit_snapshots.empty());
    EXPECT_TRUE(rig.engine.pair_state.pending.empty());
}

// Covers all three kinds of record at once: the buffered character, the session start and the
// break stay out of the log.
TEST(Session, PrivateFieldWritesNoRecords) {
    Rig rig;
    rig.engine.set_private_mode(true);
    rig.engine.commit_char(U'a');
    rig.engine.log_session_start("2.1", "windows");
    rig.engine.committed_since_session = true;
    rig.engine.finish_session();
    EXPECT_TRUE(rig.log->empty());
}

// The engine and its history must agree on the app. Where the engine holds nullopt, the history
// uses an empty string as its key.
TEST(Session, AppNameIsTheHistoryKey) {
    Rig rig;
    rig.engine.set_app_name("code.exe");
    EXPECT_EQ(rig.engine.host_app, "code.exe");
    EXPECT_EQ(rig.engine.history.app(), "code.exe");
    rig.engine.set_app_name(std::nullopt);
    EXPECT_FALSE(rig.engine.host_app);
    EXPECT_EQ(rig.engine.history.app(), "");
}

TEST(Translation, KeepsTwoSenses) {
    std::vector<Sense> senses(5);
    // Each text is its own index, so the check on "1" proves that the first two are kept in order.
    for (std::size_t i = 0; i < senses.size(); ++i) senses[i].text = std::to_string(i);
    const Translation t = reading::make_translation(Language::Japanese, senses);
    ASSERT_EQ(t.senses.size(), 2u);
    EXPECT_EQ(t.senses[1].text, "1");
    EXPECT_EQ(t.language, Language::Japanese);
    EXPECT_EQ(reading::make_translation(Language::English, {}).senses.size(), 0u);
}

// Tones come from the dictionary, which is keyed by simplified text, while a candidate may already
// be shown in traditional characters. The reading has to be the same before and after the
// conversion.
TEST(Reading, TonedSyllablesThroughTheSimplifiedText) {
    auto dict = dictionary::Dictionary::parse_text("软件\truan3 jian4\t100\n");
    ASSERT_TRUE(dict.ok());
    Engine e = Engine::create(std::move(*dict));
    e.show_tones = true;
    Candidate c;
    c.text = "软件";
    c.syllables = {"ruan", "jian"};
    const auto plain = e.reading_of(c);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), 2u);

    e.traditional = traditional::Converter::build(traditional::Variant::Taiwan);
    std::vector<Candidate> shown{c};
    e.traditional.convert_candidates(shown);
    ASSERT_EQ(shown[0].text, "軟件");
    EXPECT_EQ(e.reading_of(shown[0]), plain);

    // Three characters with two syllables, tones off, zhuyin: no reading.
    Candidate three = c;
    // A reading pairs one syllable with each character, so three characters against two syllables
    // cannot be matched up.
    three.text = "软件包";
    three.kind = CandidateKind::Sentence;
    EXPECT_FALSE(e.reading_of(three));
    // Tones are still on, so this shows that zhuyin alone is enough to suppress the reading.
    e.zhuyin = true;
    EXPECT_FALSE(e.reading_of(c));
    e.zhuyin = false;
    e.show_tones = false;
    EXPECT_FALSE(e.reading_of(c));
}

}  // namespace
}  // namespace veltrana::core::engine
