/*
 * Checks the vocabulary book from its text format up to the recorder that the engine calls. The
 * plain tests hand strings to the parser, the formatter, the hash and the timeline reader; the
 * fixture tests load, change and save books in a scratch directory. Several of them load two books
 * from one path and interleave their saves, and there the result depends on when each book last
 * met the file. The clock stands still because dates and time stamps are compared exactly, and the
 * log is captured because its messages are part of what is expected.
 */
#include "veltrana-learning/encounter_log.hpp"
#include "veltrana-learning/vocabulary_book/file.hpp"
#include "veltrana-learning/vocabulary_book/recorder.hpp"
#include "veltrana-learning/vocabulary_book/siphash.hpp"
#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"

#include "veltrana-platform/fs_util.hpp"
#include "veltrana-testing/scratch.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace veltrana::learning::vocabulary_book {
namespace {

namespace fs = std::filesystem;
namespace vlog = base::log;
using ::testing::HasSubstr;
using ::testing::Not;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

constexpr std::string_view header =
    "# 语言\t译词\t看到轮次\t上屏次数\t用过次数\t首见\t末见\t认识\t中文\t例句\n";

// Counts line ends, so a last line without '\n' would not be included. The cast is there because
// std::count returns a signed number.
std::size_t count_lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

LocalDate ymd(int y, unsigned m, unsigned d) { return date::year{y} / date::month{m} / date::day{d}; }

// 2025-03-04 10:30:00.25 UTC.
const base::clock::WallTime fixed_instant =
    base::clock::WallTime{std::chrono::seconds{1741084200}} + std::chrono::milliseconds{250};

class VocabularyBookTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, after the members below are built, so that a filter
    // left by another test does not decide which messages reach the capture.
    void SetUp() override { vlog::set_filter("info"); }

    fs::path book_path() const { return dir / "records" / "user-vocab.tsv"; }
    fs::path timeline() const { return dir / "records" / "vocab-log.tsv"; }
    // Computed and not written as a constant, because the fixed instant is not the same local day
    // everywhere: in a zone 14 hours ahead of UTC, 10:30 on 4 March is already 00:30 on 5 March.
    LocalDate today() const { return usage_stats::local_today(); }

    ScratchDir dir;
    // Has to stand before clock_override, which is built from it. Members are destroyed in reverse
    // order, so the override ends while the clock still exists.
    base::clock::ManualClock clock{fixed_instant};
    base::clock::ScopedOverride clock_override{clock};
    vlog::ScopedCapture capture{vlog::ScopedCapture::Others::Mute};
};

TEST(VocabularyFileTest, ReadsTheFieldsAndSkipsBadLinesWithTheirNumber) {
    vlog::set_filter("info");
    vlog::ScopedCapture capture{vlog::ScopedCapture::Others::Mute};
    const std::string text = std::string(header) +
                             "en\tapple\t3\t2\t1\t2025-01-02\t2025-02-03\t1\t苹果\tI ate an apple.\n"  // 2
                             "\n"                                                                      // 3
                             "en\tbook\t+7\t0\t0\t2025-01-02\t2025-01-02\t1 \t\t\r\n"                  // 4
                             "en\tcat\t1\t0\t0\t2025-01-02\t2025-01-02\ttrue\n"                        // 5
                             "ja\t猫\t1\t0\t0\t2025-01-02\t2025-01-02\n"                               // 6: seven fields
                             "en\tdog\t-1\t0\t0\t2025-01-02\t2025-01-02\t0\t\t\n"                      // 7: negative
                             "en\tegg\t1\t0\t0\t2025-13-02\t2025-01-02\t0\t\t\n"                       // 8: month 13
                             "en\tfig\t4294967296\t0\t0\t2025-01-02\t2025-01-02\t0\t\t\n"              // 9: beyond 32 bits
                             "\tgap\t1\t0\t0\t2025-01-02\t2025-01-02\t0\t\t\n"                         // 10: no language
                             "en\tapple\t9\t0\t0\t2025-01-02\t2025-01-02\t0\t\t\textra\n"              // 11: later wins
                             "fr\t\t1\t0\t0\t2025-01-02\t2025-01-02\t0\t\t";                           // 12: any code, empty word
    const Entries entries = file::parse_book(text);
    ASSERT_EQ(entries.size(), 5u);
    const VocabEntry& apple = entries.at({"en", "apple"});
    EXPECT_EQ(apple.seen_rounds, 9u);
    EXPECT_EQ(apple.known, 0);
    EXPECT_EQ(apple.example, "");
    EXPECT_EQ(entries.at({"en", "book"}).seen_rounds, 7u);
    // The known field is read leniently. "1 " with a trailing space and "true" both give 0, and
    // the row itself is kept.
    EXPECT_EQ(entries.at({"en", "book"}).known, 0);
    EXPECT_EQ(entries.at({"en", "cat"}).known, 0);
    const VocabEntry& neko = entries.at({"ja", "猫"});
    // Seven fields, up to the last date, are enough for a row. The missing ones read as not known
    // and as empty texts.
    EXPECT_EQ(neko.known, 0);
    EXPECT_EQ(neko.chinese, "");
    EXPECT_EQ(neko.first_seen, ymd(2025, 1, 2));
    EXPECT_TRUE(entries.contains({"fr", ""}));
    // These four rows are dropped: a negative count, month 13, 4294967296, which is one more than
    // 32 bits can hold, and an empty language.
    for (int line : {7, 8, 9, 10}) {
        EXPECT_THAT(capture.text(), HasSubstr("词汇记录有坏行，跳过 line=" + std::to_string(line))) << line;
    }
    EXPECT_THAT(capture.text(), Not(HasSubstr("line=6")));
}

TEST(VocabularyFileTest, WritesTheHeaderAndTenFieldsInKeyOrder) {
    Entries entries;
    VocabEntry e;
    e.seen_rounds = 3;
    e.commits = 1;
    e.uses = 1;
    e.first_seen = ymd(2025, 1, 2);
    e.last_seen = ymd(2025, 3, 4);
    e.known = 1;
    e.chinese = "苹果";
    e.example = "吃 apple 了";
    // Inserted first but written second, since "en" sorts before "ja". A default entry is written
    // with zero counts, empty texts and 1970-01-01 for both dates.
    entries[{"ja", "りんご"}] = VocabEntry{};
    entries[{"en", "apple"}] = e;
    EXPECT_EQ(file::format_book(entries),
              std::string(header) + "en\tapple\t3\t1\t1\t2025-01-02\t2025-03-04\t1\t苹果\t吃 apple 了\n" +
                  "ja\tりんご\t0\t0\t0\t1970-01-01\t1970-01-01\t0\t\t\n");
    EXPECT_EQ(file::parse_book(file::format_book(entries)), entries);
}

TEST(VocabularyFileTest, SipHashMatchesTheReferenceVectors) {
    // The reference implementation's SipHash-2-4 vectors (key 00..0f, message
    // 00..n-1); the book's hash runs the same code with 1 and 3 rounds.
    std::string message;
    // Fifteen bytes make one full block of eight and a tail of seven, the longest tail there is,
    // so both the block loop and the tail handling run.
    for (int i = 0; i < 15; ++i) message += static_cast<char>(i);
    // The key bytes 00 to 0f read as two little-endian 64-bit numbers, which is why 07 stands at
    // the top of k0 and 00 at its bottom.
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    EXPECT_EQ((detail::siphash<2, 4>(k0, k1, "")), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ((detail::siphash<2, 4>(k0, k1, message)), 0xa129ca6149be45e5ULL);
    // Exactly one block and no tail bytes: the final block then carries nothing but the length.
    EXPECT_EQ((detail::siphash<2, 4>(k0, k1, message.substr(0, 8))), 0x93f5f5799a932462ULL);
    // Both keys join to "enab". They hash differently because each part is closed by a byte of its
    // own.
    EXPECT_NE(file::key_hash({"en", "ab"}), file::key_hash({"ena", "b"}));
    // The closing byte is FF, which does not occur in UTF-8 text. The literal is split after \xFF
    // because the letters a and b are hex digits and would otherwise be taken into the escape.
    EXPECT_EQ(file::key_hash({"en", "ab"}), file::siphash13(0, 0, "en\xFF" "ab\xFF"));
}

TEST_F(VocabularyBookTest, SeenRoundsAreZeroForUnknownAndUnlimitedForKnownWords) {
    auto book = VocabularyBook::load(book_path());
    EXPECT_EQ(book.seen_rounds(Language::English, "apple"), 0u);
    for (int i = 0; i < 5; ++i) book.record_seen(Language::English, "apple");
    EXPECT_EQ(book.seen_rounds(Language::English, "apple"), 5u);
    // Marking works on an entry that exists and returns true. For "pear" below, which was never
    // recorded, it returns false.
    EXPECT_TRUE(book.set_known(Language::English, "apple", 1));
    // Five rounds were counted, but a known word answers with the largest 32-bit value, so it
    // passes for seen often enough under any limit on rounds.
    EXPECT_EQ(book.seen_rounds(Language::English, "apple"), std::numeric_limits<std::uint32_t>::max());
    EXPECT_FALSE(book.set_known(Language::English, "pear", 1));
}

TEST_F(VocabularyBookTest, RecordingCreatesEntriesOfToday) {
    auto book = VocabularyBook::load(book_path());
    EXPECT_FALSE(book.dirty());
    // The last argument says whether the commit also counts as a use: false raises commits alone,
    // true raises uses as well.
    book.record_commit(Language::English, "apple", false);
    const VocabEntry* e = book.get(Language::English, "apple");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->commits, 1u);
    EXPECT_EQ(e->uses, 0u);
    EXPECT_EQ(e->first_seen, today());
    EXPECT_EQ(e->last_seen, today());
    EXPECT_TRUE(book.dirty());
    book.record_commit(Language::English, "apple", true);
    EXPECT_EQ(book.get(Language::English, "apple")->uses, 1u);

    book.record_example(Language::English, "apple", "\t苹果 ", "  I ate an\tapple.\n");
    // The ends are trimmed and the inner TAB becomes a space. A TAB or line break kept here would
    // split the row when the file is read back.
    EXPECT_EQ(book.get(Language::English, "apple")->example, "I ate an apple.");
    EXPECT_EQ(book.get(Language::English, "apple")->chinese, "苹果");
    EXPECT_EQ(book.get(Language::Japanese, "apple"), nullptr);
}

TEST_F(VocabularyBookTest, HostileTextsAreRefusedOrCleanedAndTheFileReadsBackAsAccepted) {
    struct Case {
        std::string_view word;
        bool accepted;
    };
    const Case cases[] = {{"apple", true},      {"ap\tple", false}, {"ap\nple", false}, {"ap\rple", false},
                          {"#apple", false},    {" apple", false},  {"apple ", false},  {"", false},
                          {"a#b c", true},      {"\xFF\xFE", false}, {"café", true}};
    auto book = VocabularyBook::load(book_path());
    for (const auto& c : cases) {
        // All three ways of recording are tried with each word. If one of them skipped the word
        // check, it would create the entry and get below would find it.
        book.record_seen(Language::English, c.word);
        book.record_commit(Language::English, c.word, true);
        book.record_example(Language::English, c.word, "中\n文", "#a\tsentence\r\n# with lines\n");
        EXPECT_EQ(book.get(Language::English, c.word) != nullptr, c.accepted) << c.word;
    }
    ASSERT_TRUE(book.get(Language::English, "apple"));
    // CR and LF become one space each, hence the two spaces before the second '#', while the line
    // end at the close is trimmed away. A '#' at the start is fine in an example, though not in a
    // word.
    EXPECT_EQ(book.get(Language::English, "apple")->example, "#a sentence  # with lines");
    EXPECT_EQ(book.get(Language::English, "apple")->chinese, "中 文");
    ASSERT_TRUE(book.save());
    const auto reloaded = VocabularyBook::load(book_path());
    EXPECT_EQ(reloaded.entries(), book.entries());
    EXPECT_THAT(capture.text(), Not(HasSubstr("坏行")));
}

TEST_F(VocabularyBookTest, RoundTripAndACrashBeforeTheRenameKeepsTheOldFile) {
    auto book = VocabularyBook::load(book_path());
    book.record_seen(Language::English, "apple");
    book.record_commit(Language::German, "Apfel", true);
    book.record_example(Language::Spanish, "manzana", "苹果", "una manzana");
    ASSERT_TRUE(book.save());
    EXPECT_FALSE(book.dirty());
    const std::string saved = read_text(book_path());
    EXPECT_EQ(VocabularyBook::load(book_path()).entries(), book.entries());

    // What a crash between writing and renaming leaves behind: a temporary file that breaks off in
    // its second row. Loading has to ignore it and leave the real file as it was.
    write_text(platform::fs_util::temp_path(book_path()), std::string(header) + "en\tpear\t1");
    EXPECT_EQ(VocabularyBook::load(book_path()).entries(), book.entries());
    EXPECT_EQ(read_text(book_path()), saved);
}

TEST_F(VocabularyBookTest, AKnownMarkFromTheSettingsAppWinsWhileTheEngineKeepsItsCounts) {
    auto engine = VocabularyBook::load(book_path());
    engine.record_seen(Language::English, "apple");
    engine.save_or_warn();

    // Both books now agree with the file at one round. From here each side makes a change that the
    // other does not know of.
    auto settings = VocabularyBook::load(book_path());
    engine.record_seen(Language::English, "apple");
    engine.record_seen(Language::English, "apple");
    ASSERT_TRUE(settings.set_known(Language::English, "apple", 1));
    ASSERT_TRUE(settings.save());

    engine.save_or_warn();
    const auto after = VocabularyBook::load(book_path());
    const VocabEntry* e = after.get(Language::English, "apple");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->known, 1);
    // The file held 1 when the engine last saved, and the engine counted 2 more. Its save adds
    // those 2 to the file's count and takes over the known mark, so neither side's change is lost.
    EXPECT_EQ(e->seen_rounds, 3u);
}

TEST_F(VocabularyBookTest, AWordRemovedByTheSettingsAppIsDroppedByTheEngine) {
    auto engine = VocabularyBook::load(book_path());
    engine.record_seen(Language::English, "apple");
    engine.record_seen(Language::English, "pear");
    engine.save_or_warn();

    auto settings = VocabularyBook::load(book_path());
    settings.remove(Language::English, "apple");
    ASSERT_TRUE(settings.save());
    // The engine holds an unsaved count for a word that the file no longer has. Since the word was
    // in the file at the last sync, its absence means removal, and the new count must not bring it
    // back.
    engine.record_seen(Language::English, "apple");  // counted again since the last sync

    engine.save_or_warn();
    EXPECT_EQ(engine.get(Language::English, "apple"), nullptr);
    const auto after = VocabularyBook::load(book_path());
    EXPECT_EQ(after.get(Language::English, "apple"), nullptr);
    EXPECT_NE(after.get(Language::English, "pear"), nullptr);
}

TEST_F(VocabularyBookTest, ADeletedFileDropsWhatItHeldAndKeepsWhatCameSince) {
    auto engine = VocabularyBook::load(book_path());
    engine.record_seen(Language::English, "apple");
    engine.save_or_warn();
    engine.record_seen(Language::English, "pear");
    // With the file gone, each word is judged by the last sync. "apple" had been saved, so it
    // counts as removed; "pear" was never in the file, so it is new and gets written.
    fs::remove(book_path());
    engine.save_or_warn();
    const auto after = VocabularyBook::load(book_path());
    EXPECT_EQ(after.get(Language::English, "apple"), nullptr);
    EXPECT_NE(after.get(Language::English, "pear"), nullptr);
}

TEST_F(VocabularyBookTest, TheLockKeepsAWriteOfTheOtherProgramFromBeingLost) {
    auto engine = VocabularyBook::load(book_path());
    engine.record_seen(Language::English, "apple");
    engine.save_or_warn();
    engine.record_seen(Language::English, "apple");

    // The settings application holds the lock while it writes its change;
    // the engine's save waits for it and then merges that change.
    auto held = file::FileLock::acquire(file::lock_path(book_path()));
    ASSERT_TRUE(held);
    // It does not matter how far this thread gets before the lines below run: the lock is already
    // held, so the engine cannot read or write the book in between.
    std::thread saver([&] { engine.save_or_warn(); });
    auto settings = VocabularyBook::load(book_path());
    settings.record_seen(Language::English, "pear");
    // Written by hand and not through settings.save(), because a save takes the same lock that
    // this test is holding.
    const std::string text = file::format_book(settings.entries());
    ASSERT_TRUE(platform::fs_util::write_atomically(book_path(), text));
    *held = file::FileLock{};
    saver.join();

    const auto after = VocabularyBook::load(book_path());
    ASSERT_NE(after.get(Language::English, "pear"), nullptr);
    // One round was in the file and one was unsaved, so the merge gives 2, next to the "pear"
    // written meanwhile.
    EXPECT_EQ(after.get(Language::English, "apple")->seen_rounds, 2u);
    // Releasing the lock does not delete its file, which stays beside the book.
    EXPECT_TRUE(fs::exists(dir / "records" / "user-vocab.lock"));
}

TEST_F(VocabularyBookTest, AnUnreadableBookIsKeptInMemoryOnly) {
    // A directory in the place of the file makes the read fail, which is a different case from a
    // file that does not exist yet.
    fs::create_directories(book_path());
    auto book = VocabularyBook::load(book_path());
    // The path is dropped after the failed read. Later saves then have nowhere to write and cannot
    // replace something that was never read; the timeline record just stays queued.
    EXPECT_FALSE(book.path());
    EXPECT_THAT(capture.text(), HasSubstr("词汇记录读不了，本次只在内存里记"));
    book.record_seen(Language::English, "apple");
    book.append_timeline("苹果", "apple", std::nullopt, Language::English);
    book.save_or_warn();
    EXPECT_EQ(book.timeline_queue().size(), 1u);
    EXPECT_TRUE(fs::is_directory(book_path()));
    EXPECT_FALSE(fs::exists(timeline()));
}

TEST_F(VocabularyBookTest, TimelineRecordsAreAppendedAtOnceWithControlsAsSpaces) {
    auto book = VocabularyBook::load(book_path());
    book.append_timeline("你\t好", "hel\nlo", std::nullopt, Language::English);
    book.append_timeline("今日", "きょう", std::string_view("kyō\r"), Language::Japanese);
    book.append_timeline("空的", "", std::nullopt, Language::English);  // never read back: refused
    book.append_timeline("", "empty", std::nullopt, Language::English);
    // Each accepted record was written during its own call, without a save, and the refused ones
    // were not queued either.
    EXPECT_TRUE(book.timeline_queue().empty());

    const auto now = encounter_log::local_now();
    // A quarter of a second is 250,000,000 ns. The printed form drops the trailing zeros and shows
    // ".25".
    EXPECT_EQ(now.nanosecond, 250'000'000u);
    const std::string stamp = encounter_log::format_time(now);
    EXPECT_TRUE(stamp.ends_with(".25")) << stamp;
    // The fields are time, language, phrase, translation and reading. A missing reading leaves its
    // TAB in place, and a CR at the end becomes a space that is kept, where the book's example
    // field would be trimmed.
    EXPECT_EQ(read_text(timeline()),
              stamp + "\ten\t你 好\thel lo\t\n" + stamp + "\tja\t今日\tきょう\tkyō \n");

    const auto records = encounter_log::read_timeline(timeline());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].phrase, "你 好");
    EXPECT_EQ(records[0].translation, "hel lo");
    EXPECT_EQ(records[1].language, Language::Japanese);
    EXPECT_EQ(records[1].reading, "kyō ");
    EXPECT_EQ(records[1].time, now);
}

TEST_F(VocabularyBookTest, HostileTimelineTextsReloadAsAccepted) {
    struct Case {
        std::string_view phrase;
        std::string_view translation;
        std::optional<std::string_view> reading;
        bool accepted;
    };
    const Case cases[] = {
        {"你好", "hello", std::nullopt, true},
        {"你\t好", "hel\nlo", std::string_view("a\r\nb"), true},
        {"#话题", "# topic", std::string_view("#"), true},
        {" 你好 ", " hello ", std::nullopt, true},
        {"\n# injected\tline", "x\x7f\u0085y", std::nullopt, true},
        {"坏\xFF", "bad\xC0", std::nullopt, true},
        {"空", "", std::nullopt, false},
        {"", "empty", std::nullopt, false},
    };
    auto book = VocabularyBook::load(book_path());
    std::vector<TimelineRecord> accepted;
    for (const auto& c : cases) {
        TimelineRecord r;
        r.time = encounter_log::local_now();
        r.language = Language::Spanish;
        r.phrase = c.phrase;
        r.translation = c.translation;
        r.reading = c.reading.value_or("");
        // storable_record gives the form in which a record is kept. The test collects these forms
        // and later compares them with the file, so append_timeline has to clean and refuse in the
        // same way.
        auto stored = encounter_log::storable_record(r);
        EXPECT_EQ(stored.has_value(), c.accepted) << c.phrase;
        if (stored) accepted.push_back(*stored);
        book.append_timeline(c.phrase, c.translation, c.reading, Language::Spanish);
    }
    EXPECT_TRUE(book.timeline_queue().empty());
    EXPECT_EQ(encounter_log::read_timeline(timeline()), accepted);
    // One line for each accepted record: the line break in "\n# injected\tline" did not start a
    // second one.
    EXPECT_EQ(count_lines(read_text(timeline())), accepted.size());
}

TEST(TimelineFileTest, LinesThatDoNotReadAreSkipped) {
    const std::string text =
        "2025-03-04T10:30:00\ten\t你好\thello\t\n"
        "2025-03-04T10:30:00.123456789\tde\t你好\thallo\n"   // no reading field
        "2025-03-04T10:30:00\ten\t你好\t\t\n"                // empty translation
        "2025-03-04T10:30:00\txx\t你好\thello\t\n"           // no language
        "2025-03-04 10:30:00\ten\t你好\thello\t\n"           // no T
        "2025-03-04T24:00:00\ten\t你好\thello\t\n"           // hour 24
        "2025-03-04T10:30:00.1234567890\ten\t你好\thello\n"  // ten fraction digits
        "2025-03-04T10:30:00\ten\t\thello\n"                 // empty phrase
        "2025-03-05T01:02:03.5\tes\tA\tB\tC";
    const auto records = encounter_log::parse_timeline(text);
    // The first, the second and the last line are read. They show that the reading field may be
    // missing, that nine fraction digits are allowed, and that the last line needs no line end.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].time.nanosecond, 123456789u);
    EXPECT_EQ(encounter_log::format_time(records[1].time), "2025-03-04T10:30:00.123456789");
    EXPECT_EQ(encounter_log::format_time(records[2].time), "2025-03-05T01:02:03.5");
    EXPECT_EQ(records[2].reading, "C");
    for (const auto& r : records) EXPECT_EQ(encounter_log::parse_timeline(encounter_log::format_line(r))[0], r);
}

TEST_F(VocabularyBookTest, ClearingALanguageRewritesTheTimelineWithoutItsLines) {
    auto book = VocabularyBook::load(book_path());
    book.record_seen(Language::English, "apple");
    book.record_seen(Language::German, "Apfel");
    book.append_timeline("苹果", "apple", std::nullopt, Language::English);
    book.append_timeline("苹果", "Apfel", std::nullopt, Language::German);
    ASSERT_TRUE(book.save());

    auto settings = VocabularyBook::load(book_path());
    // Drops the entries in memory and notes the language. The timeline on disk is filtered when
    // save runs, and the note is cleared once that has worked.
    settings.clear_language(Language::English);
    EXPECT_TRUE(settings.dirty());
    ASSERT_TRUE(settings.save());
    EXPECT_TRUE(settings.languages_to_clear().empty());
    const auto records = encounter_log::read_timeline(timeline());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].language, Language::German);
    const auto after = VocabularyBook::load(book_path());
    EXPECT_EQ(after.get(Language::English, "apple"), nullptr);
    EXPECT_NE(after.get(Language::German, "Apfel"), nullptr);
}

TEST_F(VocabularyBookTest, AClearThatCannotReadTheTimelineAbortsInsteadOfEmptyingIt) {
    auto book = VocabularyBook::load(book_path());
    book.record_seen(Language::English, "apple");
    ASSERT_TRUE(book.save());
    // The timeline exists but cannot be read.
    fs::create_directories(timeline());
    book.clear_language(Language::English);
    auto saved = book.save();
    // The failed read must come back as an error. Treated as an empty timeline, it would let the
    // rewrite throw away the lines of the other languages as well.
    ASSERT_FALSE(saved);
    EXPECT_THAT(saved.error().to_string(), HasSubstr("failed to read or write user learning file: "));
    EXPECT_TRUE(fs::is_directory(timeline()));
    EXPECT_TRUE(book.dirty());  // the book itself waits for the next save
    EXPECT_THAT(capture.text(), HasSubstr("生词本时间线读不了"));
    // With the directory gone there is no timeline to filter, so the clear that was still pending
    // goes through on this save.
    fs::remove(timeline());
    ASSERT_TRUE(book.save());
    EXPECT_EQ(VocabularyBook::load(book_path()).entries().size(), 0u);
}

TEST_F(VocabularyBookTest, AFailedTimelineAppendStaysQueuedForTheNextSave) {
    auto book = VocabularyBook::load(book_path());
    fs::create_directories(timeline());
    book.append_timeline("苹果", "apple", std::nullopt, Language::English);
    EXPECT_EQ(book.timeline_queue().size(), 1u);
    EXPECT_THAT(capture.text(), HasSubstr("生词本时间线追加失败，落盘时再试"));
    // This save fails too, and the record has to survive it in the queue.
    book.save_or_warn();
    EXPECT_THAT(capture.text(), HasSubstr("词汇记录保存失败"));
    fs::remove(timeline());
    book.save_or_warn();
    EXPECT_TRUE(book.timeline_queue().empty());
    // The record was tried three times, once on append and twice on save, but stands in the file
    // once.
    EXPECT_EQ(encounter_log::read_timeline(timeline()).size(), 1u);
}

// A level table with two deliberate gaps: "odd" has level 7, though there are two names, and
// sizes_ has no number for the second level.
class Levels final : public LevelClassifier {
public:
    std::span<const std::string> levels() const override { return names_; }
    std::span<const std::uint64_t> level_sizes() const override { return sizes_; }
    std::optional<std::size_t> level_of(std::string_view word) const override {
        if (word == "apple") return 0;
        if (word == "pear") return 1;
        if (word == "odd") return 7;
        return std::nullopt;
    }

private:
    std::vector<std::string> names_{"A1", "A2"};
    std::vector<std::uint64_t> sizes_{500};
};

TEST_F(VocabularyBookTest, StatisticsCountTheLanguageAndItsLevels) {
    const Entries entries = file::parse_book(std::string(header) +
                                             "en\tapple\t3\t1\t0\t2025-03-04\t2025-03-04\t0\t\t\n"
                                             "en\tpear\t1\t0\t0\t2025-02-26\t2025-03-04\t1\t\t\n"
                                             "en\todd\t1\t2\t1\t2025-02-25\t2025-03-04\t0\t\t\n"
                                             "en\tfuture\t0\t0\t0\t2025-03-05\t2025-03-05\t0\t\t\n"
                                             "de\tapple\t9\t9\t9\t2025-03-04\t2025-03-04\t1\t\t\n");
    write_text(book_path(), file::format_book(entries));
    auto book = VocabularyBook::load(book_path());
    EXPECT_TRUE(book.stats(Language::English, ymd(2025, 3, 4)).levels.empty());
    book.with_level_table(Language::English, std::make_shared<Levels>());
    const auto s = book.stats(Language::English, ymd(2025, 3, 4));
    EXPECT_EQ(s.total, 4u);
    // "pear" counts through its known mark and "apple" through its three seen rounds. "odd", seen
    // once, does not, although it was committed twice.
    EXPECT_EQ(s.mastered, 2u);
    EXPECT_EQ(s.committed, 2u);
    EXPECT_EQ(s.used, 1u);
    // The recent span is seven days with today included. For 4 March 2025 it starts on 26
    // February, so "pear" counts, "odd" from the 25th does not, and neither does "future", first
    // seen on the 5th.
    EXPECT_EQ(s.recent, 2u);
    // A2 gets size 0 because the table gives none. "odd" is part of the total of 4 but of no
    // level, since its index 7 lies past the names, and the German "apple" appears nowhere.
    const std::vector<LevelStats> levels{{"A1", 500, 1, 1, 1}, {"A2", 0, 1, 1, 0}};
    EXPECT_EQ(s.levels, levels);
}

TEST_F(VocabularyBookTest, TheEngineRecorderSpeaksInLanguageBytes) {
    VocabularyBookRecorder recorder(VocabularyBook::load(book_path()));
    recorder.record_seen(1, "apple");
    recorder.record_commit(1, "apple", true);
    recorder.record_example(5, "Apfel", "苹果", "ein Apfel");
    // Byte 9 stands for no language. Recording under it is ignored, and asking for its rounds
    // gives the unlimited value, as for a known word.
    recorder.record_seen(9, "nothing");
    EXPECT_EQ(recorder.seen_rounds(1, "apple"), 1u);
    EXPECT_EQ(recorder.seen_rounds(9, "apple"), core::engine::VocabularyRecorder::unlimited_rounds);
    core::engine::TimelineRecord record;
    record.text = "今日";
    record.language = Language::Japanese;
    record.sense.text = "今日は";
    record.sense.reading = "kyou";
    recorder.append_timeline(record);
    recorder.save();
    const auto stats = recorder.statistics();
    // "Apfel" is among the two words although it was never seen or committed: recording an example
    // is enough to create an entry.
    ASSERT_EQ(stats.words.size(), 2u);
    EXPECT_EQ(stats.words[0].language, 5);  // "de" sorts first
    EXPECT_EQ(stats.words[1].word, "apple");
    EXPECT_EQ(stats.words[1].used, 1u);
    EXPECT_EQ(VocabularyBook::load(book_path()).entries(), recorder.book().entries());
    const auto timeline_records = encounter_log::read_timeline(timeline());
    ASSERT_EQ(timeline_records.size(), 1u);
    EXPECT_EQ(timeline_records[0].reading, "kyou");
}

TEST_F(VocabularyBookTest, TwoEnginesOfOneUserAddTheirCounts) {
    auto desk = VocabularyBook::load(book_path());
    // Both books start from a file that does not exist yet, so neither ever loads what the other
    // has counted; they meet through their saves alone.
    auto remote = VocabularyBook::load(book_path());
    desk.record_seen(Language::English, "apple");
    desk.record_seen(Language::English, "apple");
    desk.save_or_warn();
    remote.record_seen(Language::English, "apple");
    remote.record_commit(Language::English, "apple", true);
    remote.save_or_warn();
    desk.record_seen(Language::English, "apple");
    desk.save_or_warn();
    const auto after = VocabularyBook::load(book_path());
    const VocabEntry* e = after.get(Language::English, "apple");
    ASSERT_TRUE(e);
    // Each save adds what its own book counted since its last sync: 2 from desk, 1 from remote,
    // then 1 more from desk. Writing desk's own total instead would give 3 and lose the round, the
    // commit and the use of the other engine.
    EXPECT_EQ(e->seen_rounds, 4u);
    EXPECT_EQ(e->commits, 1u);
    EXPECT_EQ(e->uses, 1u);
}

}  // namespace
}  // namespace veltrana::learning::vocabulary_book
