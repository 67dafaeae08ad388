// The scheme slot, the labels and the reload of scheme data.

#include "fakes.hpp"
#include "veltrana-platform/scheme/labels.hpp"
#include "veltrana-platform/scheme/reload.hpp"
#include "veltrana-platform/scheme/slot.hpp"

namespace veltrana::platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using config::SchemeChoice;

// Each apply() carries config_ through slot_ into engine_. The slot lives on between calls, so a
// second apply() can find what the first one loaded. Tests tell a reload from a reuse by the
// engine's recorded calls, the number of tables read and the log.
class Slot : public SchemeTest {
protected:
    void SetUp() override {
        SchemeTest::SetUp();
        put("install/schemes/wubi86/scheme.toml", "name = \"五笔\"\nphrase_rule = \"wubi86\"");
        put("install/schemes/wubi86/table.tsv", "工\taaaa\n");
        put("custom/schemes/my_sp/scheme.toml", "type = \"shuangpin\"\nname = \"我的双拼\"\nbase = \"xiaohe\"");
    }
    void apply() { scheme::slot::apply(slot_, engine_, config_, path("custom"), path("install/schemes")); }
    int tables_read() const { return kinds_->code_tables_read.load(); }
    // Counts the places where needle occurs in the whole log so far, so the numbers add up over
    // all apply() calls of a test.
    int count(const std::string& needle) const {
        std::string text = log_text();
        int n = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }

    config::Config config_;
    scheme::SchemeSlot slot_;
    RecordingEngine engine_;
};

TEST_F(Slot, AnUnchangedConfigurationRebuildsNothing) {
    config_.general.scheme = "my_sp";
    config_.general.code = "wubi86";
    apply();
    ASSERT_TRUE(engine_.layout);
    EXPECT_EQ(engine_.layout->name, "my_sp");
    ASSERT_TRUE(engine_.code);
    // The key handed to the engine is wubi, although the folder and the phrase rule are both
    // called wubi86.
    EXPECT_EQ(engine_.code->scheme_key, "wubi");
    EXPECT_TRUE(engine_.code->wubi86_phrases);
    // The scheme file sets no code_length; the only code in its table, aaaa, has four letters.
    EXPECT_EQ(engine_.code->full_code_len, 4u);
    EXPECT_TRUE(engine_.phonetic);
    EXPECT_EQ(tables_read(), 1);

    apply();
    EXPECT_EQ(tables_read(), 1);
    // Still one call of each kind after two applies, with the layout set before the code.
    EXPECT_THAT(engine_.calls, ElementsAre("layout", "code"));
    EXPECT_EQ(count("双拼方案已载入"), 1);
    EXPECT_EQ(count("形码方案已载入"), 1);
    EXPECT_EQ(scheme::labels(slot_, SchemeChoice::UserShuangpin), "五笔 + 我的双拼");
}

// Reads add up as follows: table and extra.tsv make 2, a changed table reads both again for 4, and
// with extra disabled only the table is read, for 5.
TEST_F(Slot, ChangedTableFileOrDisabledDictionaryIsReadAgain) {
    config_.general.code = "wubi86";
    put("custom/code_dicts/extra.tsv", "词\tabcd\n");
    apply();
    EXPECT_EQ(tables_read(), 2);
    // The entry count includes the user's words: one row from the table and one from extra.tsv.
    EXPECT_EQ(engine_.code->table->entry_count(), 2u);
    EXPECT_THAT(log_text(), HasSubstr("words=1 entries=2"));

    put("install/schemes/wubi86/table.tsv", "工\taaaa\n一\tggll\n");
    apply();
    EXPECT_EQ(tables_read(), 4);
    EXPECT_EQ(count("形码方案已载入"), 2);

    config_.dictionaries.disabled = {"extra"};
    apply();
    EXPECT_EQ(tables_read(), 5);
    // The two entries are now both from the table, which gained a row above.
    EXPECT_THAT(log_text(), HasSubstr("words=0 entries=2"));
    EXPECT_TRUE(slot_.code->code_dicts.empty());
}

// top and auto_commit are taken from the configuration at each apply(), on a table that is already
// loaded. The read count of 1 at the end shows that the file was not opened again.
TEST_F(Slot, CommitRulesFollowTheConfigurationWithoutAReload) {
    config_.general.code = "wubi86";
    apply();
    EXPECT_TRUE(engine_.code->top);
    config_.code["wubi86"].top = false;
    apply();
    EXPECT_FALSE(engine_.code->top);
    // The override sets only top, so auto_commit keeps its value of true.
    EXPECT_TRUE(engine_.code->auto_commit);
    EXPECT_FALSE(slot_.code->top);
    EXPECT_EQ(tables_read(), 1);
}

// With the scheme none, pinyin goes off only if a code table really loads; otherwise the user
// could type nothing. The test goes through a good table, a missing one and an unreadable one.
TEST_F(Slot, ShapeCodeOnlyTurnsPinyinOffOnlyWithATable) {
    config_.general.scheme = "none";
    config_.general.code = "wubi86";
    apply();
    EXPECT_FALSE(engine_.phonetic);
    EXPECT_EQ(scheme::status_label(slot_, SchemeChoice::Off), "五笔");

    // scheme.toml stays in place. Without its table the scheme still counts as not found, and both
    // the engine and the slot drop the old code.
    std::filesystem::remove(path("install/schemes/wubi86/table.tsv"));
    apply();
    EXPECT_TRUE(engine_.phonetic);
    EXPECT_FALSE(engine_.code);
    EXPECT_FALSE(slot_.code);
    EXPECT_THAT(log_text(), HasSubstr("选了形码方案但找不到，仍按拼音输入 id=wubi86"));

    // This row has no tab and no code. The file exists, so the log reports an unreadable table
    // rather than a missing scheme.
    put("install/schemes/wubi86/table.tsv", "BAD\n");
    apply();
    EXPECT_TRUE(engine_.phonetic);
    EXPECT_THAT(log_text(), HasSubstr("ERROR veltrana_platform::scheme::slot: 形码码表读不了，仍按拼音输入"));
}

// An unknown id leaves both the user layout and the built-in one unset. labels() still names full
// pinyin, while status_label() stays empty.
TEST_F(Slot, MissingUserLayoutFallsBackToFullPinyin) {
    config_.general.scheme = "gone";
    apply();
    EXPECT_FALSE(engine_.layout);
    EXPECT_EQ(engine_.builtin_layout, std::nullopt);
    EXPECT_THAT(log_text(), HasSubstr("选了双拼方案但找不到，按全拼输入 id=gone"));
    EXPECT_EQ(scheme::labels(slot_, SchemeChoice::UserShuangpin), "全拼");
    EXPECT_EQ(scheme::status_label(slot_, SchemeChoice::UserShuangpin), "");
}

TEST_F(Slot, SwitchingAwayFromAUserLayoutForgetsIt) {
    config_.general.scheme = "my_sp";
    apply();
    config_.general.scheme = "xiaohe";
    apply();
    // Index 0 is a real choice here, unlike the nullopt that stands for no built-in layout.
    EXPECT_EQ(engine_.builtin_layout, std::optional<std::size_t>(0));
    EXPECT_FALSE(slot_.shuangpin);
    config_.general.scheme = "my_sp";
    apply();
    // The slot dropped my_sp when xiaohe was chosen, so coming back loads it a second time.
    EXPECT_EQ(count("双拼方案已载入"), 2);
    // Three applies but two recorded calls: choosing the built-in layout adds none.
    EXPECT_THAT(engine_.calls, ElementsAre("layout", "layout"));

    config_.general.scheme = "zhuyin";
    apply();
    EXPECT_TRUE(engine_.zhuyin);
}

TEST_F(Slot, Labels) {
    EXPECT_EQ(scheme::status_label(slot_, SchemeChoice::Zhuyin), "大千注音");
    EXPECT_EQ(scheme::status_label(slot_, SchemeChoice::FullPinyin), "");
    EXPECT_EQ(scheme::labels(slot_, SchemeChoice::FullPinyin), "全拼");
    EXPECT_EQ(scheme::labels(slot_, SchemeChoice::Off), "关（只用形码）");
    EXPECT_EQ(scheme::labels(slot_, SchemeChoice::Abc), "智能ABC");

    config_.general.code = "wubi86";
    apply();
    EXPECT_EQ(scheme::status_label(slot_, SchemeChoice::Xiaohe), "五笔 + 小鹤双拼");
    // Full pinyin alone gives an empty status label, but next to a loaded code scheme it is named.
    EXPECT_EQ(scheme::status_label(slot_, SchemeChoice::FullPinyin), "五笔 + 全拼");

    // Echoes each key except scheme.pinyin, so a label that comes out as a key was looked up in
    // the catalogue.
    struct English : scheme::CatalogTexts {
        std::string text(std::string_view key) const override {
            return key == "scheme.pinyin" ? "Full pinyin" : std::string(key);
        }
    };
    auto previous = scheme::install_catalog_texts(std::make_shared<English>());
    EXPECT_EQ(scheme::status_label(slot_, SchemeChoice::FullPinyin), "五笔 + Full pinyin");
    EXPECT_EQ(scheme::label_entry(SchemeChoice::Ziguang), "紫光双拼");
    EXPECT_EQ(scheme::label_entry(SchemeChoice::UserShuangpin), "scheme.custom");
    // The catalogue is held outside the fixture and must be put back, or later tests would see
    // these texts. An ASSERT between the two install calls could return early and skip this line.
    scheme::install_catalog_texts(previous);
}

// watch_ and slot_ last for the whole test, so each run() is compared with the one before it.
class Reload : public SchemeTest {
protected:
    scheme::DataFolders folders() const {
        scheme::DataFolders f;
        f.user_dicts = {path("custom/dicts"), path("downloads/dicts")};
        f.glossaries = path("downloads/glossaries");
        f.aux = {path("install/codes"), path("custom/codes"), path("custom"), path("install/schemes")};
        return f;
    }
    scheme::DataChanges run() {
        // Forgets earlier calls, so that each check sees only what this run did.
        engine_.calls.clear();
        return scheme::apply_data(watch_, slot_, engine_, config_, folders());
    }

    config::Config config_;
    scheme::ReloadWatch watch_;
    scheme::SchemeSlot slot_;
    RecordingEngine engine_;
};

// The first run loads everything and logs no reload; later runs change one thing at a time. A
// changed dictionary brings the whole set again, so size() counts all enabled files, not just the
// new one.
TEST_F(Reload, OnlyWhatChangedIsLoadedAgain) {
    put("custom/dicts/mine.tsv", "a\n");
    put("install/codes/stroke.vt", "VELTRANA 7\n---\n");
    run();
    EXPECT_THAT(engine_.calls, ElementsAre("extra", "aux"));
    EXPECT_EQ(engine_.extra.size(), 1u);
    EXPECT_THAT(log_text(), Not(HasSubstr("热重装")));

    run();
    EXPECT_THAT(engine_.calls, IsEmpty());

    put("downloads/dicts/more.tsv", "a\nb\n");
    run();
    EXPECT_THAT(engine_.calls, ElementsAre("extra"));
    EXPECT_EQ(engine_.extra.size(), 2u);
    EXPECT_THAT(log_text(), HasSubstr("附加词库已热重装"));

    // No file changes here: the disabled list alone triggers the reload, which leaves only
    // more.tsv.
    config_.dictionaries.disabled = {"mine"};
    run();
    EXPECT_THAT(engine_.calls, ElementsAre("extra"));
    EXPECT_EQ(engine_.extra.size(), 1u);

    // Even an empty scheme file counts as a change to the aux sources.
    put("custom/schemes/x/scheme.toml", "");
    run();
    EXPECT_THAT(engine_.calls, ElementsAre("aux"));
    EXPECT_THAT(log_text(), HasSubstr("辅码码表已重装"));

    config_.aux_code.scheme = "stroke";
    run();
    EXPECT_THAT(engine_.calls, ElementsAre("aux"));

    put("install/codes/other.vt", "VELTRANA 7\n---\n");  // the installation is not watched
    put("custom/code_dicts/w.tsv", "a\tb\n");
    auto changes = run();
    EXPECT_THAT(engine_.calls, IsEmpty());
    // Changed code dictionaries are only reported in the returned value; this run makes no engine
    // call for them.
    EXPECT_TRUE(changes.code_dicts);
    EXPECT_FALSE(changes.aux_table || changes.extra_dictionaries);
}

}  // namespace
}  // namespace veltrana::platform::testing
