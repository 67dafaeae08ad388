/*
 * Tests Vietnamese input from the typed key to the candidate list, and the glossaries that supply
 * the translations. Keys go through handle_key, which updates the text box in the state and
 * rebuilds the composed list from word completions, the converted text and the raw letters. Chosen
 * words gather in the box, and Enter or a flushing key sends them to the host. The glossary tests
 * cover the text form, the personal layer over it, and the binary container. For the container, a
 * valid set of tables is built in memory, damaged one field at a time and written out, and opening
 * it must fail with the matching message.
 */
#include "../support/dispatch_rig.hpp"

#include "dispatch/vietnamese/keys.hpp"
#include "dispatch/vietnamese_data.hpp"

#include "veltrana-base/text/case.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-format/hash/index.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::dispatch {
namespace {

namespace vi = key::vietnamese;
using dictionary::word_list::WordList;
using dictionary::word_list::WordListRow;
using testing::DispatchRig;

// List order is the ranking: the first word gets frequency 100, the next 99, and so on. The count
// is unsigned, so keep lists to at most 101 words. Braced initialisers are evaluated left to
// right, so the lower-case copy is made before the word is moved away.
VietnameseWords words(std::vector<std::string> list) {
    std::vector<WordListRow> rows;
    std::uint32_t frequency = 100;
    for (std::string& word : list) rows.push_back({base::text::to_lower(word), std::move(word), frequency--});
    auto built = WordList::from_rows(std::move(rows), "too long", "vietnamese");
    EXPECT_TRUE(built.ok());
    return VietnameseWords(std::move(*built));
}

// Takes one word per line, a tab, then its senses. The personal layer on top is empty and has no
// file.
VietnameseGlossary glossary(std::string_view tsv) {
    auto g = Glossary::from_tsv(Language::Chinese, tsv);
    EXPECT_TRUE(g.ok());
    return VietnameseGlossary(std::move(*g), PersonalGlossary(Language::Chinese));
}

// Builds the key event for a typed character. A letter carries the Windows virtual key of its
// capital, so 'c' gives 'C', 0x43; digits equal their own code. The mode flag is set, as it would
// be while Vietnamese input is on.
protocol::KeyEvent char_key(char32_t c) {
    protocol::KeyEvent key;
    key.character = c;
    key.virtual_key = (c >= U'a' && c <= U'z') ? static_cast<std::uint32_t>(c - U'a' + U'A') : static_cast<std::uint32_t>(c);
    key.modifiers.vietnamese_mode = true;
    return key;
}

// For keys that produce no character. The Windows codes used below are 0x08 Backspace, 0x09 Tab,
// 0x0D Enter, 0x1B Escape, 0x2E Delete, and 0x26, 0x27 and 0x28 for Up, Right and Down.
protocol::KeyEvent vk(std::uint32_t virtual_key) {
    protocol::KeyEvent key;
    key.virtual_key = virtual_key;
    key.modifiers.vietnamese_mode = true;
    return key;
}

core::Sense sense(std::string text, std::optional<core::PartOfSpeech> part = std::nullopt,
                  std::optional<std::string> reading = std::nullopt) {
    core::Sense s;
    s.text = std::move(text);
    s.part_of_speech = part;
    s.reading = std::move(reading);
    return s;
}

std::vector<std::string> texts(const DispatchState& state) {
    std::vector<std::string> out;
    for (const auto& c : state.composed.candidates) out.push_back(c.text);
    return out;
}

// Nothing for a missing translation as well as for one without senses, so front() is never reached
// on an empty list.
std::optional<std::string> first_sense(const core::Candidate& c) {
    if (!c.translation || c.translation->senses.empty()) return std::nullopt;
    return c.translation->senses.front().text;
}

class VietnameseInput : public ::testing::Test {
protected:
    VietnameseInput() {
        // "viết" differs from "việt" only in its tone, so it must not turn up as a completion of
        // it.
        state.vietnamese_words = words({"việt", "việt nam", "viết", "xin", "xin chào", "chào"});
        state.vietnamese_glossary = glossary("việt\tadj. 越\nviệt nam\t越南\nxin chào\t你好\n");
    }

    // Sends one key per byte, so only ASCII letters may be passed; accents come from Telex
    // spelling. Returns the handling of the last key, or a default one for an empty string.
    KeyHandling type(std::string_view letters) {
        KeyHandling last;
        for (char c : letters) last = vi::handle_key(state, char_key(static_cast<char32_t>(c)));
        return last;
    }

    DispatchRig rig;
    DispatchState& state = rig.state;
};

TEST_F(VietnameseInput, TelexLettersBuildTheBoxAndItsCandidates) {
    // In Telex "ee" makes ê and a final "j" adds the dot below, so "vieetj" reads "việt". The
    // commit() here carries no text for the host.
    EXPECT_EQ(type("vieetj"), KeyHandling::commit());
    EXPECT_EQ(state.vietnamese_box.display(), "việt");
    ASSERT_EQ(state.composed.kind, ComposedResult::Kind::List);
    EXPECT_EQ(state.composed.text, "việt");
    // Completions of the display text, then the raw spelling.
    EXPECT_EQ(texts(state), (std::vector<std::string>{"việt", "việt nam", "vieetj"}));
    for (const auto& c : state.composed.candidates) {
        EXPECT_EQ(c.kind, core::CandidateKind::English);
        EXPECT_TRUE(c.syllables.empty());
        EXPECT_FALSE(c.reading);
        EXPECT_FALSE(c.aux_code);
    }
    EXPECT_EQ(first_sense(state.composed.candidates[0]), "越");
    ASSERT_TRUE(state.composed.candidates[0].translation);
    EXPECT_EQ(state.composed.candidates[0].translation->language, Language::Chinese);
    EXPECT_EQ(state.composed.candidates[0].translation->senses[0].part_of_speech, core::PartOfSpeech::Adjective);
    EXPECT_EQ(first_sense(state.composed.candidates[1]), "越南");
    EXPECT_FALSE(state.composed.candidates[2].translation);
    // Choices are counted under the raw letters, not the converted text.
    EXPECT_EQ(vi::choice_key(state), "vi:vieetj");
}

TEST_F(VietnameseInput, ConvertedTextIsInsertedAfterTheCompletionsThatExtendTheDisplay) {
    // With "việt" missing from the list, no completion equals the display, so the conversion is
    // added itself. Its translation is still found, since the glossary does not depend on the word
    // list.
    state.vietnamese_words = words({"việt nam", "viết"});
    type("vieetj");
    EXPECT_EQ(texts(state), (std::vector<std::string>{"việt nam", "việt", "vieetj"}));
    EXPECT_EQ(first_sense(state.composed.candidates[1]), "越");
}

TEST_F(VietnameseInput, UnchangedLettersGetNoRawCandidate) {
    // Conversion and raw letters are both "xin" here, so a raw candidate would be a duplicate.
    type("xin");
    EXPECT_EQ(texts(state), (std::vector<std::string>{"xin", "xin chào"}));
}

TEST_F(VietnameseInput, WithoutListOrGlossaryOnlyTheConversionAndTheLetters) {
    state.vietnamese_words.reset();
    state.vietnamese_glossary.reset();
    type("vieetj");
    EXPECT_EQ(texts(state), (std::vector<std::string>{"việt", "vieetj"}));
    for (const auto& c : state.composed.candidates) EXPECT_FALSE(c.translation);
}

TEST_F(VietnameseInput, BackspaceRemovesTheLastLetterAndPassesOnAnEmptyBox) {
    type("xinh");
    // Removing a letter rebuilds the list as well: "xinh" becomes "xin" and its completions
    // return.
    EXPECT_EQ(vi::handle_key(state, vk(0x08)), KeyHandling::commit());
    EXPECT_EQ(state.vietnamese_box.display(), "xin");
    EXPECT_EQ(texts(state), (std::vector<std::string>{"xin", "xin chào"}));
    type("");
    vi::handle_key(state, vk(0x08));
    vi::handle_key(state, vk(0x08));
    // The press that removes the last letter is still handled. Only the next one, on an empty box,
    // is passed on to the host.
    EXPECT_EQ(vi::handle_key(state, vk(0x08)), KeyHandling::commit());
    EXPECT_EQ(state.composed.kind, ComposedResult::Kind::Empty);
    EXPECT_EQ(vi::handle_key(state, vk(0x08)), KeyHandling::pass());
}

TEST_F(VietnameseInput, EscapeShowsTheLettersThenEmptiesTheBox) {
    type("vieetj");
    EXPECT_EQ(vi::handle_key(state, vk(0x1B)), KeyHandling::commit());
    EXPECT_EQ(state.vietnamese_box.display(), "vieetj");
    EXPECT_TRUE(state.vietnamese_box.literal());
    // The letters are the conversion now: no extra raw candidate.
    EXPECT_EQ(texts(state), (std::vector<std::string>{"vieetj"}));
    // The first Escape only gives up the conversion, so a second one is needed to drop the
    // letters.
    EXPECT_EQ(vi::handle_key(state, vk(0x1B)), KeyHandling::commit());
    EXPECT_EQ(state.vietnamese_box.display(), "");
    EXPECT_EQ(state.composed.kind, ComposedResult::Kind::Empty);
}

TEST_F(VietnameseInput, ChosenWordsGoIntoTheBoxAndEnterCommitsTheDisplay) {
    type("vieetj");
    // Tab takes the highlighted candidate into the box, not to the host.
    EXPECT_EQ(vi::handle_key(state, vk(0x09)), KeyHandling::commit(std::string()));
    // The trailing space belongs to the box and separates it from the next word. It also narrows
    // the list, as "việt" no longer extends "việt ".
    EXPECT_EQ(state.vietnamese_box.display(), "việt ");
    EXPECT_EQ(texts(state), (std::vector<std::string>{"việt nam"}));
    // A word extending the whole display replaces the finished text.
    EXPECT_EQ(vi::handle_key(state, char_key(U'1')), KeyHandling::commit(std::string()));
    EXPECT_EQ(state.vietnamese_box.display(), "việt nam ");
    // The pending letters "xin" are replaced by the chosen word, while the finished "việt nam "
    // before them stays.
    type("xin");
    // Not an extension: appended.
    vi::choose(state, "xin chào");
    EXPECT_EQ(state.vietnamese_box.display(), "việt nam xin chào ");
    EXPECT_EQ(vi::handle_key(state, vk(0x0D)), KeyHandling::commit(std::string("việt nam xin chào ")));
    EXPECT_EQ(state.vietnamese_box.display(), "");
    EXPECT_EQ(state.composed.kind, ComposedResult::Kind::Empty);
    // Enter on an empty box gives keep(), unlike Backspace, which is passed on.
    EXPECT_EQ(vi::handle_key(state, vk(0x0D)), KeyHandling::keep());
}

TEST_F(VietnameseInput, ChoosingWithoutAListItemGivesNothing) {
    // No result means that nothing was chosen: first there is no list, then index 5 lies beyond
    // two items. An empty string means success, as the word went into the box and the host gets no
    // text.
    EXPECT_FALSE(vi::commit_at(state, 0));
    type("xin");
    EXPECT_FALSE(vi::commit_at(state, 5));
    EXPECT_EQ(vi::commit_at(state, 1), std::string());
    EXPECT_EQ(state.vietnamese_box.display(), "xin chào ");
}

TEST_F(VietnameseInput, PunctuationAndDigitsMoveTheConversionIntoTheBuffer) {
    // With an empty box the comma belongs to the host. Once letters are pending, it joins the box
    // behind their conversion.
    EXPECT_EQ(vi::handle_key(state, char_key(U',')), KeyHandling::pass());
    type("xin");
    EXPECT_EQ(vi::handle_key(state, char_key(U',')), KeyHandling::commit());
    EXPECT_EQ(state.vietnamese_box.text(), "xin,");
    EXPECT_EQ(state.vietnamese_box.letters(), "");
    // The Telex "f" gives the grave tone, so "chaof" enters the buffer as "chào".
    type("chaof");
    // "0" never selects; "9" beyond the list does not either.
    EXPECT_EQ(vi::handle_key(state, char_key(U'0')), KeyHandling::commit());
    EXPECT_EQ(state.vietnamese_box.text(), "xin,chào0");
    type("xin");
    EXPECT_EQ(vi::handle_key(state, char_key(U'9')), KeyHandling::commit());
    EXPECT_EQ(state.vietnamese_box.text(), "xin,chào0xin9");
}

TEST_F(VietnameseInput, ModifiedKeysAndKeysWithoutTextFlushTheBox) {
    auto ctrl_c = char_key(U'c');
    ctrl_c.modifiers.ctrl = true;
    // The same shortcut is passed on with an empty box but commits a pending one. The converted
    // text is sent, so what the user saw is not lost.
    EXPECT_EQ(vi::handle_key(state, ctrl_c), KeyHandling::pass());
    type("vieetj");
    EXPECT_EQ(vi::handle_key(state, ctrl_c), KeyHandling::commit(std::string("việt")));
    EXPECT_EQ(state.vietnamese_box.display(), "");
    EXPECT_EQ(state.composed.kind, ComposedResult::Kind::Empty);

    EXPECT_EQ(vi::handle_key(state, vk(0x2E)), KeyHandling::pass());  // Delete
    type("xin");
    EXPECT_EQ(vi::handle_key(state, vk(0x2E)), KeyHandling::commit(std::string("xin")));
}

TEST_F(VietnameseInput, ArrowsMoveTheHighlightWithinTheList) {
    // Down without a list must leave both fields alone, or the next list would start as if the
    // user had already moved in it.
    vi::handle_key(state, vk(0x28));
    EXPECT_EQ(state.highlight, 0u);
    EXPECT_FALSE(state.navigated);
    type("vieetj");  // three candidates
    // Four steps in a list of three stop at index 2; the highlight does not wrap around.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vi::handle_key(state, vk(0x27)), KeyHandling::keep());
    EXPECT_EQ(state.highlight, 2u);
    EXPECT_TRUE(state.navigated);
    vi::handle_key(state, vk(0x26));
    EXPECT_EQ(state.highlight, 1u);
    // Tab takes the highlighted one.
    vi::handle_key(state, vk(0x09));
    EXPECT_EQ(state.vietnamese_box.display(), "việt nam ");

    // A list that shrank under the highlight: the last item is the one shown
    // highlighted, and the one Tab takes.
    state.vietnamese_box = core::vietnamese::TextBox{};
    type("vieetj");
    // Index 2 is the raw spelling, so Tab puts the unconverted letters into the box.
    state.highlight = 2;
    vi::handle_key(state, vk(0x09));  // "vieetj " leaves a one-item list
    EXPECT_EQ(state.vietnamese_box.display(), "vieetj ");
    type("xin");
    ASSERT_EQ(texts(state), (std::vector<std::string>{"xin", "xin chào"}));
    // Beyond the two-item list on purpose. Tab must fall back to index 1, "xin chào".
    state.highlight = 5;
    EXPECT_EQ(vi::handle_key(state, vk(0x09)), KeyHandling::commit(std::string()));
    EXPECT_EQ(state.vietnamese_box.display(), "vieetj xin chào ");
}

// Counts of the user's choices under one input.
class ChoiceCounts final : public core::engine::UserDataStore {
public:
    // Answers 3 for a single pair of input and word and 0 otherwise, so a changed order can come
    // only from that pair.
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        return input == "vi:xin" && word == "xin chào" ? 3 : 0;
    }
};

TEST(VietnameseCandidates, UserChoicesUnderTheTypedLettersComeFirst) {
    // The store is handed over while the engine is being built, so this test makes its own state
    // instead of using the fixture.
    DispatchState state(testing::rig_engine().with_user_data(std::make_unique<ChoiceCounts>()), {});
    state.vietnamese_words = words({"xin", "xin chào", "xin lỗi"});
    for (char c : std::string_view("xin")) vi::handle_key(state, char_key(static_cast<char32_t>(c)));
    // By frequency "xin" would lead with 100 against 99; the three recorded choices outweigh that.
    EXPECT_EQ(texts(state), (std::vector<std::string>{"xin chào", "xin", "xin lỗi"}));
}

TEST(VietnameseGlossaryFiles, TextFormAndPersonalEntries) {
    auto bad = Glossary::from_tsv(Language::Chinese, "# c\n\nxin\t你好\nchào\n");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().to_string(), "line 4: missing senses");

    // Blank fields are skipped and two senses are kept, so "z" is dropped. A reading follows the
    // bar, as in "x|rx". A repeated word takes its last line, leaving three entries. A blank
    // reading is no reading, so the bar stays in the text as "q|".
    auto g = Glossary::from_tsv(Language::Chinese, "a\t\t \tn. x|rx\tv. y\tz\nb\tetc. and so\nb\tlater\nc\tq|  \n");
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->entry_count(), 3u);
    auto a = g->lookup("a");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->senses.size(), 2u);
    EXPECT_EQ(a->senses[0].part_of_speech, core::PartOfSpeech::Noun);
    EXPECT_EQ(a->senses[0].text, "x");
    EXPECT_EQ(a->senses[0].reading, "rx");
    EXPECT_EQ(a->senses[1].text, "y");
    EXPECT_EQ(g->lookup("b")->senses[0].text, "later");
    EXPECT_EQ(g->lookup("c")->senses[0].text, "q|");
    // Lookup is case-sensitive: the entry is "a".
    EXPECT_FALSE(g->lookup("A"));

    veltrana::testing::ScratchDir dir;
    // Neither the file nor its folder exists yet. Opening gives an empty glossary that remembers
    // the path, and saving must create both.
    const auto path = dir / "learning" / "user-glossary-input-vi-zh.tsv";
    PersonalGlossary personal = PersonalGlossary::open(Language::Chinese, path);
    EXPECT_EQ(personal.path(), path);
    LayeredTranslator layered(std::move(*g), std::move(personal));
    // An entry in the wrong language and one without senses are both ignored, so there is nothing
    // to save yet.
    layered.set_personal("b", core::Translation{Language::English, {sense("ignored")}});
    layered.set_personal("b", core::Translation{Language::Chinese, {}});
    EXPECT_FALSE(layered.personal().dirty());
    layered.set_personal("b", core::Translation{Language::Chinese, {sense("mine", core::PartOfSpeech::Verb, "r")}});
    layered.set_personal("a0", core::Translation{Language::Chinese, {sense("bare")}});
    // The personal sense hides the one from the base glossary; a word without a personal entry
    // falls through to the base.
    EXPECT_EQ(layered.lookup("b")->senses[0].text, "mine");
    EXPECT_EQ(layered.lookup("a")->senses[0].text, "x");
    layered.save_personal();
    EXPECT_FALSE(layered.personal().dirty());
    const std::string text = veltrana::testing::read_text(path);
    // The header line is cut off first. "a0" precedes "b" although it was set later, and the label
    // and the reading are written in the form that the parser reads.
    EXPECT_EQ(text.substr(text.find('\n') + 1), "a0\tbare\nb\tv. mine|r\n");
    EXPECT_TRUE(text.starts_with("# 岚栖个人释义表（zh）："));

    auto reread = PersonalGlossary::open(Language::Chinese, path);
    EXPECT_EQ(reread.entry_count(), 2u);
    EXPECT_EQ(reread.get("b")->senses[0].reading, "r");
    EXPECT_EQ(reread.get("b")->senses[0].part_of_speech, core::PartOfSpeech::Verb);
}

TEST(VietnameseGlossaryFiles, StartUpLoadsWhatIsThere) {
    veltrana::testing::ScratchDir dir;
    // Missing data is no error at start-up: both loaders simply return nothing.
    EXPECT_FALSE(load_vietnamese_words(dir.path()));
    EXPECT_FALSE(load_vietnamese_glossary(dir.path(), std::nullopt));

    // Both data files are plain text here despite the .vt name, so the loaders must accept the
    // text form too.
    veltrana::testing::write_text(dir / "data/generated/vietnamese.vt", "việt\nviệt nam\n");
    veltrana::testing::write_text(dir / "data/generated/vietnamese-chinese.vt", "việt nam\t越南\n");
    platform::UserDirs dirs{dir / "roaming", dir / "local"};
    // The personal file is read more leniently than the main one: "lone" has no senses, yet the
    // rest of the file still loads.
    veltrana::testing::write_text(dirs.learning_dir() / "user-glossary-input-vi-zh.tsv", "# h\nviệt\t越\nlone\n");

    auto list = load_vietnamese_words(dir.path());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->completions("việ", "việ", 7), (std::vector<std::string>{"việt", "việt nam"}));
    auto g = load_vietnamese_glossary(dir.path(), dirs);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->lookup("việt nam")->senses[0].text, "越南");
    // "việt" is only in the personal file, so this shows that both layers are in use.
    EXPECT_EQ(g->lookup("việt")->senses[0].text, "越");
    EXPECT_EQ(g->personal().path(), dirs.learning_dir() / "user-glossary-input-vi-zh.tsv");

    // A broken glossary is left out; the input goes on without translations.
    veltrana::testing::write_text(dir / "data/generated/vietnamese-chinese.vt", "việt nam\n");
    EXPECT_FALSE(load_vietnamese_glossary(dir.path(), dirs));
}

}  // namespace
}  // namespace veltrana::server::dispatch

namespace veltrana::server::dispatch {
namespace {

// The container records as the glossary file lays them out.
struct TestEntry {
    // Written to the file as raw memory, so field order and widths are the format itself. Two
    // 4-byte and two 2-byte fields make 12 bytes without padding.
    std::uint32_t text_offset, first_sense;
    std::uint16_t text_len, sense_count;
};
struct TestSense {
    // Offsets and lengths add up to 18 bytes. The reserved pair brings the record to 20
    // explicitly, so the compiler adds no padding of its own and the written bytes are all
    // defined.
    std::uint32_t text_offset, reading_offset, pos_offset;
    std::uint16_t text_len, reading_len, pos_len;
    std::uint8_t reserved[2];
};

// The tables are kept apart so that a test can spoil one of them and write the rest unchanged.
struct ContainerParts {
    std::string arena;
    std::vector<TestEntry> entries;
    std::vector<TestSense> senses;
    std::vector<std::uint32_t> slots;
};

// Appends the text and returns the offset at which it starts. An empty text adds nothing and gets
// the current end of the arena, a valid offset for a span of length 0.
std::uint32_t put(std::string& arena, std::string_view text) {
    const auto at = static_cast<std::uint32_t>(arena.size());
    arena += text;
    return at;
}

// 猫: n. ねこ|neko, v. 喵; 犬: いぬ (no label, no reading).
ContainerParts sample_parts() {
    ContainerParts p;
    // Lengths are in UTF-8 bytes, not characters: 猫 takes 3. The first argument after the word is
    // an index into the sense table.
    auto word = [&](std::string_view w, std::uint16_t first, std::uint16_t count) {
        p.entries.push_back({put(p.arena, w), first, static_cast<std::uint16_t>(w.size()), count});
    };
    auto sense = [&](std::string_view text, std::string_view reading, std::string_view label) {
        const auto t = put(p.arena, text);
        const auto r = put(p.arena, reading);
        const auto l = put(p.arena, label);
        p.senses.push_back({t, r, l, static_cast<std::uint16_t>(text.size()), static_cast<std::uint16_t>(reading.size()),
                            static_cast<std::uint16_t>(label.size()), {0, 0}});
    };
    // These indexes rely on the order of the sense calls below: 0 and 1 belong to 猫, 2 to 犬.
    word("猫", 0, 2);
    word("犬", 2, 1);
    sense("ねこ", "neko", "n.");
    // Uses the long label "verb" where the sense before it has the short "n.", so both spellings
    // are covered.
    sense("喵", "", "verb");
    sense("いぬ", "", "");
    // Must come after the entries and the arena are filled, since the index is built by reading
    // each word back through its entry.
    p.slots = format::hash::build(p.entries.size(), [&](std::uint32_t i) {
        return std::string_view(p.arena).substr(p.entries[i].text_offset, p.entries[i].text_len);
    });
    return p;
}

void write_container(const std::filesystem::path& path, const ContainerParts& p) {
    format::file::Metadata meta;
    meta.name = "test glossary";
    auto writer = format::file::ContainerWriter::create(format::file::DataKind::Glossary, meta);
    // A failed assertion leaves only this helper, not the calling test.
    ASSERT_TRUE(writer.ok());
    // Spans of the records are stored byte for byte, each table in its own tagged section.
    auto written = std::move(*writer)
                       .add_section(format::file::tag("TEXT"), p.arena)
                       .add_section(format::file::tag("ENTR"), std::as_bytes(std::span(p.entries)))
                       .add_section(format::file::tag("SENS"), std::as_bytes(std::span(p.senses)))
                       .add_section(format::file::tag("HASH"), std::as_bytes(std::span(p.slots)))
                       .write_atomically(path);
    ASSERT_TRUE(written.ok());
}

TEST(GlossaryContainer, LooksUpInPlace) {
    veltrana::testing::ScratchDir dir;
    const auto path = dir / "glossary-ja.vt";
    write_container(path, sample_parts());
    auto g = Glossary::open_file(Language::Japanese, path);
    ASSERT_TRUE(g.ok()) << g.error().to_string();
    EXPECT_EQ(g->entry_count(), 2u);
    auto cat = g->lookup("猫");
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->language, Language::Japanese);
    ASSERT_EQ(cat->senses.size(), 2u);
    EXPECT_EQ(cat->senses[0].text, "ねこ");
    EXPECT_EQ(cat->senses[0].reading, "neko");
    EXPECT_EQ(cat->senses[0].part_of_speech, core::PartOfSpeech::Noun);
    EXPECT_EQ(cat->senses[1].part_of_speech, core::PartOfSpeech::Verb);
    // An empty reading comes back as no value rather than as an empty string, and so does an empty
    // label below.
    EXPECT_FALSE(cat->senses[1].reading);
    auto dog = g->lookup("犬");
    ASSERT_TRUE(dog);
    EXPECT_FALSE(dog->senses[0].part_of_speech);
    EXPECT_FALSE(g->lookup("鳥"));
    EXPECT_FALSE(g->lookup(""));
}

TEST(GlossaryContainer, DamagedFilesAreRefused) {
    veltrana::testing::ScratchDir dir;
    const auto path = dir / "g.vt";
    // Turns the outcome into one string, "opened" or the error text, so each case needs a single
    // comparison. The same path is overwritten every time.
    auto refused = [&](const ContainerParts& p) {
        write_container(path, p);
        auto g = Glossary::open_mapped(Language::English, path);
        return g.ok() ? std::string("opened") : g.error().to_string();
    };
    {
        // A glossary without words is valid, but its index still holds one slot, marked empty.
        ContainerParts empty;
        empty.slots = {format::hash::empty_slot};
        write_container(path, empty);
        auto g = Glossary::open_mapped(Language::English, path);
        ASSERT_TRUE(g.ok());
        EXPECT_EQ(g->entry_count(), 0u);
        EXPECT_FALSE(g->lookup("x"));
    }
    const std::string bad_hash = "corrupt glossary file: hash index does not match the entry table";
    auto p = sample_parts();
    p.slots.pop_back();  // not a power of two
    EXPECT_EQ(refused(p), bad_hash);
    p = sample_parts();
    p.slots = {};
    EXPECT_EQ(refused(p), bad_hash);
    p = sample_parts();
    // Slot values are entry numbers. With two entries only 0 and 1 exist, so 7 points past the
    // table.
    for (auto& slot : p.slots) {
        if (slot != format::hash::empty_slot) slot = 7;
    }
    EXPECT_EQ(refused(p), bad_hash);

    p = sample_parts();
    p.entries[0].text_len = 1;  // ends inside 猫
    EXPECT_EQ(refused(p), "corrupt glossary file: entry points outside the arena or sense table");
    p = sample_parts();
    // Entry 1 starts at sense 2, so two senses would need numbers 2 and 3, while the table ends at
    // 2.
    p.entries[1].sense_count = 2;
    EXPECT_EQ(refused(p), "corrupt glossary file: entry points outside the arena or sense table");
    p = sample_parts();
    p.senses[2].reading_offset = static_cast<std::uint32_t>(p.arena.size());
    p.senses[2].reading_len = 0;  // an empty span at the very end is fine
    EXPECT_EQ(refused(p), "opened");
    // Starting at the end of the arena, even one byte lies outside.
    p.senses[2].reading_len = 1;
    EXPECT_EQ(refused(p), "corrupt glossary file: sense points outside the arena");

    // Ordinary text that merely begins like a container. The kind of the error is checked here,
    // not its wording.
    veltrana::testing::write_text(path, "VELTRANA but not really");
    auto broken = Glossary::open_file(Language::English, path);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind(), GlossaryError::Kind::Format);
}

}  // namespace
}  // namespace veltrana::server::dispatch
