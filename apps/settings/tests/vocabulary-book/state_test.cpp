/*
 * Checks the vocabulary page from its files up to its messages. VocabularyBook writes a small book
 * into a scratch folder, loads it with a fixed day and looks at filters, sorts, search, timeline
 * figures and saving. VocabularyMessages puts such a loaded state into the application of a test
 * rig and drives it through page::apply, as button presses would. Changes go to the state in
 * memory and to the book file, so several tests load a second time to see what was really written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../config/fixture.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-learning/vocabulary_book/file.hpp"
#include "view/pages/vocabulary/actions.hpp"
#include "vocabulary/state.hpp"

namespace voc = veltrana::settings::vocabulary;
namespace page = veltrana::settings::view::pages::vocabulary;
namespace msg = veltrana::settings::msg;
using veltrana::core::Language;
using namespace std::chrono;

namespace {

// language, word, seen, commits, uses, first seen, last seen, known, Chinese, example.
std::string book_text(std::initializer_list<std::string_view> lines) {
    std::string out(veltrana::learning::vocabulary_book::file::header_line());
    // Keeps the first record off the header's line without adding an empty line if the header
    // already ends in a line break.
    if (!out.ends_with('\n')) out += '\n';
    for (auto line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

// Every test has its own folder and begins in English; the locale is shared, so it is put back
// afterwards.
class VocabularyBook : public ::testing::Test {
protected:
    void SetUp() override { tessaline::i18n::catalog::set_locale("en"); }
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }

    veltrana::testing::ScratchDir dir;

    voc::Folders folders() const { return {dir / "records", dir / "downloads", dir / "resources"}; }
    // Writes one file for all languages; load() chooses the language, so records of several can
    // stand side by side in a test.
    void write_book(std::initializer_list<std::string_view> lines) {
        veltrana::testing::write_text(dir / "records" / "user-vocab.tsv", book_text(lines));
    }
    // The default day matches the dates in most of the books below. Tests about date limits pass
    // their own.
    voc::VocabularyState load(std::string_view language, year_month_day today = year{2025} / 3 / 8) {
        veltrana::platform::config::Config config;
        config.general.learning_language = std::string(language);
        auto state = voc::load(config, folders(), today);
        // ASSERT cannot be used in a function that returns a value, so a failed load is reported
        // here and an empty state is returned to let the test end normally.
        EXPECT_TRUE(state.has_value()) << language;
        return state ? std::move(*state) : voc::VocabularyState{};
    }
    // Lists the words as the page would, under the language, filter and sort held in the state.
    // The query is passed separately because it is not part of it here.
    static std::vector<std::string> words(const voc::VocabularyState& state, std::string_view query = "") {
        std::vector<std::string> out;
        for (const auto& [word, entry] : voc::sorted_entries(state, query)) out.push_back(word);
        return out;
    }
};

TEST_F(VocabularyBook, OffAndUnknownLanguages) {
    veltrana::platform::config::Config config;
    // Off is recognised in any letter case and gives no state at all.
    for (const char* off : {"off", "OFF", "Off"}) {
        config.general.learning_language = off;
        EXPECT_FALSE(voc::load(config, folders(), year{2025} / 3 / 8)) << off;
    }
    // An unknown name falls back to English, and a full language name works as well as a code. No
    // book was written in this test, so a missing file does not stop the load.
    EXPECT_EQ(load("klingon").language, Language::English);
    EXPECT_EQ(load("japanese").language, Language::Japanese);
}

TEST_F(VocabularyBook, LanguageChoices) {
    write_book({"en\tapple\t1\t0\t0\t2025-03-01\t2025-03-01\t0\t\t", "ja\t猫\t1\t0\t0\t2025-03-01\t2025-03-01\t0\t\t",
                "xx\tzz\t1\t0\t0\t2025-03-01\t2025-03-01\t0\t\t"});
    // The learning language comes first, even when the book has no word in it, as with German. The
    // other languages found in the book follow without repeats, and the unknown code xx is left
    // out.
    const struct {
        const char* learning;
        std::vector<Language> offered;
    } cases[] = {
        {"en", {Language::English, Language::Japanese}},
        {"de", {Language::German, Language::English, Language::Japanese}},
        {"ja", {Language::Japanese, Language::English}},
    };
    for (const auto& c : cases) EXPECT_EQ(load(c.learning).languages, c.offered) << c.learning;
}

TEST_F(VocabularyBook, FiltersSortsAndSearch) {
    // The numbers after each word are seen, commits and uses. They are chosen so that every order
    // differs from the alphabetical one and date is left out of the new words only by its known
    // mark.
    write_book({
        "en\tApple\t3\t4\t0\t2025-03-01\t2025-03-05\t0\t苹果\tan apple a day",
        "en\tbanana\t6\t0\t0\t2025-02-28\t2025-03-07\t0\t香蕉\t",
        "en\tcherry\t2\t1\t0\t2025-03-08\t2025-03-08\t0\t\t",
        "en\tdate\t2\t5\t0\t2025-01-01\t2025-03-07\t1\t枣\tDates are sweet",
        "ja\t猫\t1\t0\t0\t2025-03-08\t2025-03-08\t0\tcat\t",
    });
    veltrana::testing::write_text(dir / "downloads" / "glossaries" / "glossary-zh.vt", "cherry\t樱桃\tn. 车厘子\n");
    voc::VocabularyState state = load("en");
    // The search for 车厘子 below depends on the glossary, so the test stops here if it was not
    // loaded.
    ASSERT_TRUE(state.glossary);

    // A query is trimmed and ignores case, and it is looked for in the word, its Chinese text and
    // its example. Recent goes by the first day seen: Apple was last seen on 5 March but first on
    // the 1st, a day too early.
    const struct {
        voc::VocabularyFilter filter;
        voc::VocabularySort sort;
        const char* query;
        std::vector<std::string> listed;
    } cases[] = {
        {voc::VocabularyFilter::All, voc::VocabularySort::Alphabetical, "", {"Apple", "banana", "cherry", "date"}},
        // Last seen descending, then first seen descending.
        {voc::VocabularyFilter::All, voc::VocabularySort::Recent, "", {"cherry", "banana", "date", "Apple"}},
        // 3 + 4 before 6 + 0; date and Apple both 7, by the lower-cased word.
        {voc::VocabularyFilter::All, voc::VocabularySort::Count, "", {"Apple", "date", "banana", "cherry"}},
        // Seen at most twice and not known.
        {voc::VocabularyFilter::New, voc::VocabularySort::Alphabetical, "", {"cherry"}},
        // Today and the six days before: 2025-03-02 on.
        {voc::VocabularyFilter::Recent, voc::VocabularySort::Alphabetical, "", {"cherry"}},
        {voc::VocabularyFilter::Known, voc::VocabularySort::Alphabetical, "", {"date"}},
        {voc::VocabularyFilter::All, voc::VocabularySort::Alphabetical, " APPLE ", {"Apple"}},
        {voc::VocabularyFilter::All, voc::VocabularySort::Alphabetical, "香蕉", {"banana"}},
        // Through the glossary: the record has no Chinese text of its own.
        {voc::VocabularyFilter::All, voc::VocabularySort::Alphabetical, "车厘子", {"cherry"}},
        {voc::VocabularyFilter::All, voc::VocabularySort::Alphabetical, "sweet", {"date"}},
        {voc::VocabularyFilter::All, voc::VocabularySort::Alphabetical, "nothing", {}},
    };
    for (const auto& c : cases) {
        // One state serves all cases, so each must set both filter and sort or it would inherit
        // those of the case before.
        state.filter = c.filter;
        state.sort = c.sort;
        EXPECT_EQ(words(state, c.query), c.listed) << int(c.filter) << " " << int(c.sort) << " " << c.query;
    }
    const auto* cherry = state.book.get(Language::English, "cherry");
    ASSERT_NE(cherry, nullptr);
    // The glossary's two columns are joined with a full-width semicolon, and the word class "n."
    // is dropped.
    EXPECT_EQ(voc::chinese_of(state, "cherry", *cherry), "樱桃；车厘子");
    // Only English words take the glossary's texts.
    state.set_language(Language::Japanese);
    EXPECT_EQ(words(state), std::vector<std::string>{"猫"});
    // The same entry now gives an empty text, because the state's language and not the entry
    // decides whether the glossary is used.
    EXPECT_EQ(voc::chinese_of(state, "cherry", *cherry), "");
}

TEST_F(VocabularyBook, RecentMeansTheLastSevenDays) {
    write_book({"en\tkept\t1\t0\t0\t2024-03-04\t2024-03-04\t0\t\t", "en\tdropped\t1\t0\t0\t2024-03-03\t2024-03-04\t0\t\t",
                "en\tleap\t1\t0\t0\t2024-02-24\t2024-02-24\t0\t\t", "en\tolder\t1\t0\t0\t2024-02-23\t2024-02-24\t0\t\t"});
    // On 10 March the limit is 4 March, which keeps one word and drops the one from the 3rd,
    // although that was seen again on the 4th. On 1 March the limit is 24 February across the leap
    // day. There is no upper limit: words first seen on 3 and 4 March are listed too.
    const struct {
        year_month_day today;
        std::vector<std::string> listed;
    } cases[] = {
        {year{2024} / 3 / 10, {"kept"}},
        {year{2024} / 3 / 1, {"dropped", "kept", "leap"}},
    };
    for (const auto& c : cases) {
        voc::VocabularyState state = load("en", c.today);
        state.filter = voc::VocabularyFilter::Recent;
        state.sort = voc::VocabularySort::Alphabetical;
        EXPECT_EQ(words(state), c.listed);
    }
}

TEST_F(VocabularyBook, DayBefore) {
    // 2100 is divisible by 100 but not by 400 and has no 29 February; 2000 has one.
    const struct {
        year_month_day day, before;
    } cases[] = {
        {year{2024} / 3 / 1, year{2024} / 2 / 29}, {year{2100} / 3 / 1, year{2100} / 2 / 28},
        {year{2000} / 3 / 1, year{2000} / 2 / 29}, {year{2025} / 1 / 1, year{2024} / 12 / 31},
        {year{2025} / 5 / 1, year{2025} / 4 / 30}, {year{2025} / 3 / 9, year{2025} / 3 / 8},
    };
    for (const auto& c : cases) EXPECT_EQ(voc::day_before(c.day), c.before);
}

TEST_F(VocabularyBook, TimelineFigures) {
    // The count of first-seen words comes from the book, the hour counts from the log and the
    // streak from the usage file, so all three are needed.
    write_book({"en\tapple\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t\t", "en\tpear\t1\t0\t0\t2025-03-07\t2025-03-08\t0\t\t",
                "ja\t猫\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t\t"});
    veltrana::testing::write_text(dir / "records" / "vocab-log.tsv",
                                  "2025-03-08T09:03:07\ten\tapple\t苹果\t\n"
                                  "2025-03-08T09:59:00\ten\tpear\t梨\t\n"
                                  "2025-03-08T23:00:00\ten\tpear\t梨\t\n"
                                  "2025-03-07T09:00:00\ten\tpear\t梨\t\n"
                                  "2025-03-08T10:00:00\tja\t猫\tねこ\t\n");
    // Input on the 6th, 7th and 8th.
    veltrana::testing::write_text(dir / "records" / "usage-hourly.tsv",
                                  "2025-03-06\t10\t1\t0\t0\t1\t0\t0\t0\t1\t1\t100\n"
                                  "2025-03-07\t10\t1\t0\t0\t1\t0\t0\t0\t1\t1\t100\n"
                                  "2025-03-08\t10\t1\t0\t0\t1\t0\t0\t0\t1\t1\t100\n");
    voc::VocabularyState state = load("en", year{2025} / 3 / 9);
    // Five rows were logged, but the Japanese one is left out of an English timeline.
    EXPECT_EQ(state.timeline.size(), 4u);
    EXPECT_EQ(state.active_days.size(), 3u);
    // The figures follow the selected day, not today. On 8 March the 9:00 hour has two entries,
    // 9:03 and 9:59. 9 March has no input and keeps the streak of 3 from the day before, while 5
    // March has nothing on it or before it.
    const struct {
        year_month_day day;
        std::uint64_t first_seen;
        std::uint32_t at9, at23, streak;
    } cases[] = {
        {year{2025} / 3 / 9, 0, 0, 0, 3},
        {year{2025} / 3 / 8, 1, 2, 1, 3},
        {year{2025} / 3 / 7, 1, 1, 0, 2},
        {year{2025} / 3 / 5, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        state.selected_day = c.day;
        const auto hours = voc::timeline::hour_counts(state);
        EXPECT_EQ(voc::timeline::first_seen_count(state), c.first_seen) << sys_days{c.day}.time_since_epoch().count();
        EXPECT_EQ(hours[9], c.at9);
        EXPECT_EQ(hours[23], c.at23);
        EXPECT_EQ(voc::timeline::streak(state), c.streak);
    }
}

TEST_F(VocabularyBook, ChangesAreSaved) {
    write_book({"en\tapple\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t\t", "en\tpear\t1\t0\t0\t2025-03-07\t2025-03-08\t0\t\t",
                "ja\t猫\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t\t"});
    voc::VocabularyState state = load("en");
    // The changing methods return an error message or nothing, so false means the save worked.
    EXPECT_FALSE(state.set_known("apple", true));
    EXPECT_FALSE(state.remove_word("pear"));
    // Loading again reads the file, which shows that the change did not stay in memory alone.
    EXPECT_EQ(load("en").book.get(Language::English, "apple")->known, 1);
    EXPECT_EQ(load("en").book.get(Language::English, "pear"), nullptr);
    // An arbitrary page other than 0, so that the reset by clear_language() can be seen.
    state.page = 3;
    EXPECT_FALSE(state.clear_language());
    EXPECT_EQ(state.page, 0u);
    const voc::VocabularyState again = load("en");
    EXPECT_EQ(again.book.get(Language::English, "apple"), nullptr);
    // Clearing touches the current language alone; the Japanese word is still in the file.
    EXPECT_NE(again.book.get(Language::Japanese, "猫"), nullptr);
}

TEST_F(VocabularyBook, FailedSaveKeepsTheChangeInMemory) {
    write_book({"en\tapple\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t\t"});
    voc::VocabularyState state = load("en");
    // A folder where the book was: it can neither be read nor replaced.
    std::filesystem::remove(dir / "records" / "user-vocab.tsv");
    // The inner folder makes this directory non-empty, which std::filesystem::remove would refuse
    // to delete.
    std::filesystem::create_directories(dir / "records" / "user-vocab.tsv" / "in-the-way");
    const auto failed = state.set_known("apple", true);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->starts_with("Not saved: ")) << *failed;
    // The user's change stays in the state even though the file could not be written.
    EXPECT_EQ(state.book.get(Language::English, "apple")->known, 1);
}

// Adds a rig with an application to the book fixture, so tests can send messages and look at the
// state, the notice and the recorded save dialogs.
class VocabularyMessages : public VocabularyBook {
protected:
    veltrana::settings::testing::Rig rig;

    void SetUp() override {
        // The base sets the locale and must be called by hand, since this override replaces it.
        // The book has to be written before load() reads it.
        VocabularyBook::SetUp();
        write_book({"en\tapple\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t苹果\t", "ja\t猫\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t\t"});
        rig.app.vocabulary = std::make_shared<voc::VocabularyState>(load("en"));
    }
    void send(veltrana::settings::Message m) { page::apply(rig.app, m); }
};

// A press arms the button and the next one clears, unless another message comes between. Here the
// first press is cancelled by the page change, so the second arms again and only the third deletes
// the word.
TEST_F(VocabularyMessages, ClearTakesTwoPresses) {
    send(msg::VocabularyClear{});
    EXPECT_TRUE(rig.app.vocabulary->clear_armed);
    EXPECT_NE(rig.app.vocabulary->book.get(Language::English, "apple"), nullptr);
    // Any other vocabulary message disarms it.
    send(msg::VocabularyPage{2});
    EXPECT_FALSE(rig.app.vocabulary->clear_armed);
    send(msg::VocabularyClear{});
    EXPECT_NE(rig.app.vocabulary->book.get(Language::English, "apple"), nullptr);
    send(msg::VocabularyClear{});
    EXPECT_EQ(rig.app.vocabulary->book.get(Language::English, "apple"), nullptr);
    // A notice belongs to a place on the page; export uses a different one, "vocabulary-export".
    EXPECT_TRUE(rig.app.notice.shown_at("vocabulary"));
    EXPECT_EQ(rig.app.notice.text, "Vocabulary cleared");
}

TEST_F(VocabularyMessages, ChoicesResetThePage) {
    // This reference is valid only as long as messages change the state in place and the
    // application keeps the same object.
    auto& state = *rig.app.vocabulary;
    send(msg::VocabularyPage{4});
    // Messages carry a choice as its position in a list: 1 is Count here, and 3 below is Known.
    send(msg::VocabularySort{1});
    EXPECT_EQ(state.sort, voc::VocabularySort::Count);
    EXPECT_EQ(state.page, 0u);
    // The sort has already put the page back to 0, so it is moved again; otherwise the check after
    // the filter would prove nothing.
    send(msg::VocabularyPage{4});
    send(msg::VocabularyFilter{3});
    EXPECT_EQ(state.filter, voc::VocabularyFilter::Known);
    EXPECT_EQ(state.page, 0u);
    send(msg::VocabularyView{1});
    EXPECT_EQ(state.view, voc::VocabularyView::Timeline);
    // A day travels as the number of days since 1970-01-01, which is 20120 for 1 February 2025.
    const auto day = static_cast<std::int32_t>(sys_days{year{2025} / 2 / 1}.time_since_epoch().count());
    send(msg::VocabularyDay{day});
    EXPECT_EQ(state.selected_day, year{2025} / 2 / 1);
    // Filter and sort survive a change of language; the day goes back to today.
    send(msg::VocabularyLanguage{2});
    EXPECT_EQ(state.language, Language::Japanese);
    EXPECT_EQ(state.selected_day, state.today);
    EXPECT_EQ(state.filter, voc::VocabularyFilter::Known);
    // Out-of-range numbers change nothing.
    send(msg::VocabularyLanguage{9});
    send(msg::VocabularySort{7});
    EXPECT_EQ(state.language, Language::Japanese);
    EXPECT_EQ(state.sort, voc::VocabularySort::Count);
}

TEST_F(VocabularyMessages, Export) {
    auto& state = *rig.app.vocabulary;
    // Nothing listed: no dialog.
    state.filter = voc::VocabularyFilter::Known;
    send(msg::VocabularyExport{0});
    EXPECT_TRUE(rig.system->saves.empty());
    EXPECT_EQ(rig.app.notice.text, "No words to export");
    EXPECT_TRUE(rig.app.notice.shown_at("vocabulary-export"));

    state.filter = voc::VocabularyFilter::All;
    // Removes the notice of the failed export; otherwise the check for no text after the cancelled
    // dialog would find the old one.
    rig.app.notice.clear();
    // The queued answers stand for what the user does in the save dialog; an empty one is a
    // cancel. The dialog is still recorded, but nothing is announced.
    rig.system->answers.push_back(std::nullopt);
    send(msg::VocabularyExport{1});
    ASSERT_EQ(rig.system->saves.size(), 1u);
    // The date in the suggested name is the day the state was loaded with, not the real one.
    EXPECT_EQ(rig.system->saves[0].file_name, "Veltrana-Vocabulary-2025-03-08.txt");
    EXPECT_FALSE(rig.app.notice.text);

    const auto out = dir / "out.txt";
    rig.system->answers.push_back(out);
    send(msg::VocabularyExport{1});
    EXPECT_EQ(rig.app.notice.text, "Exported to " + out.string());
    // Three header lines come before the words. Just the English word is there, because the export
    // covers the current list and not the whole book.
    EXPECT_EQ(veltrana::testing::read_text(out), "#separator:tab\n#html:true\n#columns:Front\tBack\napple\t苹果\n");
}

}  // namespace
