#include "veltrana-translate/glossary.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-format/glossary_records.hpp"
#include "veltrana-format/hash/index.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace veltrana::translate {
namespace {

namespace fs = std::filesystem;
using format::glossary::EntryRecord;
using format::glossary::SenseRecord;

struct Built {
    std::string text;
    std::vector<EntryRecord> entries;
    std::vector<SenseRecord> senses;
    std::vector<std::uint32_t> slots;
};

std::uint32_t put(std::string& arena, std::string_view s) {
    const auto at = static_cast<std::uint32_t>(arena.size());
    arena += s;
    return at;
}

SenseRecord sense(std::string& arena, std::string_view text, std::string_view reading, std::string_view pos) {
    SenseRecord r{};
    r.text_offset = put(arena, text);
    r.text_len = static_cast<std::uint16_t>(text.size());
    r.reading_offset = put(arena, reading);
    r.reading_len = static_cast<std::uint16_t>(reading.size());
    r.pos_offset = put(arena, pos);
    r.pos_len = static_cast<std::uint16_t>(pos.size());
    return r;
}

// The word's senses are made right after it, as the data build writes them.
void add(Built& b, std::string_view word, const std::vector<SenseRecord>& s) {
    EntryRecord e{};
    e.text_offset = put(b.text, word);
    e.text_len = static_cast<std::uint16_t>(word.size());
    e.first_sense = static_cast<std::uint32_t>(b.senses.size());
    e.sense_count = static_cast<std::uint16_t>(s.size());
    b.senses.insert(b.senses.end(), s.begin(), s.end());
    b.entries.push_back(e);
}

void index(Built& b) {
    b.slots = format::hash::build(b.entries.size(), [&](std::uint32_t i) {
        return std::string_view(b.text).substr(b.entries[i].text_offset, b.entries[i].text_len);
    });
}

// apple: n. 苹果|りんご, v. noun-label-less; 走る: v. run; 空: no senses.
Built sample() {
    Built b;
    add(b, "apple", {sense(b.text, "苹果", "りんご", "n."), sense(b.text, "苹果树", "", "noun"),
                     sense(b.text, "third", "", "")});
    add(b, "走る", {sense(b.text, "run", "", "v.")});
    add(b, "blank", {sense(b.text, "x", "", "")});
    index(b);
    return b;
}

fs::path write(const testing::ScratchDir& dir, const Built& b) {
    auto writer = format::file::ContainerWriter::create(format::file::DataKind::Glossary,
                                                        format::file::Metadata{.name = "test"});
    EXPECT_TRUE(writer);
    writer->add_section(format::glossary::text_tag, b.text)
        .add_records(format::glossary::entries_tag, std::span<const EntryRecord>(b.entries))
        .add_records(format::glossary::senses_tag, std::span<const SenseRecord>(b.senses))
        .add_records(format::glossary::hash_tag, std::span<const std::uint32_t>(b.slots));
    const fs::path path = dir / "glossary-en.vt";
    auto written = std::move(*writer).write_atomically(path);
    EXPECT_TRUE(written);
    return path;
}

TEST(MappedGlossary, LooksUpWordsInPlace) {
    testing::ScratchDir dir;
    auto g = Glossary::open_file(Language::English, write(dir, sample()));
    ASSERT_TRUE(g) << g.error().to_string();
    EXPECT_EQ(g->entry_count(), 3u);
    auto apple = g->lookup("apple");
    ASSERT_TRUE(apple);
    ASSERT_EQ(apple->senses.size(), 2u);
    EXPECT_EQ(apple->senses[0].text, "苹果");
    EXPECT_EQ(apple->senses[0].reading, "りんご");
    EXPECT_EQ(apple->senses[0].part_of_speech, core::PartOfSpeech::Noun);
    EXPECT_EQ(apple->senses[1].part_of_speech, core::PartOfSpeech::Noun);
    EXPECT_FALSE(apple->senses[1].reading);
    EXPECT_FALSE(g->lookup("blank")->senses[0].part_of_speech);
    EXPECT_EQ(g->lookup("走る")->senses[0].text, "run");
    EXPECT_FALSE(g->lookup("Apple"));
    EXPECT_FALSE(g->lookup("pear"));
}

TEST(MappedGlossary, NoEntriesAndOneEmptySlotOpens) {
    testing::ScratchDir dir;
    Built b;
    b.slots = {format::hash::empty_slot};
    auto g = Glossary::open_mapped(Language::English, write(dir, b));
    ASSERT_TRUE(g) << g.error().to_string();
    EXPECT_EQ(g->entry_count(), 0u);
    EXPECT_FALSE(g->lookup("apple"));
}

TEST(MappedGlossary, DamagedTablesAreRefused) {
    struct Case {
        std::string name;
        void (*damage)(Built&);
        std::string error;
    };
    const std::string hash_error = "corrupt glossary file: hash index does not match the entry table";
    const std::vector<Case> cases = {
        {"three slots", [](Built& b) { b.slots.resize(3, format::hash::empty_slot); }, hash_error},
        {"no slots", [](Built& b) { b.slots.clear(); }, hash_error},
        {"no empty slot", [](Built& b) { b.slots.assign(4, 0); }, hash_error},
        {"slot past the entries", [](Built& b) { b.slots[b.slots[0] == format::hash::empty_slot ? 0 : 1] = 7; },
         hash_error},
        {"word ends inside a character",
         [](Built& b) { b.entries[1].text_len = 2; },
         "corrupt glossary file: entry points outside the arena or sense table"},
        {"senses past the table", [](Built& b) { b.entries[2].sense_count = 9; },
         "corrupt glossary file: entry points outside the arena or sense table"},
        {"sense outside the arena", [](Built& b) { b.senses[0].reading_offset = 100000; },
         "corrupt glossary file: sense points outside the arena"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        Built b = sample();
        c.damage(b);
        const fs::path path = write(dir, b);
        auto g = Glossary::open_mapped(Language::English, path);
        ASSERT_FALSE(g);
        EXPECT_EQ(g.error().to_string(), c.error);

        // Opened on the word of a checksum that vouches for it, the same
        // damage costs at most the damaged words: no read leaves the file.
        auto trusted = Glossary::open_mapped(Language::English, path, Glossary::Checks::Sections);
        ASSERT_TRUE(trusted) << trusted.error().to_string();
        for (std::string_view word : {"apple", "走る", "blank", "末尾", "pear"}) (void)trusted->lookup(word);
        EXPECT_FALSE(trusted->lookup("pear"));
    }
}

// A sense that does not read (here, in a file trusted without checking its
// records, one cutting a character) is passed over: the word keeps the
// senses after it, as many as are kept, in their order.
TEST(MappedGlossary, ASenseThatDoesNotReadIsPassedOver) {
    testing::ScratchDir dir;
    Built b = sample();
    b.senses[0].text_len = 2;  // inside 苹
    auto g = Glossary::open_mapped(Language::English, write(dir, b), Glossary::Checks::Sections);
    ASSERT_TRUE(g) << g.error().to_string();
    auto apple = g->lookup("apple");
    ASSERT_TRUE(apple);
    ASSERT_EQ(apple->senses.size(), 2u);
    EXPECT_EQ(apple->senses[0].text, "苹果树");
    EXPECT_EQ(apple->senses[1].text, "third");
    EXPECT_EQ(g->lookup("走る")->senses[0].text, "run");
}

// Senses are mostly read with their word; one whose texts lie elsewhere in
// the arena, far from it or before it, reads all the same.
TEST(MappedGlossary, SensesApartFromTheirWordAreRead) {
    testing::ScratchDir dir;
    Built b;
    const SenseRecord before = sense(b.text, "前", "", "n.");
    b.text += std::string(5000, ' ');
    EntryRecord e{};
    e.text_offset = put(b.text, "far");
    e.text_len = 3;
    e.sense_count = 2;
    b.text += std::string(5000, ' ');
    b.senses = {before, sense(b.text, "远", "とおい", "adj.")};
    b.entries.push_back(e);
    b.slots = format::hash::build(1, [](std::uint32_t) { return std::string_view("far"); });
    auto g = Glossary::open_mapped(Language::English, write(dir, b));
    ASSERT_TRUE(g) << g.error().to_string();
    auto far = g->lookup("far");
    ASSERT_TRUE(far);
    ASSERT_EQ(far->senses.size(), 2u);
    EXPECT_EQ(far->senses[0].text, "前");
    EXPECT_EQ(far->senses[0].part_of_speech, core::PartOfSpeech::Noun);
    EXPECT_EQ(far->senses[1].text, "远");
    EXPECT_EQ(far->senses[1].reading, "とおい");
}

TEST(MappedGlossary, AWordEndingAtTheArenaEndIsAccepted) {
    testing::ScratchDir dir;
    Built b = sample();
    EntryRecord e{};
    e.text_offset = put(b.text, "末尾");
    e.text_len = static_cast<std::uint16_t>(std::string_view("末尾").size());
    e.first_sense = 0;
    e.sense_count = 1;
    b.entries.push_back(e);
    b.slots = format::hash::build(b.entries.size(), [&](std::uint32_t i) {
        return std::string_view(b.text).substr(b.entries[i].text_offset, b.entries[i].text_len);
    });
    auto g = Glossary::open_mapped(Language::English, write(dir, b));
    ASSERT_TRUE(g) << g.error().to_string();
    EXPECT_TRUE(g->lookup("末尾"));
}

// Lookups read the file on each new word: the one that was opened and
// checked, whatever is renamed over its path later; the same word asked
// again gives the same answer.
TEST(MappedGlossary, LooksUpInTheFileThatWasOpened) {
    testing::ScratchDir dir;
    const fs::path path = write(dir, sample());
    auto g = Glossary::open_mapped(Language::English, path);
    ASSERT_TRUE(g) << g.error().to_string();
    ASSERT_TRUE(g->lookup("apple"));

    Built other;
    other.senses.push_back(sense(other.text, "梨", "", ""));
    EntryRecord e{};
    e.text_offset = put(other.text, "pear");
    e.text_len = 4;
    e.sense_count = 1;
    other.entries.push_back(e);
    other.slots = format::hash::build(1, [](std::uint32_t) { return std::string_view("pear"); });
    ASSERT_EQ(write(dir, other), path);  // renamed over it

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(g->lookup("走る")->senses[0].text, "run");
        EXPECT_EQ(g->lookup("apple")->senses[0].text, "苹果");
        EXPECT_FALSE(g->lookup("pear"));
    }
}

// A file cut short in place after it was checked: a word not read before
// finds nothing, and nothing is read outside the file.
TEST(MappedGlossary, AFileCutShortAfterOpeningFindsNothingNew) {
    testing::ScratchDir dir;
    const fs::path path = write(dir, sample());
    auto g = Glossary::open_mapped(Language::English, path);
    ASSERT_TRUE(g) << g.error().to_string();
    EXPECT_TRUE(g->lookup("apple"));
    fs::resize_file(path, 100);
    EXPECT_FALSE(g->lookup("走る"));
    EXPECT_FALSE(g->lookup("blank"));
    EXPECT_TRUE(g->lookup("apple"));
}

// The words remembered are the most lately asked for: asking for a word
// again keeps it, and a new word takes the place of the one asked for
// least lately (seen here through a file cut short meanwhile).
TEST(MappedGlossary, TheWordAskedForLeastLatelyIsForgottenFirst) {
    testing::ScratchDir dir;
    const fs::path path = write(dir, sample());
    auto g = Glossary::open_mapped(Language::English, path);
    ASSERT_TRUE(g) << g.error().to_string();
    ASSERT_TRUE(g->lookup("走る"));
    ASSERT_TRUE(g->lookup("apple"));
    ASSERT_TRUE(g->lookup("blank"));
    // More words fill the places; then "走る" is asked again and one more
    // word comes, which takes the place of "apple", not of "走る".
    for (std::size_t i = 3; i < glossary::remembered_words; ++i) EXPECT_FALSE(g->lookup("w" + std::to_string(i)));
    ASSERT_TRUE(g->lookup("走る"));
    EXPECT_FALSE(g->lookup("one more"));
    fs::resize_file(path, 100);
    EXPECT_TRUE(g->lookup("走る"));
    EXPECT_TRUE(g->lookup("blank"));
    EXPECT_FALSE(g->lookup("apple"));
}

// Characters the remembered words have let go are found again where they
// were read before, some more than fit together in one place: each gives
// its own senses again, and nothing once the file is cut short.
TEST(MappedGlossary, CharactersLetGoAreReadAgainAlike) {
    Built b;
    constexpr char32_t first = U'\u4E00';
    constexpr std::size_t count = 200;
    auto character = [&](std::size_t i) { return base::text::encode_utf8(first + static_cast<char32_t>(i)); };
    for (std::size_t i = 0; i < count; ++i) {
        add(b, character(i), {sense(b.text, "s" + std::to_string(i), "", "n."), sense(b.text, "t", "r", "")});
    }
    index(b);
    testing::ScratchDir dir;
    const fs::path path = write(dir, b);
    auto g = Glossary::open_mapped(Language::English, path);
    ASSERT_TRUE(g) << g.error().to_string();
    auto let_go = [&] {
        for (std::size_t i = 0; i < glossary::remembered_words; ++i) EXPECT_FALSE(g->lookup("w" + std::to_string(i)));
    };
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < count; ++i) {
            auto found = g->lookup(character(i));
            ASSERT_TRUE(found) << i;
            ASSERT_EQ(found->senses.size(), 2u);
            EXPECT_EQ(found->senses[0].text, "s" + std::to_string(i));
            EXPECT_EQ(found->senses[0].part_of_speech, core::PartOfSpeech::Noun);
            EXPECT_EQ(found->senses[1].reading, "r");
        }
        let_go();
    }
    fs::resize_file(path, 100);
    for (std::size_t i = 0; i < count; ++i) EXPECT_FALSE(g->lookup(character(i))) << i;
}

TEST(MappedGlossary, MissingFileAndMissingSection) {
    testing::ScratchDir dir;
    auto missing = Glossary::open_file(Language::English, dir / "nothing.vt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), GlossaryError::Kind::Io);

    auto writer = format::file::ContainerWriter::create(format::file::DataKind::Glossary,
                                                        format::file::Metadata{.name = "test"});
    ASSERT_TRUE(writer);
    writer->add_section(format::glossary::text_tag, std::string_view("abc"));
    ASSERT_TRUE(std::move(*writer).write_atomically(dir / "g.vt"));
    auto g = Glossary::open_mapped(Language::English, dir / "g.vt");
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().kind(), GlossaryError::Kind::Format);
}

}  // namespace
}  // namespace veltrana::translate
