/*
 * Tests the menu of a candidate: which items it offers, what each action does, and the message
 * that comes back. A fake engine gives the answers a test sets and lists the calls it receives, so
 * a test can check both the outcome and the order of the engine calls. Pin and Unpin work on a
 * configuration file in a scratch folder, while demoting and deleting go to the engine. Secondary
 * candidates have entry points of their own and are covered last. The messages are compared in
 * Chinese, so the fixture sets the locale before each test.
 */
#include "veltrana-platform/candidate_menu.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltrana-testing/scratch.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-platform/config/file.hpp"

namespace menu = veltrana::platform::candidate_menu;
namespace config = veltrana::platform::config;
namespace catalog = veltrana::platform::catalog;
namespace vlog = veltrana::base::log;
using menu::MenuItemKind;
using veltrana::platform::Candidate;
using veltrana::platform::CandidateKind;
using veltrana::platform::CustomPhrase;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// An engine whose answers the test sets and whose calls it records.
struct FakeEngine : menu::MenuEngine {
    using base_result = veltrana::base::Result<void, std::string>;

    bool translation = false;
    bool prediction = false;
    std::optional<menu::PhraseCode> code;
    bool input_actions = false;
    std::uint32_t demotions = 0;
    std::uint32_t secondary_demotions = 0;
    // While this is set, each operation that goes through `saved` fails with this text.
    // `delete_candidate` does not look at it.
    std::optional<std::string> save_failure;
    menu::Forgotten forgotten;
    // Mutable because `demotion_count` is const and still records its call.
    mutable std::vector<std::string> calls;

    std::optional<menu::TranslationKey> translation_key_for(const Candidate&) const override {
        if (!translation) return std::nullopt;
        // No test here looks at the content of the key; `translation` only switches whether there
        // is one.
        return menu::TranslationKey{"ni hao", "en"};
    }
    bool prediction_enabled() const override { return prediction; }
    std::optional<menu::PhraseCode> code_for_phrase(const Candidate&) const override { return code; }
    bool candidate_takes_input_actions(const Candidate&) const override { return input_actions; }
    std::uint32_t candidate_demotion_count(const Candidate&) const override { return demotions; }
    // Records itself, unlike `candidate_demotion_count`. That is why the call list of the
    // secondary test holds "count" entries and the list for ordinary candidates holds actions
    // alone.
    std::uint32_t demotion_count(std::string_view key, std::string_view word) const override {
        calls.push_back("count " + std::string(key) + " " + std::string(word));
        return secondary_demotions;
    }
    // Shared by the five overrides that save something. The call is recorded before the failure is
    // decided, so an operation that fails still appears in `calls`.
    base_result saved(std::string what) {
        calls.push_back(std::move(what));
        if (save_failure) return veltrana::base::err(*save_failure);
        return {};
    }
    base_result demote_candidate(const Candidate& c) override { return saved("demote " + c.text); }
    base_result undemote_candidate(const Candidate& c) override { return saved("undemote " + c.text); }
    base_result demote_and_save(std::string_view k, std::string_view w) override {
        return saved("demote_and_save " + std::string(k) + " " + std::string(w));
    }
    base_result undemote_and_save(std::string_view k, std::string_view w) override {
        return saved("undemote_and_save " + std::string(k) + " " + std::string(w));
    }
    base_result promote_and_save(std::string_view k, std::string_view w) override {
        return saved("promote_and_save " + std::string(k) + " " + std::string(w));
    }
    // Returns whatever the test put in `forgotten`; the menu code picks its message from those
    // flags.
    menu::Forgotten delete_candidate(const Candidate& c) override {
        calls.push_back("delete " + c.text);
        return forgotten;
    }
};

class CandidateMenu : public ::testing::Test {
protected:
    // The locale is shared by the whole process, and a test may leave another one behind, as the
    // first test below does with en-GB. Setting it here keeps the Chinese messages independent of
    // the test order.
    void SetUp() override { catalog::set_locale("zh-Hans"); }
};

// Pins the numbers of the items: 1 to 8 map to a kind, and the neighbours 0 and 9 map to nothing.
// Renumbering an item would break this on purpose.
TEST_F(CandidateMenu, IdentifiersAndLabels) {
    EXPECT_EQ(menu::item_id(MenuItemKind::EditTranslation), 1u);
    EXPECT_EQ(menu::item_id(MenuItemKind::Pin), 3u);
    EXPECT_EQ(menu::item_id(MenuItemKind::Promote), 8u);
    EXPECT_EQ(menu::kind_of_id(3), MenuItemKind::Pin);
    EXPECT_EQ(menu::kind_of_id(0), std::nullopt);
    EXPECT_EQ(menu::kind_of_id(9), std::nullopt);
    const char* zh[] = {"修改译文…", "模型重新生成译文", "置顶", "取消置顶", "降权", "取消降权", "删除", "提权"};
    // The array is in id order, so id 3 reads zh[2], "置顶". Dereferencing is allowed because each
    // id from 1 to 8 must have a kind; a gap would be undefined behaviour here.
    for (std::uint32_t id = 1; id <= 8; ++id) EXPECT_EQ(menu::label(*menu::kind_of_id(id)), zh[id - 1]);
    catalog::set_locale("en-GB");
    // A regional tag such as en-GB finds the English text as well.
    EXPECT_EQ(menu::label(MenuItemKind::Undemote), "Undo move down");
}

TEST_F(CandidateMenu, Items) {
    // Both phrases share the code and the weight, and only the first is enabled. So 你好 already
    // leads its code, while 拟好 is stored but out of use, and 妮好 in the rows below is not stored at
    // all.
    const std::vector<CustomPhrase> stored{{"nh", "你好", 10, true}, {"nh", "拟好", 10, false}};
    // One row holds the candidate, the answers of the engine and the expected items. The vectors
    // are compared whole, so the order of the items counts too.
    struct Case {
        const char* name;
        CandidateKind kind;
        std::string text;
        bool translation, prediction, has_code, input_actions;
        std::uint32_t demotions;
        std::vector<MenuItemKind> items;
    };
    using K = MenuItemKind;
    // Reading the rows against each other shows the conditions. Without a phrase code there is no
    // Pin; a translation key brings EditTranslation, and prediction on top of it
    // RegenerateTranslation. A demotion count of 2 adds Undemote beside Demote. 你好 as a Chinese
    // candidate gets neither Pin, since its phrase already leads, nor Unpin, since it is no Custom
    // candidate.
    const Case cases[] = {
        {"plain word", CandidateKind::Chinese, "妮好", false, false, true, true, 0, {K::Pin, K::Demote, K::Delete}},
        {"translated, cloud on", CandidateKind::Chinese, "妮好", true, true, false, true, 0,
         {K::EditTranslation, K::RegenerateTranslation, K::Demote, K::Delete}},
        {"demoted word", CandidateKind::Code, "妮好", false, false, false, true, 2, {K::Demote, K::Undemote, K::Delete}},
        // The only enabled phrase of its code comes first already.
        {"pinned phrase", CandidateKind::Custom, "你好", false, false, true, false, 0, {K::Unpin}},
        // Disabled in the file: pinning would enable it.
        {"disabled phrase", CandidateKind::Custom, "拟好", false, false, true, false, 0, {K::Pin, K::Unpin}},
        {"not a phrase candidate", CandidateKind::Chinese, "你好", false, false, true, true, 0, {K::Demote, K::Delete}},
        {"emoji", CandidateKind::Emoji, "😄", false, false, false, false, 0, {}},
        {"english", CandidateKind::English, "hello", false, false, false, true, 0, {K::Demote, K::Delete}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row, so no answer carries over from the row before.
        FakeEngine engine;
        engine.translation = c.translation;
        engine.prediction = c.prediction;
        // The code is nh in each row, with the candidate's own text, so that it meets the stored
        // phrases above.
        if (c.has_code) engine.code = menu::PhraseCode{"nh", c.text};
        engine.input_actions = c.input_actions;
        engine.demotions = c.demotions;
        EXPECT_EQ(menu::items_for(engine, Candidate{c.kind, c.text}, stored), c.items);
    }

    // An equal weight elsewhere is no first place.
    FakeEngine engine;
    // Here 你好 and 妮好 are both enabled with weight 10. 你好 is listed first but does not outweigh the
    // other, so Pin stays on offer.
    engine.code = menu::PhraseCode{"nh", "你好"};
    const std::vector<CustomPhrase> tied{{"nh", "你好", 10, true}, {"nh", "妮好", 10, true}};
    EXPECT_THAT(menu::items_for(engine, Candidate{CandidateKind::Custom, "你好"}, tied),
                ElementsAre(K::Pin, K::Unpin));
}

// Follows one phrase through its life: pinned into a folder without a configuration file, pinned
// again, then unpinned. Each call gets the phrase list as it stands at that point, the way a
// caller holding the loaded phrases would pass it.
TEST_F(CandidateMenu, PinAndUnpinWriteTheFile) {
    ScratchDir dir;
    auto path = dir / "config.toml";
    FakeEngine engine;
    engine.code = menu::PhraseCode{"nh", "你好"};
    Candidate candidate{CandidateKind::Chinese, "你好"};

    // No config.toml exists yet, so the pin has to create it. With nothing else stored for nh, the
    // phrase gets weight 10.
    auto pinned = menu::pin_to_config(MenuItemKind::Pin, engine, candidate, path, {});
    EXPECT_EQ(pinned.message, "「你好」已置顶，输入 nh 时排第一");
    EXPECT_TRUE(pinned.phrases_changed);
    auto loaded = config::load(path);
    ASSERT_TRUE(loaded.ok());
    auto stored = config::phrases::custom_phrases(*loaded);
    EXPECT_EQ(stored, (std::vector<CustomPhrase>{{"nh", "你好", 10, true}}));

    // The phrase already leads its code, so a second pin has nothing to write and must say so;
    // `phrases_changed` stays false.
    auto again = menu::pin_to_config(MenuItemKind::Pin, engine, candidate, path, stored);
    EXPECT_EQ(again.message, "「你好」没有要改的");
    EXPECT_FALSE(again.phrases_changed);

    auto unpinned = menu::pin_to_config(MenuItemKind::Unpin, engine, candidate, path, stored);
    EXPECT_EQ(unpinned.message, "已取消置顶「你好」");
    EXPECT_TRUE(unpinned.phrases_changed);
    // The file is loaded afresh, so this checks what was saved and not only what the message
    // claims.
    EXPECT_THAT(config::phrases::custom_phrases(*config::load(path)), IsEmpty());
}

// Covers three reasons for not pinning: no code for the phrase, no configuration path, and a file
// that does not parse.
TEST_F(CandidateMenu, PinRefusals) {
    ScratchDir dir;
    Candidate candidate{CandidateKind::Chinese, "你好"};
    // The path handed over is usable, so this refusal comes from the missing code alone.
    FakeEngine no_code;
    EXPECT_EQ(menu::pin_to_config(MenuItemKind::Pin, no_code, candidate, dir / "config.toml", {}).message,
              "「你好」这里不能置顶");

    FakeEngine engine;
    engine.code = menu::PhraseCode{"nh", "你好"};
    auto no_path = menu::pin_to_config(MenuItemKind::Pin, engine, candidate, std::nullopt, {});
    EXPECT_EQ(no_path.message, "没有配置文件，置顶存不下来");
    EXPECT_FALSE(no_path.phrases_changed);

    // The table header lacks its closing bracket, which is a TOML syntax error. The pin must then
    // leave the file byte for byte as it was, since rewriting it would lose what the user typed.
    veltrana::testing::write_text(dir / "config.toml", "[general\n");
    // The capture has to exist before the call, as it collects the warning logged by the failed
    // write.
    vlog::ScopedCapture capture(vlog::ScopedCapture::Others::Mute);
    auto broken = menu::pin_to_config(MenuItemKind::Pin, engine, candidate, dir / "config.toml", {});
    EXPECT_THAT(broken.message, HasSubstr("没存上："));
    EXPECT_FALSE(broken.phrases_changed);
    EXPECT_EQ(read_text(dir / "config.toml"), "[general\n");
    EXPECT_THAT(capture.text(), HasSubstr("WARN veltrana_platform::candidate_menu: 置顶写配置失败 error="));
}

// These actions pass through `pin_to_config` as well, but with no path, which shows that they need
// no configuration file. EditTranslation is only answered with a message that the input window has
// to handle it.
TEST_F(CandidateMenu, LearningActions) {
    FakeEngine engine;
    Candidate candidate{CandidateKind::Chinese, "你好"};
    EXPECT_EQ(menu::pin_to_config(MenuItemKind::Demote, engine, candidate, std::nullopt, {}).message,
              "「你好」已降权，往后挪了一位");
    EXPECT_EQ(menu::pin_to_config(MenuItemKind::Undemote, engine, candidate, std::nullopt, {}).message,
              "已取消「你好」的降权");
    EXPECT_EQ(menu::pin_to_config(MenuItemKind::EditTranslation, engine, candidate, std::nullopt, {}).message,
              "这项操作需要输入法窗口处理");

    struct Case {
        bool user_word, learning;
        const char* message;
    };
    // When both flags are set, the message speaks of the deleted user word and does not mention
    // the learning record. With neither flag the deletion still ran, but there was nothing to
    // remove.
    const Case deletes[] = {{true, true, "已删除用户词「你好」"},
                            {false, true, "已忘掉对「你好」的学习记录"},
                            {false, false, "「你好」是词库里的词，也没有学习记录，没什么可删"}};
    for (const Case& c : deletes) {
        engine.forgotten = {c.user_word, c.learning};
        EXPECT_EQ(menu::pin_to_config(MenuItemKind::Delete, engine, candidate, std::nullopt, {}).message, c.message);
    }
    // One demotion, one undemotion and three deletions. EditTranslation left no entry, so it never
    // reached the engine.
    EXPECT_THAT(engine.calls, ElementsAre("demote 你好", "undemote 你好", "delete 你好", "delete 你好", "delete 你好"));

    // A save that failed is not reported as done.
    engine.save_failure = "disk full";
    vlog::ScopedCapture capture(vlog::ScopedCapture::Others::Mute);
    // The reason given by the engine follows the fixed lead, so "disk full" becomes "没存上：disk
    // full".
    auto failed = menu::pin_to_config(MenuItemKind::Demote, engine, candidate, std::nullopt, {});
    EXPECT_EQ(failed.message, "没存上：disk full");
    EXPECT_EQ(menu::pin_to_config(MenuItemKind::Undemote, engine, candidate, std::nullopt, {}).message,
              "没存上：disk full");
    EXPECT_THAT(capture.text(), HasSubstr("error=disk full"));
}

// The first two parts of the subject form the learning key, "vi" and "xin" giving "vi:xin". The
// third is the language handed back for a new translation.
TEST_F(CandidateMenu, SecondaryCandidates) {
    FakeEngine engine;
    menu::SecondarySubject subject{"vi", "xin", "vi-VN"};
    Candidate candidate{CandidateKind::Chinese, "xin chào"};
    EXPECT_THAT(menu::items_for_secondary(engine, candidate, subject), ElementsAre(MenuItemKind::Promote, MenuItemKind::Demote));
    // A count of 1 adds Undemote, and prediction adds RegenerateTranslation. `translation` is
    // still false, so unlike in `items_for` no translation key is needed for it.
    engine.secondary_demotions = 1;
    engine.prediction = true;
    EXPECT_THAT(menu::items_for_secondary(engine, candidate, subject),
                ElementsAre(MenuItemKind::Promote, MenuItemKind::Demote, MenuItemKind::Undemote,
                            MenuItemKind::RegenerateTranslation));

    auto demoted = menu::run_secondary(MenuItemKind::Demote, engine, candidate, subject);
    ASSERT_TRUE(demoted);
    EXPECT_EQ(demoted->message, "「xin chào」已降权");
    EXPECT_EQ(demoted->regenerate_language, std::nullopt);
    EXPECT_EQ(menu::run_secondary(MenuItemKind::Undemote, engine, candidate, subject)->message, "已取消「xin chào」的降权");
    EXPECT_EQ(menu::run_secondary(MenuItemKind::Promote, engine, candidate, subject)->message, "「xin chào」已提权");
    // Nothing is regenerated by the call itself: the result names the language and leaves the work
    // to the caller, and no engine call is recorded.
    auto regenerate = menu::run_secondary(MenuItemKind::RegenerateTranslation, engine, candidate, subject);
    ASSERT_TRUE(regenerate);
    EXPECT_EQ(regenerate->message, "模型正在重新生成译词…");
    EXPECT_EQ(regenerate->regenerate_language, "vi-VN");
    // An action that secondary candidates do not have gives no result at all, rather than a
    // message.
    EXPECT_EQ(menu::run_secondary(MenuItemKind::Pin, engine, candidate, subject), std::nullopt);
    // The two counts come from the two `items_for_secondary` calls, the rest from Demote, Undemote
    // and Promote in turn.
    EXPECT_THAT(engine.calls, ElementsAre("count vi:xin xin chào", "count vi:xin xin chào",
                                          "demote_and_save vi:xin xin chào", "undemote_and_save vi:xin xin chào",
                                          "promote_and_save vi:xin xin chào"));

    engine.save_failure = "locked";
    vlog::ScopedCapture capture(vlog::ScopedCapture::Others::Mute);
    EXPECT_EQ(menu::run_secondary(MenuItemKind::Promote, engine, candidate, subject)->message, "没存上：locked");
}

}  // namespace
