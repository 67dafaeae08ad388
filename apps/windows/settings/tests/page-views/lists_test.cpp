// The dictionaries and aux-code pages: removal, import and the trigger key
// recorder through the update step, the rows as built, and a picture of
// each page.

#include <gtest/gtest.h>

#include "page_host.hpp"
#include "pages/aux_code.hpp"
#include "pages/dictionaries.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::panel {
namespace {

namespace fs = std::filesystem;
using testing::PageView;
using testing::Rig;
using veltrana::testing::read_text;
using veltrana::testing::write_text;

// The pages' own elements are looked up under the "legacy" scope, so the string passed here must
// equal the key the page gave the element, including prefixes such as "remove:imported:".
ui::WidgetKey element(std::string_view key) { return ui::key::derive(0, "legacy", key); }

// Answers the open-file dialog with a prepared list and notes each title asked for. An empty list
// stands for a cancelled dialog.
struct PickingSystem : testing::FakeSystem {
    std::vector<fs::path> picks;
    std::vector<std::string> titles;
    std::vector<fs::path> open_files(const settings_ui::OpenDialog& dialog) override {
        titles.push_back(dialog.title);
        return picks;
    }
};

// Follows one removal from the click to the disk: the message a row sends carries the full path,
// and the same message is then given to the update step by hand, because PageApp only records what
// it receives.
TEST(DictionariesPage, RowsAreKeyedByTheirFileAndRemoveThatFile) {
    Rig rig;
    const fs::path dir = custom_dicts_dir(rig.state);
    write_text(dir / "mine.tsv", "你好\tni hao\t10\n");
    write_text(dir / "mine.vt", "not a container");
    PageView view(dictionaries_page, rig.state);
    view.frame();
    view.shoot("dictionaries.png");
    // The listing holds one file per name, the container first, as the engine loads them.
    const ui::WidgetKey vt_row = element("remove:imported:" + (dir / "mine.vt").string());
    const ui::WidgetKey tsv_row = element("remove:imported:" + (dir / "mine.tsv").string());
    // Both files share the name "mine", and the container hides the text file, so there is no row
    // for the .tsv yet.
    EXPECT_EQ(view.host.interaction().find_entry(tsv_row), nullptr);
    const auto sent = view.click(vt_row);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], SettingsMessage::text(Msg::RemoveDictionary, (dir / "mine.vt").string()));
    // A file of the same name from an earlier removal is already in the folder; the new removal
    // must replace "older" and not fail on it.
    write_text(dir / "removed" / "mine.vt", "older");
    rig.state.update(sent[0]);
    EXPECT_EQ(read_text(dir / "removed" / "mine.vt"), "not a container");
    EXPECT_TRUE(fs::exists(dir / "mine.tsv"));
    EXPECT_EQ(rig.state.dictionaries_status, "已移除「mine」，输入法将自动更新。");
    // The text file now has a row of its own key; a second removal by the
    // old row's path finds nothing and changes nothing.
    view.frame();
    EXPECT_NE(view.host.interaction().find_entry(tsv_row), nullptr);
    // The marker text makes a no-op visible: had the repeated message done or reported anything,
    // the status would no longer read "kept".
    rig.state.dictionaries_status = "kept";
    rig.state.update(sent[0]);
    EXPECT_EQ(rig.state.dictionaries_status, "kept");
    EXPECT_TRUE(fs::exists(dir / "mine.tsv"));
    // A bare name takes the first file of that name; an unknown one changes nothing.
    rig.state.update(SettingsMessage::text(Msg::RemoveDictionary, "nothing"));
    EXPECT_EQ(rig.state.dictionaries_status, "kept");
    // The container is gone by now, so the bare name resolves to mine.tsv, the one file left under
    // it.
    rig.state.update(SettingsMessage::text(Msg::RemoveDictionary, "mine"));
    EXPECT_TRUE(fs::exists(dir / "removed" / "mine.tsv"));
}

TEST(DictionariesPage, RemovalFailureIsTheStatus) {
    Rig rig;
    const fs::path dir = custom_dicts_dir(rig.state);
    write_text(dir / "mine.tsv", "你好\tni hao\t10\n");
    // A plain file named "removed" keeps the folder of that name from being created, so the move
    // fails and the dictionary has to stay where it was.
    write_text(dir / "removed", "a file where the folder should be");
    rig.state.update(SettingsMessage::text(Msg::RemoveDictionary, "mine"));
    EXPECT_TRUE(rig.state.dictionaries_status.starts_with("移除失败：")) << rig.state.dictionaries_status;
    EXPECT_TRUE(fs::exists(dir / "mine.tsv"));
}

TEST(DictionariesPage, ImportReportsEachFileAndSwitchesTheImportedOn) {
    // "words" starts out disabled and is imported below, which must take it off the list; "other"
    // is not part of the import and must stay on it.
    Rig rig("[dictionaries]\ndisabled = [\"words\", \"other\"]\n");
    auto system = std::make_shared<PickingSystem>();
    rig.state.system = system;
    write_text(rig.dir / "in" / "words.tsv", "你好\tni hao\t10\n世界\tshi jie\t5\n");
    // An empty file can't be imported, so one pick succeeds and the other fails within the same
    // run.
    write_text(rig.dir / "in" / "broken.tsv", "");
    system->picks = {rig.dir / "in" / "words.tsv", rig.dir / "in" / "broken.tsv"};
    rig.state.update(SettingsMessage::button(Msg::ImportDictionaries));
    EXPECT_EQ(system->titles, std::vector<std::string>{"导入词库"});
    // This is a reference into the state, so the later checks read the status as it stands after
    // each further update.
    const std::string& status = rig.state.dictionaries_status;
    EXPECT_TRUE(status.starts_with("导入完成：成功 1 个，失败 1 个。输入法将自动加载。\n已导入「")) << status;
    // A failed file is reported on its own line under its full path, not just its name.
    EXPECT_NE(status.find("\n" + (rig.dir / "in" / "broken.tsv").string() + " 导入失败："), std::string::npos) << status;
    EXPECT_TRUE(fs::exists(custom_dicts_dir(rig.state) / "words.vt"));
    EXPECT_EQ(rig.state.config.dictionaries.disabled, std::vector<std::string>{"other"});
    EXPECT_NE(rig.log().find("导入失败"), std::string::npos);

    // Every file failing writes no key and promises nothing.
    const std::string before = rig.read();
    system->picks = {rig.dir / "in" / "broken.tsv"};
    rig.state.update(SettingsMessage::button(Msg::ImportDictionaries));
    // The line break follows the counts directly: the sentence about automatic loading appears
    // only when at least one file came in, as in the first import.
    EXPECT_TRUE(status.starts_with("导入完成：成功 0 个，失败 1 个。\n")) << status;
    EXPECT_EQ(rig.read(), before);
    // A cancelled dialog leaves the status alone.
    system->picks.clear();
    // The picks are empty now, so the text of the failed import before it must still be standing.
    rig.state.update(SettingsMessage::button(Msg::ImportDictionaries));
    EXPECT_TRUE(status.starts_with("导入完成：成功 0 个")) << status;
}

TEST(AuxCodePage, RecorderTakesOneVisibleSymbol) {
    // The page keys are set to the brackets, which makes "[" and "]" refused as triggers and puts
    // them into the error text.
    Rig rig("[general]\npage_keys = \"[]\"\n");
    rig.state.update(SettingsMessage::button(Msg::StartKeyRecording));
    // The recorder's number starts at 1 and goes up with each refusal, so it doubles as a count of
    // the boxes shown.
    ASSERT_EQ(rig.state.key_recording, 1u);
    for (const char* refused : {"a", "7", "'", " ", "[", "]", "Z", "中"}) {
        rig.state.update(SettingsMessage::text(Msg::AuxCodeKey, refused));
        ASSERT_TRUE(rig.state.notice.error) << refused;
        EXPECT_NE(rig.state.notice.error->find("不能当触发键"), std::string::npos);
        EXPECT_NE(rig.state.notice.error->find("（[]）不行。"), std::string::npos) << *rig.state.notice.error;
    }
    // Eight symbols were refused, so the number went from 1 to 9.
    EXPECT_EQ(rig.state.key_recording, 9u);  // a fresh box after every refusal
    EXPECT_EQ(*rig.state.notice.error, "「中」不能当触发键：要单个可见的符号，字母、数字、单引号与当前翻页键（[]）不行。");
    // Empty text is neither a choice nor a refusal: the box and its number stay as they are.
    rig.state.update(SettingsMessage::text(Msg::AuxCodeKey, ""));
    EXPECT_EQ(rig.state.key_recording, 9u);
    // Only the first symbol counts, so "/x" stores "/". Accepting it ends the recording and clears
    // the error left by the last refusal.
    rig.state.update(SettingsMessage::text(Msg::AuxCodeKey, "/x"));
    EXPECT_EQ(rig.state.config.general.aux_code_key, "/");
    EXPECT_FALSE(rig.state.key_recording);
    EXPECT_FALSE(rig.state.notice.error);

    PageView view(aux_code_page, rig.state);
    view.frame();
    EXPECT_EQ(view.click(element("record-start")),
              std::vector<SettingsMessage>{SettingsMessage::button(Msg::StartKeyRecording)});
    rig.state.update(SettingsMessage::button(Msg::StartKeyRecording));
    view.frame();
    // The new box has the focus: typed text goes to it.
    view.app->sent.clear();
    view.host.handle_event(ui::input::Text{{ui::TextInputKind::Commit, ";"}});
    EXPECT_EQ(view.app->sent, std::vector<SettingsMessage>{SettingsMessage::text(Msg::AuxCodeKey, ";")});
    view.shoot("aux-code-recording.png");
}

TEST(AuxCodePage, RemovalAndImportFailuresAreShownInTheNotice) {
    Rig rig;
    const fs::path dir = codes_folder(rig.state);
    write_text(dir / "mine.vt", "x");
    // As with the dictionaries, a plain file in the folder's place makes the move fail; here the
    // reason goes to the notice instead of a page status.
    write_text(dir / "removed", "a file where the folder should be");
    rig.state.update(SettingsMessage::text(Msg::RemoveCodeTable, "mine"));
    ASSERT_TRUE(rig.state.notice.error);
    EXPECT_TRUE(rig.state.notice.error->starts_with("建 removed 目录失败: ")) << *rig.state.notice.error;
    EXPECT_TRUE(fs::exists(dir / "mine.vt"));
    // With the obstacle gone, the same message succeeds, so the failed attempt left nothing behind
    // that blocks a retry.
    fs::remove(dir / "removed");
    rig.state.update(SettingsMessage::text(Msg::RemoveCodeTable, "mine"));
    EXPECT_TRUE(fs::exists(dir / "removed" / "mine.vt"));

    // The second column is "12", and a code may hold only the letters a to z, so no row of the
    // file counts and the import is refused.
    write_text(rig.dir / "in" / "none.dict.yaml", "---\nname: none\nversion: 1\n...\n开发\t12\n");
    import_code_table_file(rig.state, rig.dir / "in" / "none.dict.yaml");
    ASSERT_TRUE(rig.state.notice.error);
    EXPECT_EQ(*rig.state.notice.error, "这个文件里没有识别到码表：要「词 + 码」两列，码只收 a–z。");
    // Two words share the code "kf"; a repeated code is no reason to refuse a table.
    write_text(rig.dir / "in" / "my.dict.yaml", "---\nname: 我的码表\nversion: 1\n...\n开发\tkf\n开放\tkf\n鹤\thn\n");
    import_code_table_file(rig.state, rig.dir / "in" / "my.dict.yaml");
    // The error text is printed on failure because a refused import would leave its reason there
    // and no note.
    ASSERT_TRUE(rig.state.notice.note) << rig.state.notice.error.value_or("");
    EXPECT_TRUE(rig.state.notice.note->starts_with("已导入码表「")) << *rig.state.notice.note;
    PageView view(aux_code_page, rig.state);
    view.frame();
    view.shoot("aux-code.png");
}

}  // namespace
}  // namespace veltrana::panel
