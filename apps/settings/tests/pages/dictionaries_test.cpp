/*
 * Tests the dictionaries page and the download shelf on it. The text, grouping and version helpers
 * are called directly with small tables. The fixtures hold the library, config, index and download
 * queue that the page is built from, and their tests click widgets by key and compare the requests
 * gathered in app->said. ShelfPage adds index entries and two downloads to the base fixture, so
 * its SetUp must run the base one first. Requests are only recorded: config, library and queue
 * stay as the test set them until it changes them itself.
 */
#include "page_host.hpp"
#include "jobs/download/request.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "view/pages/dictionaries/page.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace dp = pages::dictionaries;
using jobs::dict_index::DictEntry;
using jobs::dict_index::DictKind;
using jobs::dict_index::IndexStatus;
using library::LibraryEntry;

// Gives an official entry with version "2" and vt_format 1; tests then change single fields to
// reach the other cases.
DictEntry offered(std::string id, std::string name, DictKind kind, std::optional<std::string> language) {
    DictEntry e;
    // Copied, not moved, because the tag below is built from id as well.
    e.id = id;
    e.name = std::move(name);
    e.kind = kind;
    e.language = std::move(language);
    e.version = "2";
    e.tag = "t-" + id;
    e.bytes = 12'345'678;
    e.vt_format = 1;
    e.license = "CC-BY-SA-4.0 AND MIT";
    e.description = "一份测试用的词库。";
    e.official = true;
    return e;
}

struct DictionariesPage : PageTest {
    platform::config::Config config;
    Notice notice;
    library::Library lib;
    bool importing = false;
    jobs::dict_index::DictIndexState index;
    // Started jobs never run: the first stays connecting, later ones queue.
    jobs::download::Downloads downloads{[](const auto&, const auto&, const auto&) {},
                                        [](std::function<void()>) { return std::optional<std::string>{}; }};
    // Points at the two members above, so a test can change index or downloads and see it on the
    // next frame. The last two values are the open tab and the pending removal.
    dp::ShelfState shelf{&index, &downloads, 0, std::nullopt};

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        // The final flag marks a broken dictionary: here "medicine" among the bundled ones and
        // "broken" among the user's.
        lib.base = LibraryEntry{"base", "基础词库", "CC-BY-SA-4.0", "1", 1'234'567, false};
        lib.builtin = {LibraryEntry{"general", "岚栖领域词库：通用", "", "1", 50'000, false},
                       LibraryEntry{"idioms", "岚栖领域词库：成语", "", "1", 9'999, false},
                       LibraryEntry{"medicine", "医学", "", "1", 12'000, true}};
        lib.user = {LibraryEntry{"sogou-it", "计算机词汇", "CC-BY-SA-4.0 AND MIT", "2", 4321, false},
                    LibraryEntry{"broken", "坏掉的词库", "", "", 0, true}};
        lib.code_tables = {LibraryEntry{"wubi-extra", "五笔补充", "", "", 120, false}};
        // The id stands here twice to show that one click takes out both copies, and "x" matches
        // no dictionary, so it must survive every write.
        config.dictionaries.disabled = {"sogou-it", "x", "sogou-it"};
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return dp::build(f, look, dp::PageState{config, &lib, importing, notice, shelf}, m);
        };
        height = 1700;
    }
};

TEST(DictionaryTexts, CountsAndToggles) {
    tessaline::i18n::catalog::set_locale("en");
    EXPECT_EQ(dp::entry_count_text(9999), "9999 entries");
    // Counts are written in full at 9999 and shortened to thousands by 12000.
    EXPECT_EQ(dp::entry_count_text(12000), "12K entries");
    // Toggling an id that is present removes each copy of it; an absent one is appended, which
    // keeps the order of the rest.
    EXPECT_EQ(dp::toggled({"a", "b", "a"}, "a"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(dp::toggled({"b"}, "a"), (std::vector<std::string>{"b", "a"}));
    // The prefix up to the full-width colon is dropped, and a name without it is kept whole.
    EXPECT_EQ(dp::domain_label("岚栖领域词库：成语"), "成语");
    EXPECT_EQ(dp::domain_label("医学"), "医学");
    // A bundled file whose title is only its id shows the catalog's name.
    EXPECT_EQ(dp::bundled_title(LibraryEntry{"idioms", "idioms", "", "", 1, false}), "Idioms");
    EXPECT_EQ(dp::bundled_title(LibraryEntry{"idioms", "", "", "", 1, false}), "Idioms");
    // The catalog has no name for this id, so the id itself is the last resort.
    EXPECT_EQ(dp::bundled_title(LibraryEntry{"law", "law", "", "", 1, false}), "law");
    // A real title wins over the catalog's "Idioms" and still loses its prefix.
    EXPECT_EQ(dp::bundled_title(LibraryEntry{"idioms", "岚栖领域词库：熟语", "", "", 1, false}), "熟语");
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

// Three kinds of switch write to three places: base has its own boolean, "general" is added to the
// disabled list, and "idioms" is taken out of the domains list. The number in an entry key tells
// user dictionaries (0) from code tables (1). Each write starts from the unchanged config, so the
// click on sogou-it gives [x] without the "general" asked for two clicks earlier.
TEST_F(DictionariesPage, ControlsAskForTheirWrites) {
    frame();
    click(ui::key::derive(0, "domain", "base"));
    click(ui::key::derive(0, "domain", "general"));
    click(ui::key::derive(0, "domain", "idioms"));
    click(ui::key::derive(0, "entry", "0/sogou-it"));
    click(ui::key::derive(0, "export", "sogou-it"));
    click(ui::key::derive(0, "remove", "1/wubi-extra"));
    click(ui::key::derive(0, "import", "0"));
    EXPECT_EQ(app->said, (std::vector<std::string>{
                             "set dictionaries.base = false", "set dictionaries.disabled = [sogou-it,x,sogou-it,general]",
                             "set dictionaries.domains = []", "set dictionaries.disabled = [x]",
                             "export dictionary sogou-it", "remove dictionary wubi-extra 1", "import dictionaries 0"}));
    // A code-scheme dictionary has no Export; a broken bundled one cannot be switched.
    const ui::Interaction& seen = host.interaction();
    EXPECT_EQ(seen.find_entry(ui::key::derive(0, "export", "wubi-extra")), nullptr);
    app->said.clear();
    (void)host.click_element(ui::key::derive(0, "domain", "medicine"));
    EXPECT_TRUE(app->said.empty());
}

TEST_F(DictionariesPage, Pictures) {
    notice.set("dicts", "已导入 1 个词库：计算机词汇");
    frame();
    shoot("dictionaries.png");
    // Assigned in place, so the &lib that the build function passes on stays valid.
    lib = library::Library{};
    importing = true;
    app->dark = true;
    frame();
    shoot("dictionaries-empty-dark.png");
}

TEST(DownloadShelf, StatusLineByIndexState) {
    tessaline::i18n::catalog::set_locale("en");
    using State = IndexStatus::State;
    const std::optional<std::string> t = "2026-12-01 09:30";
    struct Case {
        State state;
        std::string_view error;
        std::optional<std::string> time;
        bool glossaries;
        bool entries;
        std::string want;
    };
    // The time is that of the last list fetched, and having one decides the wording: a running
    // fetch reads "Getting" without it and "Refreshing" with it, and a failure with it says that
    // the old list is still shown. The glossaries flag matters in these rows only when a finished
    // list has no entries, where it picks the text for that tab.
    const Case cases[] = {
        {State::Idle, "", std::nullopt, false, false, "Getting the dictionary list…"},
        {State::Idle, "", t, false, true, "List updated 2026-12-01 09:30"},
        {State::Running, "", std::nullopt, false, true, "Getting the dictionary list…"},
        {State::Running, "", t, false, true, "Refreshing the list…"},
        {State::Done, "", t, false, true, "List updated 2026-12-01 09:30"},
        {State::Done, "", t, false, false, "The dictionary repository has nothing to download yet"},
        {State::Done, "", t, true, false, "No glossaries to download yet"},
        {State::Failed, "timeout", std::nullopt, false, false, "Couldn't get the list: timeout"},
        {State::Failed, "timeout", t, false, true, "Couldn't refresh: timeout. Showing the list from 2026-12-01 09:30"},
    };
    for (const Case& c : cases) {
        const IndexStatus status{c.state, std::string(c.error)};
        EXPECT_EQ(dp::shelf_status_text(status, c.time, c.glossaries, c.entries), c.want);
    }
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

TEST(DownloadShelf, DescriptionsGroupsAndInstalledCopies) {
    // Full stops of both scripts are stripped from the end, however many there are; one inside the
    // text, as in "a.b", stays.
    EXPECT_EQ(dp::shelf_description("法律词汇。"), "法律词汇");
    EXPECT_EQ(dp::shelf_description("Law terms.."), "Law terms");
    EXPECT_EQ(dp::shelf_description("。.。"), "");
    EXPECT_EQ(dp::shelf_description("a.b"), "a.b");

    const DictEntry zh1 = offered("a", "A", DictKind::extra, "zh");
    const DictEntry none = offered("b", "B", DictKind::extra, std::nullopt);
    const DictEntry zh2 = offered("c", "C", DictKind::extra, "zh");
    const DictEntry xx = offered("d", "D", DictKind::glossary, "xx");
    // Groups come in the order their language first appears, so zh2 joins zh1 although an entry
    // without a language lies between them. The groups hold pointers to the entries above, which
    // must outlive them.
    const auto groups = dp::group_by_language({&zh1, &none, &zh2, &xx});
    // Stops the test here, since the lines below index three groups.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].language, "zh");
    EXPECT_EQ(groups[0].entries, (std::vector<const DictEntry*>{&zh1, &zh2}));
    EXPECT_EQ(groups[1].language, "");
    EXPECT_EQ(groups[2].language, "xx");

    library::Library lib;
    // offered() gives version "2", so "a" is installed in the same version, "b" in another, and
    // "c" is not in the library at all.
    lib.user = {LibraryEntry{"a", "A", "", "2", 1, false}, LibraryEntry{"b", "B", "", "1", 1, false}};
    lib.glossaries = {LibraryEntry{"glossary-ja", "ja", "", "2", 1, false}};
    EXPECT_EQ(dp::installed_state(lib, zh1), dp::Installed::SameVersion);
    EXPECT_EQ(dp::installed_state(lib, none), dp::Installed::OtherVersion);
    EXPECT_EQ(dp::installed_state(lib, zh2), dp::Installed::No);
    // A glossary is looked for among the glossaries under its install name.
    EXPECT_EQ(dp::installed_state(lib, offered("ja-g", "J", DictKind::glossary, "ja")), dp::Installed::SameVersion);
    // The kind decides where to look: as an extra, the same name is not searched for among the
    // glossaries.
    EXPECT_EQ(dp::installed_state(lib, offered("glossary-ja", "J", DictKind::extra, "ja")), dp::Installed::No);
}

struct ShelfPage : DictionariesPage {
    void SetUp() override {
        DictionariesPage::SetUp();
        DictEntry law = offered("law", "法律词库", DictKind::extra, "zh");
        law.author = {"岚栖", std::string("https://example.org/law")};
        DictEntry names = offered("names", "人名词库", DictKind::extra, "zh");
        names.official = false;
        // Unlike the https address of "law", this one is not offered as a link.
        names.author = {"某人", std::string("http://example.org")};
        DictEntry old = offered("sogou-it", "计算机词汇", DictKind::extra, "zh");
        // The library holds version "2" of this id, so its row offers both the removal and a new
        // download.
        old.version = "3";
        DictEntry newer = offered("future", "新格式词库", DictKind::extra, "zh");
        newer.vt_format = 2;
        DictEntry english = offered("en-tech", "English tech words", DictKind::extra, "en");
        DictEntry queued = offered("queued", "排队的词库", DictKind::extra, "en");
        DictEntry gloss = offered("gloss-ja", "日语释义", DictKind::glossary, "ja");
        index.entries = {law, names, old, newer, english, queued, gloss};
        index.status = {IndexStatus::State::Done, ""};
        index.fetched_at = std::chrono::system_clock::now();
        // The order counts: the first request takes the running place and the second waits behind
        // it, which gives one connecting row and one queued row. A false result means the request
        // was accepted.
        ASSERT_FALSE(downloads.enqueue(jobs::download::request_for_entry(english), {}));
        ASSERT_FALSE(downloads.enqueue(jobs::download::request_for_entry(queued), {}));
        height = 3000;
    }
};

TEST_F(ShelfPage, RowsFollowTheirDownloadsAndAskForTheirMessages) {
    notice.set("dicts_download", "下载失败：连接超时");
    frame();
    click(ui::key::derive(0, "dict-index", ""));
    click(ui::key::derive(0, "start", "dict/law"));
    click(ui::key::derive(0, "dict-author", "law"));
    click(ui::key::derive(0, "remove", "dict/sogou-it"));
    click(ui::key::derive(0, "start", "dict/sogou-it"));
    click(ui::key::derive(0, "cancel", "dict/en-tech"));
    click(ui::key::derive(0, "cancel", "dict/queued"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"refresh index", "download law", "open https://example.org/law",
                                                   "delete sogou-it", "download sogou-it", "cancel en-tech",
                                                   "cancel queued"}));
    const ui::Interaction& seen = host.interaction();
    // A refused author link is plain text; the glossary is on the other tab.
    EXPECT_EQ(seen.find_entry(ui::key::derive(0, "dict-author", "names")), nullptr);
    EXPECT_EQ(seen.find_entry(ui::key::derive(0, "start", "dict/gloss-ja")), nullptr);
    // A file of a newer format cannot be downloaded.
    app->said.clear();
    (void)host.click_element(ui::key::derive(0, "start", "dict/future"));
    EXPECT_TRUE(app->said.empty());
    shoot("dictionaries-shelf.png");

    shelf.pending_removal = "sogou-it";
    // Opens the glossary tab, which swaps the rows: gloss-ja can now be started and law is gone.
    shelf.tab = 1;
    // fetched_at is still set, so the failed refresh leaves the earlier list on show and its rows
    // usable.
    index.status = {IndexStatus::State::Failed, "连接超时"};
    notice.clear();
    frame();
    click(ui::key::derive(0, "start", "dict/gloss-ja"));
    EXPECT_EQ(app->said.back(), "download gloss-ja");
    EXPECT_EQ(host.interaction().find_entry(ui::key::derive(0, "start", "dict/law")), nullptr);
    shoot("dictionaries-shelf-glossaries.png");
}

TEST_F(ShelfPage, RefreshIsOffWhileFetching) {
    index.status = {IndexStatus::State::Running, ""};
    frame();
    (void)host.click_element(ui::key::derive(0, "dict-index", ""));
    EXPECT_TRUE(app->said.empty());
}

}  // namespace
}  // namespace veltrana::settings::view::testing
