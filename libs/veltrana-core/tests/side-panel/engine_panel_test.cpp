/*
 * Drives the side panel through a whole engine: opening and closing it, remembering its view, and
 * translating the text typed into it. The fixture builds an engine with a one-word dictionary, a
 * hand-moved clock and, on demand, a fake predictor. Requests the engine submits land in a shared
 * log, and replies pushed into that log are picked up by prediction::take_result, matched by
 * sequence number.
 */
#include "../cloud-prediction/fake_predictor.hpp"

#include "veltrana-core/emoji/builtin.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/panel/translate.hpp"
#include "veltrana-core/engine/prediction/request.hpp"
#include "veltrana-platform/resources.hpp"

#include "veltrana-base/clock/clock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace veltrana::core::engine {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakePredictor;
using testing::PredictorLog;
using veltrana::dictionary::Dictionary;

// Points the resource folder at the test installation before any test runs, so that engines
// created later read their files from there.
class FixtureFolder : public ::testing::Environment {
public:
    void SetUp() override {
        platform::resources::set_resource_folder(std::filesystem::path(VELTRANA_TEST_DIR) / "install");
    }
};
// Registered during static initialisation, before main runs the tests. GoogleTest takes ownership
// of the object, so it must not be deleted here.
const auto* const fixture_folder = ::testing::AddGlobalTestEnvironment(new FixtureFolder);

Dictionary dict(std::string_view text) {
    auto parsed = Dictionary::parse_text(text);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void. On a
    // parse error the test is marked as failed and goes on with an empty dictionary.
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? std::move(*parsed) : Dictionary();
}

std::vector<std::string> texts_of(const std::vector<Candidate>& items) {
    std::vector<std::string> out;
    for (const Candidate& c : items) out.push_back(c.text);
    return out;
}

class EnginePanel : public ::testing::Test {
protected:
    // Members are built in declaration order, so the engine exists before the clock is overridden.
    // The three counts are set to zero, yet the panel still lists emoji, symbols and kaomoji, as
    // the first test shows.
    EnginePanel() : engine(Engine::create(dict("开心\tkai xin\t100\n"))), override_(clock) {
        log = std::make_shared<PredictorLog>();
        engine = std::move(engine).with_emoji_table(std::nullopt);
        engine.emoji_count = 0;
        engine.kaomoji_count = 0;
        engine.symbol_count = 0;
    }
    // The engine owns the predictor, while the log is shared with the fixture, so a test can read
    // and fill it at any time.
    void cloud_on() { engine.set_predictor(std::make_unique<FakePredictor>(log)); }
    void type(std::string_view letters) {
        // Letters go straight into the composition, without passing through key handling. The cast
        // keeps a byte from turning negative where char is signed.
        for (char c : letters) engine.composition.insert_char(static_cast<unsigned char>(c));
    }
    panel::Instant now() const { return clock.steady_now(); }

    std::shared_ptr<PredictorLog> log;
    Engine engine;
    base::clock::ManualClock clock;
    // Declared after the clock so that it is destroyed first; otherwise the override would outlive
    // the clock it refers to.
    base::clock::ScopedOverride override_;
};

TEST_F(EnginePanel, OpeningGathersTheSymbolsOfTheCandidates) {
    type("kaixin");
    ASSERT_TRUE(engine.open_panel());
    ASSERT_TRUE(engine.panel);
    // Without the cloud there is no translation view: the query comes first.
    EXPECT_EQ(engine.panel->current_kind(), panel::query_kind);
    const auto items = engine.panel->current().items;
    // Emoji come first, then the plain symbol, then the kaomoji; ☺ counts as a symbol here, as the
    // kind check below shows.
    EXPECT_THAT(texts_of(items), ElementsAre("😀", "😊", "☺", "(^_^)"));
    EXPECT_EQ(items[2].kind, CandidateKind::Symbol);
    EXPECT_EQ(items[3].kind, CandidateKind::Kaomoji);
}

TEST_F(EnginePanel, AnEmptyCompositionOpensTheRememberedView) {
    ASSERT_TRUE(engine.open_panel());
    // With nothing typed there is no query view, so a fresh engine starts at the symbols.
    EXPECT_EQ(engine.panel->current_kind(), panel::symbols_kind);
    engine.panel->select_kind(panel::emoji_kind);
    auto closed = engine.close_panel();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(engine.panel);
    // Closing writes the view back to the engine. The panel object itself is gone, so this field
    // is what the next opening goes by.
    EXPECT_EQ(engine.panel_category_kind, panel::emoji_kind);
    engine.open_panel();
    EXPECT_EQ(engine.panel->current_kind(), panel::emoji_kind);
}

TEST_F(EnginePanel, TheTranslationPanelNeedsTheCloud) {
    EXPECT_FALSE(engine.open_translation_panel());
    EXPECT_FALSE(engine.panel);
    cloud_on();
    // Private mode refuses the panel even though a predictor is set.
    engine.private_mode = true;
    EXPECT_FALSE(engine.open_translation_panel());
    engine.private_mode = false;
    EXPECT_TRUE(engine.open_translation_panel());
    EXPECT_TRUE(engine.panel_is_editing());
    EXPECT_EQ(engine.panel->target_language(), Language::English);
}

TEST_F(EnginePanel, TheTextBoxIsTranslatedOnceTypingPauses) {
    cloud_on();
    ASSERT_TRUE(engine.open_translation_panel());
    EXPECT_FALSE(engine.panel_backspace());
    EXPECT_TRUE(engine.panel_insert_text("你好世界"));
    // No time has passed since the edit, so nothing is due and nothing may reach the log.
    EXPECT_FALSE(panel::translate::request(engine, now()));
    EXPECT_TRUE(log->submitted.empty());
    clock.advance(1s);
    panel::translate::request(engine, now());
    ASSERT_EQ(log->submitted.size(), 1u);
    // Kept as a copy, because the sequence number is needed later to build the matching reply.
    const PredictRequest sent = log->submitted.back();
    EXPECT_EQ(sent.task, PromptTask::Translate);
    EXPECT_EQ(sent.text, "你好世界");
    EXPECT_EQ(sent.target_language, Language::English);
    EXPECT_FALSE(engine.take_panel_translation());

    log->replies.push_back({{}, std::string("hello world"), sent.sequence});
    // Returns false although the reply is accepted: the translation goes to the panel, as the next
    // check shows.
    EXPECT_FALSE(prediction::take_result(engine));
    EXPECT_EQ(engine.panel->shown_translation(), "hello world");

    // Typed again after the translation: nothing to take.
    engine.panel_insert_text("吗");
    EXPECT_FALSE(engine.take_panel_translation());
    // Back to the translated text: nothing is asked again.
    engine.panel_backspace();
    clock.advance(1s);
    panel::translate::request(engine, now());
    EXPECT_EQ(log->submitted.size(), 1u);
    // Taking it resets the composition, which closes the panel.
    EXPECT_EQ(engine.take_panel_translation(), "hello world");
    EXPECT_FALSE(engine.panel);
}

TEST_F(EnginePanel, ClosingMakesTheOutstandingReplyStale) {
    cloud_on();
    engine.panel_target_language = static_cast<std::uint8_t>(Language::German);
    ASSERT_TRUE(engine.open_translation_panel());
    EXPECT_EQ(engine.panel->target_language(), Language::German);
    engine.panel_insert_text("你好");
    clock.advance(1s);
    panel::translate::request(engine, now());
    ASSERT_EQ(log->submitted.size(), 1u);
    // Read before closing, since closing removes the number from pending_requests and the late
    // reply then matches nothing.
    const std::uint64_t sequence = log->submitted.back().sequence;
    engine.close_panel();
    EXPECT_FALSE(engine.pending_requests.contains(sequence));
    // The chosen language outlives the panel, so the next opening can start with it.
    EXPECT_EQ(engine.panel_target_language, static_cast<std::uint8_t>(Language::German));
    log->replies.push_back({{}, std::string("hallo"), sequence});
    EXPECT_FALSE(prediction::take_result(engine));
}

TEST_F(EnginePanel, ARequestThatCannotGoShowsAsFailed) {
    cloud_on();
    ASSERT_TRUE(engine.open_translation_panel());
    engine.panel_insert_text("你好");
    log->ended = true;
    clock.advance(1s);
    // Reports true although the request cannot go: the draft moves to Failed at once instead of
    // waiting for a reply that will not come.
    EXPECT_TRUE(panel::translate::request(engine, now()));
    EXPECT_EQ(engine.panel->draft().status(Language::English), panel::DraftStatus::Failed);
}

TEST_F(EnginePanel, EditsAreRefusedOutsideTheTranslationView) {
    // Tried first with no panel at all, then with one open on the symbols; both must refuse the
    // edit.
    EXPECT_FALSE(engine.panel_insert_text("x"));
    engine.open_panel();
    EXPECT_FALSE(engine.panel_is_editing());
    EXPECT_FALSE(engine.panel_type_key(U'a'));
    EXPECT_FALSE(engine.move_panel_cursor(0, false));
    EXPECT_FALSE(engine.panel_text_box());
    engine.dismiss_panel();
    EXPECT_FALSE(engine.panel);
}

}  // namespace
}  // namespace veltrana::core::engine

namespace veltrana::core::engine {
namespace {

TEST_F(EnginePanel, TypedPunctuationIsFullWidthUnlessKeptHalfWidth) {
    cloud_on();
    ASSERT_TRUE(engine.open_translation_panel());
    EXPECT_TRUE(engine.panel_type_key(U','));
    EXPECT_TRUE(engine.panel_type_key(U'a'));
    EXPECT_EQ(engine.panel_text_box()->text, "，a");
    // The setting counts at the moment of typing: the comma already in the box stays full-width,
    // and only the next one comes out half-width.
    engine.half_width_symbols = {U','};
    engine.panel_type_key(U',');
    EXPECT_EQ(engine.panel_text_box()->text, "，a,");
}

}  // namespace
}  // namespace veltrana::core::engine
