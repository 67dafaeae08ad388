// Export and Import of the phrases page through the shell's state, with
// dialogs answered by the test.

#include <gtest/gtest.h>

#include "../config/fixture.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/hooks.hpp"
#include "view/pages/phrases/transfer.hpp"
#include "view/pages/phrases/transfer_actions.hpp"

namespace veltrana::settings::testing {
namespace {

namespace pf = phrase_file;

// Each test starts from a config with one phrase and a comment line; the comment shows whether a
// later write keeps the user's own text.
struct PhraseTransfer : ::testing::Test {
    Rig rig;
    void SetUp() override {
        // Notices are compared word for word, and the shell and the platform each have a locale of
        // their own, so both are set.
        tessaline::i18n::catalog::set_locale("zh-Hans");
        platform::catalog::set_locale("zh-Hans");
        rig.write("# 我的配置\n[[custom_phrases]]\ncode = \"nh\"\ntext = \"你好\"\nweight = 12\n");
    }
};

TEST_F(PhraseTransfer, ExportThenImportAddsNothing) {
    const auto out = rig.dir / "out.toml";
    // Each answer serves one dialog, which is why the same path is pushed again before the import.
    rig.system->answers.push_back(out);
    auto notice = pf::export_to_file(rig.app);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(*notice, "已导出 1 条到 " + out.string());
    ASSERT_EQ(rig.system->saves.size(), 1u);
    EXPECT_EQ(rig.system->saves[0].file_name, "岚栖自定义短语-2026-12-28.toml");
    // Taken after the export, so the comparison below covers the import alone.
    const std::string before = rig.read();
    rig.system->answers.push_back(out);
    notice = pf::import_from_file(rig.app);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(*notice, "新加 0 条，1 条已经有了");
    // Nothing added: config.toml is left exactly as it was.
    EXPECT_EQ(rig.read(), before);
}

TEST_F(PhraseTransfer, ImportOfLinesWritesTheMergedListKeepingComments) {
    const auto list = rig.dir / "list.txt";
    // One line for each outcome: the first is new and its weight 5000 is held at 999, the second
    // has a code in capitals and is refused, the third repeats the phrase already in the config.
    veltrana::testing::write_text(list, "你们\tnm\t5000\n坏\tNH\n你好\tnh\n");
    rig.system->answers.push_back(list);
    auto notice = pf::import_from_file(rig.app);
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->starts_with("新加 1 条，1 条已经有了，1 条写错跳过，比如第 2 行「坏」：")) << *notice;
    const std::string text = rig.read();
    EXPECT_NE(text.find("# 我的配置"), std::string::npos);
    // Read from the app's config and not from the file, so the import has to update the state in
    // memory as well. The new phrase follows the existing one.
    const auto phrases = platform::config::phrases::custom_phrases(rig.app.config);
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(phrases[1], (platform::CustomPhrase{"nm", "你们", 999, true}));
}

TEST_F(PhraseTransfer, CancelledDialogsAndEmptyListsSayWhatTheyShould) {
    // With no answer queued a dialog counts as cancelled, and cancelling gives no notice at all.
    EXPECT_FALSE(pf::import_from_file(rig.app).has_value());
    EXPECT_FALSE(pf::export_to_file(rig.app).has_value());
    rig.write("[general]\npage_size = 5\n");
    // The empty list is noticed before a dialog opens, so the single save dialog counted below is
    // the cancelled one above.
    EXPECT_EQ(pf::export_to_file(rig.app), std::optional<std::string>("还没有短语可导出"));
    // No dialog was shown for the empty list.
    EXPECT_EQ(rig.system->saves.size(), 1u);
    // A path that was chosen but cannot be read does give a notice, unlike a cancelled dialog.
    rig.system->answers.push_back(rig.dir / "missing.toml");
    auto notice = pf::import_from_file(rig.app);
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->starts_with("读不了这个文件：")) << *notice;
}

TEST_F(PhraseTransfer, TheShellsMessagesReachTheHooks) {
    PageHooks hooks;
    view::install_page_hooks(hooks);
    // Both hooks must be set before one of them is called.
    ASSERT_TRUE(hooks.import_phrases && hooks.export_phrases);
    EXPECT_FALSE(hooks.export_phrases(rig.app).has_value());  // the test answers no path: cancelled
}

}  // namespace
}  // namespace veltrana::settings::testing
