/*
 * Checks the dictionary container in its wide, compact, packed and shaped forms. Round-trip tests
 * write a parsed dictionary, map the file and demand the same answers through expect_same_answers.
 * Parts, CompactParts and PackedParts build small files record by record, so that a test can break
 * one value and name the error it must cause. The last tests damage files before or after mapping
 * and check the marks for words a model knows. A value checked when a file is opened is therefore
 * tested apart from one that may change later.
 */
#include "support.hpp"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <span>

namespace {

using namespace dict_test;
using veltrana::dictionary::CompactIndexRecord;
using veltrana::dictionary::CompactSlotRecord;
using veltrana::dictionary::compact_ref;
using veltrana::dictionary::DictionaryError;
using veltrana::dictionary::EntryRef;
using veltrana::dictionary::IndexRecord;
using veltrana::dictionary::SlotRecord;
using veltrana::dictionary::SlotShape;
using veltrana::dictionary::ToneSpillRecord;
using veltrana::dictionary::SyllablePattern;
using ::testing::HasSubstr;

// Nine rows under seven keys. 中国, 中 and 中华人民共和国 give overlapping texts, the seven toned syllables
// of the last one need the spill table, and the six syllables without tones do not. "lve" is
// stored in the spelling that a query for "lue" has to reach.
const char* const sample_text =
    "中国\tzhong1 guo2\t500\n"
    "中\tzhong1\t40\n"
    "中\tzhong4\t10\n"
    "种\tzhong3\t30\n"
    "西安\txi1 an1\t20\n"
    "先\txian1\t25\n"
    "略\tlve4\t3\n"
    "中华人民共和国\tzhong1 hua2 ren2 min2 gong4 he2 guo2\t60\n"
    "一二三四五六\tyi er san si wu liu\t1\n";

// A query is a list of syllable positions, and each position is a list of alternative patterns.
// The flag is true for a complete syllable and false where a beginning such as "zh" or "g" is
// enough.
std::vector<std::vector<std::vector<SyllablePattern>>> sample_queries() {
    return {
        {{{"zhong", true}}},
        {{{"zhong", false}}},
        {{{"zh", false}}, {{"g", false}}},
        {{{"xi", false}}},
        {{{"lue", true}}},
        {{{"zhong", true}}, {{"hua", true}}},
        {{{"y", false}}},
    };
}

TEST(WriteContainer, RoundTripAnswersLikeTheBuiltDictionary) {
    ScratchDir dir;
    auto built = parsed(sample_text);
    file::Metadata meta;
    meta.name = "sample";
    meta.version = "3";
    auto written = built.write_container(dir / "main.vt", meta);
    ASSERT_TRUE(written.ok()) << written.error().fmt();

    auto mapped = Dictionary::open_mapped(dir / "main.vt");
    ASSERT_TRUE(mapped.ok()) << mapped.error().fmt();
    EXPECT_TRUE(mapped->is_mapped());
    ASSERT_TRUE(mapped->metadata().has_value());
    EXPECT_EQ(mapped->metadata()->name, "sample");
    // The entry count was not set in `meta`, so the writer has to fill it in.
    EXPECT_EQ(mapped->metadata()->entries, built.slot_count());
    EXPECT_EQ(dump(*mapped), dump(built));
    EXPECT_EQ(mapped->total_frequency(), built.total_frequency());
    EXPECT_EQ(mapped->polyphone_totals(), built.polyphone_totals());
    for (const auto& q : sample_queries()) {
        // Both settings matter: the first asks for keys of just the query's length, the second
        // also lets longer keys in.
        for (bool exact_length : {true, false}) {
            EXPECT_EQ(mapped->lookup(q, exact_length), built.lookup(q, exact_length) /* texts compare by value */);
        }
    }

    // Writing the mapped dictionary reproduces the file.
    ASSERT_TRUE(mapped->write_container(dir / "again.vt", meta).ok());
    // Comparing bytes and not answers shows that writing depends only on the content, not on
    // whether it came from memory or from a mapping.
    EXPECT_EQ(read_text(dir / "again.vt"), read_text(dir / "main.vt"));

    // load() picks the container by its magic, and the text form otherwise.
    write_text(dir / "main.txt", sample_text);
    auto from_text = Dictionary::load(dir / "main.txt");
    auto from_container = Dictionary::load(dir / "main.vt");
    ASSERT_TRUE(from_text.ok() && from_container.ok());
    // Only the container is mapped; the text form is parsed into memory, though both hold the same
    // rows.
    EXPECT_FALSE(from_text->is_mapped());
    EXPECT_TRUE(from_container->is_mapped());
    EXPECT_EQ(dump(*from_text), dump(*from_container));
}

TEST(WriteContainer, LeavesOutSpillSectionsWithoutSpilledTones) {
    ScratchDir dir;
    auto d = parsed("中\tzhong1\n");
    file::Metadata meta;
    meta.name = "x";
    ASSERT_TRUE(d.write_container(dir / "a.vt", meta).ok());
    auto c = file::Container::open(dir / "a.vt", file::DataKind::Dictionary);
    ASSERT_TRUE(c.ok());
    // One syllable's tone fits into the slot, so neither spill section is written, and opening
    // must accept that both are absent.
    EXPECT_FALSE(c->has_section(veltrana::dictionary::tone_spill_tag));
    EXPECT_FALSE(c->has_section(veltrana::dictionary::tone_tag));
    EXPECT_TRUE(Dictionary::open_mapped(dir / "a.vt").ok());
}

// Both forms of one dictionary must answer alike, field for field.
void expect_same_answers(const Dictionary& a, const Dictionary& b) {
    EXPECT_EQ(dump(a), dump(b));
    EXPECT_EQ(a.key_count(), b.key_count());
    EXPECT_EQ(a.total_frequency(), b.total_frequency());
    EXPECT_EQ(a.polyphone_totals(), b.polyphone_totals());
    // Every range of keys holds the slots of its runs, the empty one none.
    for (std::size_t lo = 0; lo <= a.key_count(); ++lo) {
        // `sum` holds the slots of the keys from lo up to but not including hi. It is compared
        // before the run at hi is added, so the first round of each lo tests the empty range.
        std::size_t sum = 0;
        for (std::size_t hi = lo; hi <= a.key_count(); ++hi) {
            EXPECT_EQ(a.run_slots(lo, hi), sum) << lo << " " << hi;
            EXPECT_EQ(b.run_slots(lo, hi), sum) << lo << " " << hi;
            if (hi < a.key_count()) sum += b.run_at(hi).count;
        }
    }
    for (const auto& q : sample_queries()) {
        for (bool exact_length : {true, false}) EXPECT_EQ(a.lookup(q, exact_length), b.lookup(q, exact_length));
        // lookup_runs_into answers all leading parts of a query in one call, with one output list
        // per part. The pointers refer to elements of `runs`, so that vector must not grow after
        // they are taken.
        std::vector<std::vector<EntryRef>> runs(q.size());
        std::vector<std::vector<EntryRef>*> outs;
        for (auto& r : runs) outs.push_back(&r);
        a.lookup_runs_into(q, outs);
        for (std::size_t i = 0; i < q.size(); ++i) {
            // Entry i must equal an exact-length lookup of the first i + 1 positions: for "zh",
            // "g" the first list holds the one-syllable keys and the second the two-syllable ones.
            std::vector<std::vector<SyllablePattern>> leading(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(i + 1));
            EXPECT_EQ(runs[i], b.lookup(leading, true));
        }
    }
}

TEST(CompactForm, RoundTripAnswersLikeTheWideForm) {
    ScratchDir dir;
    auto built = parsed(sample_text);
    file::Metadata meta;
    meta.name = "sample";
    // Without a form argument the wide form is written, as the checks on is_compact below confirm.
    ASSERT_TRUE(built.write_container(dir / "wide.vt", meta).ok());
    ASSERT_TRUE(built.write_container(dir / "compact.vt", meta, Dictionary::Form::Compact).ok());

    auto wide = Dictionary::open_mapped(dir / "wide.vt");
    auto compact = Dictionary::open_mapped(dir / "compact.vt");
    ASSERT_TRUE(wide.ok() && compact.ok()) << (compact.ok() ? "" : compact.error().fmt());
    EXPECT_FALSE(wide->is_compact());
    EXPECT_TRUE(compact->is_compact());
    EXPECT_TRUE(compact->is_mapped());
    ASSERT_TRUE(compact->metadata().has_value());
    EXPECT_EQ(compact->metadata()->entries, built.slot_count());
    // Compared with the built dictionary and with the wide file, so an error common to both mapped
    // forms would show up too.
    expect_same_answers(*compact, built);
    expect_same_answers(*compact, *wide);
    // 中 begins 中国 and zhong begins zhong guo: each is stored once.
    EXPECT_LT(compact->text_arena().size(), built.text_arena().size());
    EXPECT_LT(compact->key_arena().size(), built.key_arena().size());
    // The compact form keeps the spill table, which the seven-syllable name needs.
    EXPECT_FALSE(compact->tone_spills().empty());

    // A reader of the wide form finds none of its records.
    auto c = file::Container::open(dir / "compact.vt", file::DataKind::Dictionary);
    ASSERT_TRUE(c.ok());
    EXPECT_FALSE(c->has_section(veltrana::dictionary::index_tag));
    EXPECT_FALSE(c->has_section(veltrana::dictionary::slot_tag));

    // Compact again reproduces the file; wide from compact answers alike.
    ASSERT_TRUE(compact->write_container(dir / "again.vt", meta, Dictionary::Form::Compact).ok());
    // Reading shared texts back and laying them out again must come to the same arrangement,
    // otherwise files would change with each rewrite.
    EXPECT_EQ(read_text(dir / "again.vt"), read_text(dir / "compact.vt"));
    // Going back to wide works from the compact records alone, without the dictionary they were
    // made from.
    ASSERT_TRUE(compact->write_container(dir / "back.vt", meta).ok());
    auto back = Dictionary::open_mapped(dir / "back.vt");
    ASSERT_TRUE(back.ok()) << back.error().fmt();
    EXPECT_FALSE(back->is_compact());
    expect_same_answers(*back, built);
}

// The packed form holds the compact form's records in fewer bytes and
// answers alike; every form written from it is the one written from the
// others.
TEST(PackedForm, RoundTripAnswersLikeTheOtherForms) {
    ScratchDir dir;
    auto built = parsed(sample_text);
    file::Metadata meta;
    meta.name = "sample";
    ASSERT_TRUE(built.write_container(dir / "compact.vt", meta, Dictionary::Form::Compact).ok());
    ASSERT_TRUE(built.write_container(dir / "packed.vt", meta, Dictionary::Form::Packed).ok());

    auto compact = Dictionary::open_mapped(dir / "compact.vt");
    auto packed = Dictionary::open_mapped(dir / "packed.vt");
    ASSERT_TRUE(compact.ok() && packed.ok()) << (packed.ok() ? "" : packed.error().fmt());
    EXPECT_FALSE(compact->is_packed());
    EXPECT_TRUE(packed->is_packed());
    // A packed file also reports itself as compact, so is_compact really separates the wide form
    // from the others. Code that means the plain compact form has to ask is_packed as well.
    EXPECT_TRUE(packed->is_compact());
    EXPECT_TRUE(packed->is_mapped());
    EXPECT_EQ(packed->metadata()->entries, built.slot_count());
    expect_same_answers(*packed, built);
    expect_same_answers(*packed, *compact);
    EXPECT_EQ(dump(*packed), dump(built));
    // Words and keys are laid out exactly as in the compact form, so the smaller file comes from
    // the records and not from the texts.
    EXPECT_EQ(packed->text_arena(), compact->text_arena());
    EXPECT_EQ(packed->key_arena(), compact->key_arena());
    EXPECT_LT(read_text(dir / "packed.vt").size(), read_text(dir / "compact.vt").size());

    // Neither a reader of the wide form nor one of the compact form finds
    // records it would misread.
    auto c = file::Container::open(dir / "packed.vt", file::DataKind::Dictionary);
    ASSERT_TRUE(c.ok());
    // The packed records live under tags of their own. A reader that knows only the older tags
    // reports a missing section instead of taking bit fields for whole numbers.
    for (const file::Tag tag : {veltrana::dictionary::index_tag, veltrana::dictionary::slot_tag,
                                veltrana::dictionary::compact_index_tag, veltrana::dictionary::compact_slot_tag}) {
        EXPECT_FALSE(c->has_section(tag));
    }

    // `same_as` names the file that must be matched byte for byte, and is empty for the wide form,
    // of which no file was written here, so only the answers are compared.
    struct Case {
        std::string name;
        Dictionary::Form form;
        std::string same_as;
    };
    const Case cases[] = {
        {"packed again", Dictionary::Form::Packed, "packed.vt"},
        {"compact from packed", Dictionary::Form::Compact, "compact.vt"},
        {"wide from packed", Dictionary::Form::Wide, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(packed->write_container(dir / "again.vt", meta, k.form).ok());
        if (!k.same_as.empty()) {
            EXPECT_EQ(read_text(dir / "again.vt"), read_text(dir / k.same_as));
        }
        // The mapping belongs to this round only and ends before the next round writes again.vt
        // anew.
        auto again = Dictionary::open_mapped(dir / "again.vt");
        ASSERT_TRUE(again.ok()) << again.error().fmt();
        EXPECT_EQ(again->is_packed(), k.form == Dictionary::Form::Packed);
        EXPECT_EQ(again->is_compact(), k.form != Dictionary::Form::Wide);
        expect_same_answers(*again, built);
    }
}

// The shaped form answers as the packed one, in fewer bytes once slots
// share their word lengths and tones; packed and shaped files written from
// it are those written from the built dictionary.
TEST(ShapedForm, RoundTripAnswersLikeThePackedForm) {
    ScratchDir dir;
    std::string text = sample_text;
    // Many words of one shape (6 bytes, tones 1 2) under one key.
    for (int i = 0; i < 60; ++i) {
        // The words run from 中a0 to 中h59. They take 5 bytes while the number has one digit and 6
        // bytes after that, always with tones 1 2, so sixty slots need only two different shapes.
        text += "中" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i) + "\tzhong1 guo2\t" +
                std::to_string(100 + i) + "\n";
    }
    auto built = parsed(text);
    file::Metadata meta;
    meta.name = "sample";
    ASSERT_TRUE(built.write_container(dir / "packed.vt", meta, Dictionary::Form::Packed).ok());
    ASSERT_TRUE(built.write_container(dir / "shaped.vt", meta, Dictionary::Form::Shaped).ok());
    auto packed = Dictionary::open_mapped(dir / "packed.vt");
    auto shaped = Dictionary::open_mapped(dir / "shaped.vt");
    ASSERT_TRUE(packed.ok() && shaped.ok()) << (shaped.ok() ? "" : shaped.error().fmt());
    EXPECT_FALSE(packed->is_shaped());
    EXPECT_TRUE(shaped->is_shaped());
    // Shaped files count as packed too, so is_shaped has to be asked first where the slot layout
    // matters.
    EXPECT_TRUE(shaped->is_packed());
    EXPECT_FALSE(shaped->tone_spills().empty());
    expect_same_answers(*shaped, built);
    expect_same_answers(*shaped, *packed);
    // The saving depends on the sixty added rows: the shape table takes room itself and pays off
    // only when slots share its entries.
    EXPECT_LT(read_text(dir / "shaped.vt").size(), read_text(dir / "packed.vt").size());

    // A reader of the packed form finds no slots it would misread.
    auto c = file::Container::open(dir / "shaped.vt", file::DataKind::Dictionary);
    ASSERT_TRUE(c.ok());
    EXPECT_FALSE(c->has_section(veltrana::dictionary::packed_slot_tag));
    EXPECT_FALSE(c->has_section(veltrana::dictionary::compact_slot_tag));

    // Going from shaped to packed must restore the word length and tones in each slot, and the
    // result must equal the file written from the built dictionary.
    for (const auto& [form, same_as] : {std::pair{Dictionary::Form::Shaped, "shaped.vt"},
                                        std::pair{Dictionary::Form::Packed, "packed.vt"}}) {
        ASSERT_TRUE(shaped->write_container(dir / "again.vt", meta, form).ok());
        EXPECT_EQ(read_text(dir / "again.vt"), read_text(dir / same_as)) << same_as;
    }
}

// Texts that end with what others begin with are chained in the arenas
// (zhong guo, guo jia: zhong guo jia); every word and key still reads back
// whole, and lookups answer as the built dictionary does.
TEST(CompactForm, ChainsTextsThatOverlap) {
    struct Case {
        std::string name;
        std::string text;
        // The arenas' sizes at most.
        std::size_t words;
        std::size_t keys;
    };
    // The limits are the lengths of the merged texts. 中国 and 国家 share 国 and become 中国家, 9 bytes
    // instead of 12; "zhong guo" and "guo jia" become "zhong guo jia", 13 bytes. In the fourth
    // case 国 and 中 lie inside 中国人, which then chains with 人民 to 中国人民, 12 bytes. Without an overlap
    // the sizes are plain sums, 3 + 3 and 5 + 3.
    const Case cases[] = {
        {"one overlap", "中国\tzhong guo\t5\n国家\tguo jia\t4\n", 9, 13},
        {"a chain of three", "中国\tzhong guo\t5\n国家\tguo jia\t4\n家人\tjia ren\t3\n", 12, 17},
        // 人民 overlaps both 民人 and 人人; each word gets one follower and
        // no chain closes on itself.
        {"a cycle", "人民\tren min\t5\n民人\tmin ren\t4\n", 9, 11},
        {"inside and overlapping", "中国人\tzhong guo ren\t5\n国\tguo\t4\n人民\tren min\t3\n中\tzhong\t2\n", 12, 17},
        {"no overlap", "中\tzhong\t5\n国\tguo\t4\n", 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        file::Metadata meta;
        meta.name = "x";
        auto built = parsed(c.text);
        ASSERT_TRUE(built.write_container(dir / "compact.vt", meta, Dictionary::Form::Compact).ok());
        auto compact = Dictionary::open_mapped(dir / "compact.vt");
        ASSERT_TRUE(compact.ok()) << compact.error().fmt();
        // Rules out that the writer chose the wide form, for which the size limits below would
        // mean nothing.
        ASSERT_TRUE(compact->is_compact());
        EXPECT_LE(compact->text_arena().size(), c.words);
        EXPECT_LE(compact->key_arena().size(), c.keys);
        expect_same_answers(*compact, built);
        // Lookups could succeed with wrongly cut keys in rare cases, so the keys are also compared
        // one by one.
        for (std::size_t t = 0; t < built.key_count(); ++t) EXPECT_EQ(compact->key_at(t), built.key_at(t));
    }
}

TEST(CompactForm, WritesWideWhatDoesNotFitAndEmptyDictionaries) {
    ScratchDir dir;
    file::Metadata meta;
    meta.name = "x";
    struct Case {
        std::string name;
        Dictionary dict;
        bool compact;
    };
    // A length of 300 does not fit the compact record, and the same limit is tried below for a
    // key.
    const std::string long_word(300, 'w');
    Case cases[] = {
        {"empty", Dictionary::finish_load({}, {}, {}, {}), true},
        {"word of 300 bytes", parsed(long_word + "\ta\t3\n中\tzhong1\t2\n"), false},
        {"key of 300 bytes", parsed("长\t" + std::string(300, 'a') + "\t3\n"), false},
    };
    for (const auto& c : cases) {
        // Asking for the compact form is a wish, not a condition: when an entry does not fit, the
        // write still succeeds and the whole file is wide. Callers have to look at is_compact to
        // learn which they got.
        ASSERT_TRUE(c.dict.write_container(dir / "d.vt", meta, Dictionary::Form::Compact).ok()) << c.name;
        auto d = Dictionary::open_mapped(dir / "d.vt");
        ASSERT_TRUE(d.ok()) << c.name << ": " << d.error().fmt();
        EXPECT_EQ(d->is_compact(), c.compact) << c.name;
        // The long texts must come back whole, so the change of form has not shortened them.
        EXPECT_EQ(dump(*d), dump(c.dict)) << c.name;
    }
}

TEST(OpenMapped, LogsCountsAndName) {
    ScratchDir dir;
    file::Metadata meta;
    meta.name = "主词库";
    ASSERT_TRUE(parsed(sample_text).write_container(dir / "m.vt", meta).ok());
    // Started only after the dictionary is parsed and written, so that the captured text comes
    // from opening the file.
    DebugEvents capture;
    ASSERT_TRUE(Dictionary::open_mapped(dir / "m.vt").ok());
    EXPECT_THAT(capture.text(), HasSubstr("veltrana_dictionary::dictionary: 词库已映射 entries=9 keys=7 name=主词库"));
}

TEST(Load, ReportsUnreadableFiles) {
    ScratchDir dir;
    auto missing = Dictionary::load(dir / "none.txt");
    ASSERT_FALSE(missing.ok());
    // The kind separates a file that cannot be read from one whose content is wrong, and the
    // message carries the system's own reason.
    EXPECT_EQ(missing.error().kind(), DictionaryError::Kind::Io);
    EXPECT_THAT(missing.error().fmt(), HasSubstr("failed to read dictionary: No such file or directory"));
}

// A hand-made file: words "中国", keys "a" and "b c", two slots.
struct Parts {
    std::string text = "中国";
    std::string keys = "ab c";
    // A record holds key offset, first slot, number of slots, key length and a zero. The second
    // one reads: key at byte 1, slot 1, one slot, 3 bytes, which is "b c".
    std::vector<IndexRecord> index = {{0, 0, 1, 1, 0}, {1, 1, 1, 3, 0}};
    // A record holds word offset, frequency, word length and tones. The value 1 is the packed tone
    // of 中, and 0x8000 sends the reader to the spill table for 国.
    std::vector<SlotRecord> slots = {{0, 7, 3, 1}, {3, 8, 3, 0x8000}};
    // Slot 1 has its tones at offset 0 of the tone text, 2 digits long, which gives "12". This
    // section and the tone text are optional so that a test can leave either out.
    std::optional<std::vector<ToneSpillRecord>> spills = std::vector<ToneSpillRecord>{{1, 0, 2, 0}};
    std::optional<std::string> tone = "12";

    std::vector<Section> sections() const {
        // The order is relied on by tests that change a section by position: INDX is at 2 and SLOT
        // at 3.
        std::vector<Section> s = {{veltrana::dictionary::text_tag, text},
                                  {veltrana::dictionary::keys_tag, keys},
                                  records(veltrana::dictionary::index_tag, index),
                                  records(veltrana::dictionary::slot_tag, slots)};
        if (spills) s.push_back(records(veltrana::dictionary::tone_spill_tag, *spills));
        if (tone) s.push_back({veltrana::dictionary::tone_tag, *tone});
        return s;
    }
};

TEST(OpenMapped, AcceptsTheHandMadeFile) {
    ScratchDir dir;
    write_container(dir / "d.vt", Parts{}.sections());
    auto d = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_TRUE(d.ok()) << d.error().fmt();
    // Opening the untouched parts first shows that a refusal in the following tests comes from the
    // one value they change.
    EXPECT_THAT(dump(*d), ::testing::ElementsAre("a|中|7|1", "b c|国|8|12"));
}

TEST(OpenMapped, RefusesBrokenRecords) {
    struct Case {
        std::string name;
        void (*mend)(Parts&);
        std::string message;
    };
    // The limits follow from the parts: TEXT has 6 bytes, KEYS 4, and there are 2 slots. A word at
    // 3 with length 4 would end at 7, a key at 2 with length 3 at 5, and a run from slot 1 with 2
    // slots at 3. Offset 2 is within the text but in the middle of 中. The last case removes the
    // index so that no key record can fail before the bad byte is reported.
    const Case cases[] = {
        {"spill twice for one slot", [](Parts& p) { p.spills->push_back({1, 0, 1, 0}); },
         "corrupt dictionary file: tone spill out of order or range"},
        {"spill slot equal to slot count", [](Parts& p) { (*p.spills)[0].slot_index = 2; },
         "corrupt dictionary file: tone spill out of order or range"},
        {"spill run past TONE", [](Parts& p) { (*p.spills)[0].tone_length = 3; },
         "corrupt dictionary file: tone spill out of order or range"},
        {"word past TEXT", [](Parts& p) { p.slots[1].word_length = 4; },
         "corrupt dictionary file: slot points outside the text arena"},
        {"word inside a character", [](Parts& p) { p.slots[1].word_offset = 2; },
         "corrupt dictionary file: slot points outside the text arena"},
        {"key past KEYS", [](Parts& p) { p.index[1].key_offset = 2; },
         "corrupt dictionary file: key points outside the key arena"},
        {"run past SLOT", [](Parts& p) { p.index[1].slot_count = 2; },
         "corrupt dictionary file: key points outside the slot table"},
        {"TSPL without TONE", [](Parts& p) { p.tone.reset(); }, "dictionary file: missing section TONE"},
        {"KEYS not UTF-8", [](Parts& p) { p.index.clear(); p.keys = "\xFF"; }, "dictionary file: malformed section KEYS: text is not valid UTF-8"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        // Each case starts from fresh parts, so a change never carries over to the next.
        Parts p;
        c.mend(p);
        write_container(dir / "d.vt", p.sections());
        auto d = Dictionary::open_mapped(dir / "d.vt");
        ASSERT_FALSE(d.ok()) << c.name;
        EXPECT_EQ(d.error().fmt(), c.message) << c.name;
    }
}

TEST(OpenMapped, ChecksSectionsOfTheContainer) {
    ScratchDir dir;
    Parts p;
    auto sections = p.sections();
    // SLOT of 30 bytes is no whole number of 12-byte records.
    sections[3].bytes.resize(30);
    write_container(dir / "d.vt", sections);
    auto d = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().fmt(),
              "dictionary file: malformed section SLOT: length is not a multiple of the element size or misaligned");

    sections = p.sections();
    // Position 2 is INDX. The error has to name the missing section and not complain about slots
    // without keys.
    sections.erase(sections.begin() + 2);
    write_container(dir / "d.vt", sections);
    d = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().fmt(), "dictionary file: missing section INDX");

    // The sections are all valid here and only the kind in the container differs, so this must
    // fail as a format error before any record is looked at.
    write_container(dir / "w.vt", p.sections(), file::DataKind::WordList);
    d = Dictionary::open_mapped(dir / "w.vt");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().kind(), DictionaryError::Kind::Format);
    EXPECT_EQ(d.error().fmt(), "dictionary file: wrong data kind: expected Dictionary, found 5");
}

TEST(OpenMapped, WithoutSpillTableIgnoresTone) {
    ScratchDir dir;
    Parts p;
    p.spills.reset();
    // These bytes are not UTF-8 and would be refused if they were used. Without a spill table
    // nothing can point into them, so they must not stop the file from opening.
    p.tone = "\xFF not even text";
    // With the spill table gone, slot 1 gets its tones packed: 1 in the low 3 bits and 2 in the
    // next, the value 17, which reads back as "12".
    p.slots[1].tone_field = 1 | 2 << 3;
    write_container(dir / "d.vt", p.sections());
    auto d = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_TRUE(d.ok()) << d.error().fmt();
    EXPECT_TRUE(d->tone_spills().empty());
    EXPECT_TRUE(d->tone_arena().empty());
    EXPECT_THAT(dump(*d), ::testing::ElementsAre("a|中|7|1", "b c|国|8|12"));
}

// The boundary next to the refused "run past SLOT" case: 0 + 2 equals the slot count and is still
// inside, while 1 + 2 is not.
TEST(OpenMapped, RunEndingAtTheLastSlotIsAccepted) {
    ScratchDir dir;
    Parts p;
    p.index = {{0, 0, 2, 1, 0}};  // key "a" takes slots 0 and 1: first slot + count = slot count
    write_container(dir / "d.vt", p.sections());
    EXPECT_TRUE(Dictionary::open_mapped(dir / "d.vt").ok());
}

TEST(OpenMapped, SpillMarkWithoutRecordGivesNoTones) {
    ScratchDir dir;
    Parts p;
    // The mark is set on slot 0, but the spill table only lists slot 1. The file opens, and the
    // low bit must not be read as tone 1 of a packed value.
    p.slots[0].tone_field = 0x8001;
    write_container(dir / "d.vt", p.sections());
    auto d = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->slot_tones(0, d->slot_at(0)), veltrana::dictionary::EntryTones::none());
}

TEST(OpenMapped, RebuildsLegacyKeys) {
    // "lue" and "lve" become one key; "jv an" becomes "ju an".
    ScratchDir dir;
    Parts p;
    p.text = "略掠句安";
    p.keys = "luelvejv an";
    // "lue" is at 0, "lve" at 3 and "jv an" at 6 with 5 bytes, with one slot each.
    p.index = {{0, 0, 1, 3, 0}, {3, 1, 1, 3, 0}, {6, 2, 1, 5, 0}};
    // 4 is the packed tone of 略, 掠 has its tone in the spill table, and 4 | 1 << 3 gives 句安 the
    // tones 4 and 1.
    p.slots = {{0, 5, 3, 4}, {3, 9, 3, 0x8000}, {6, 2, 6, 4 | 1 << 3}};
    p.spills = std::vector<ToneSpillRecord>{{1, 0, 1, 0}};
    p.tone = "3";
    write_container(dir / "old.vt", p.sections());

    DebugEvents capture;
    auto d = Dictionary::open_mapped(dir / "old.vt");
    ASSERT_TRUE(d.ok()) << d.error().fmt();
    // New keys cannot be put into the mapping, so the dictionary is built again in memory and is
    // no longer mapped.
    EXPECT_FALSE(d->is_mapped());
    EXPECT_FALSE(d->metadata().has_value());
    // The merged key is ordered by frequency, 掠 with 9 before 略 with 5, although the file had them
    // the other way round under two keys.
    EXPECT_THAT(dump(*d), ::testing::ElementsAre("ju an|句安|2|41", "lve|掠|9|3", "lve|略|5|4"));
    // A single tone fits into the slot, so the rebuild packs the 3 that the old file had spilled.
    EXPECT_TRUE(d->tone_spills().empty());
    // The query with the old spelling reaches both words through the one canonical key.
    EXPECT_EQ(d->lookup({{{"lue", true}}}, true).size(), 2u);
    EXPECT_THAT(capture.text(), HasSubstr("旧词库键已规范化 entries=3 keys=2"));
    EXPECT_FALSE(d->keys_need_normalising());
}

TEST(OpenMapped, RebuildsOnlyKeysWithOldSpellings) {
    // A file whose keys are canonical is used in place; one old spelling in
    // any syllable rebuilds it. Bytes of the key arena outside every key
    // (here "ue" after the key "an") do not count.
    struct Case {
        std::string arena;
        std::uint16_t key_length;
        bool rebuilt;
    } cases[] = {
        {"lve nv xue", 10, false},
        {"xu lue", 6, true},
        {"ni jv", 5, true},
        {"qvan", 4, true},
        {"yve", 3, true},
        {"anue", 2, false},
    };
    // Whether the result is still mapped tells the two paths apart. "lve", "nv" and "xue" are
    // canonical, while "lue", "jv", "qv" and "yve" are old spellings.
    for (const Case& c : cases) {
        ScratchDir dir;
        Parts p;
        p.keys = c.arena;
        // One key with both slots. The length decides how much of the arena it covers: with "anue"
        // and length 2 the key is "an", and the rest belongs to no key.
        p.index = {{0, 0, 2, c.key_length, 0}};
        write_container(dir / "d.vt", p.sections());
        auto d = Dictionary::open_mapped(dir / "d.vt");
        ASSERT_TRUE(d.ok()) << c.arena << ": " << d.error().fmt();
        EXPECT_EQ(d->is_mapped(), !c.rebuilt) << c.arena;
        EXPECT_FALSE(d->keys_need_normalising()) << c.arena;
    }
}

TEST(OpenMapped, LegacyRebuildRefusesOverlappingRuns) {
    // Every key claims every slot: a rebuild would multiply the entries.
    ScratchDir dir;
    Parts p;
    p.keys = "lue";
    // Two records with the old key "lue" both take slots 0 and 1. That makes 4 entries out of 2
    // slots, and with more records the rebuild would grow with their product.
    p.index = {{0, 0, 2, 3, 0}, {0, 0, 2, 3, 0}};
    write_container(dir / "old.vt", p.sections());
    auto d = Dictionary::open_mapped(dir / "old.vt");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().fmt(), "corrupt dictionary file: key points outside the slot table");
}

TEST(OpenMapped, RefusesKeysOutOfOrderOrOverlappingRuns) {
    // Lookups binary-search the keys: a lone "bz" among "ba kNN" keys would
    // land inside the range of "ba ", so such a file must not open.
    ScratchDir dir;
    // Builds two keys, "ba k10" and "ba k11", with one slot each. `misplaced_at` puts "bz" at that
    // position, or nowhere for -1, and `overlap` lets both keys start at slot 0.
    auto build = [](int misplaced_at, bool overlap) {
        Parts p;
        p.text = "词词";
        p.keys.clear();
        p.index.clear();
        p.slots = {{0, 1, 3, 0}, {3, 1, 3, 0}};
        p.spills.reset();
        p.tone.reset();
        for (int i = 0; i < 2; ++i) {
            std::string key = i == misplaced_at ? "bz" : "ba k" + std::to_string(10 + i);
            std::uint32_t first = overlap ? 0 : static_cast<std::uint32_t>(i);
            // The key's offset is the arena's size before the key is appended, so this has to
            // stand before the line that adds it.
            p.index.push_back({static_cast<std::uint32_t>(p.keys.size()), first, 1, static_cast<std::uint16_t>(key.size()), 0});
            p.keys += key;
        }
        return p;
    };
    struct Case {
        int misplaced_at;
        bool overlap;
        bool opens;
    };
    // The first case is the control. In the second, "bz" comes before "ba k11" and breaks the
    // order; in the third the keys are in order but share slot 0.
    for (const Case c : {Case{-1, false, true}, Case{0, false, false}, Case{-1, true, false}}) {
        write_container(dir / "d.vt", build(c.misplaced_at, c.overlap).sections());
        auto d = Dictionary::open_mapped(dir / "d.vt");
        EXPECT_EQ(d.ok(), c.opens) << c.misplaced_at << " " << c.overlap;
        if (!d.ok()) {
            EXPECT_EQ(d.error().fmt(),
                      "corrupt dictionary file: keys are not in ascending order with disjoint slot runs");
        }
    }
}

// A hand-made compact file with the words, keys and tones of Parts.
struct CompactParts {
    std::string text = "中国";
    std::string keys = "ab c";
    // A record holds a key reference of offset and length, and the first slot. There is no slot
    // count: a run ends where the next record begins, so a closing record with first slot 2, the
    // number of slots, is needed to end the last run.
    std::vector<CompactIndexRecord> index = {{compact_ref(0, 1), 0}, {compact_ref(1, 3), 1}, {0, 2}};
    // The second number is an index into the frequency table and not a frequency, so slot 1 has
    // frequency 8.
    std::vector<CompactSlotRecord> slots = {{compact_ref(0, 3), 0, 1}, {compact_ref(3, 3), 1, 0x8000}};
    // Optional so that a case can leave the section out.
    std::optional<std::vector<std::uint32_t>> frequencies = std::vector<std::uint32_t>{7, 8};
    std::vector<ToneSpillRecord> spills = {{1, 0, 2, 0}};
    std::string tone = "12";

    std::vector<Section> sections() const {
        std::vector<Section> s = {{veltrana::dictionary::text_tag, text},
                                  {veltrana::dictionary::keys_tag, keys},
                                  records(veltrana::dictionary::compact_index_tag, index),
                                  records(veltrana::dictionary::compact_slot_tag, slots),
                                  records(veltrana::dictionary::tone_spill_tag, spills),
                                  {veltrana::dictionary::tone_tag, tone}};
        if (frequencies) s.push_back(records(veltrana::dictionary::frequency_tag, *frequencies));
        return s;
    }
};

TEST(CompactForm, OpensTheHandMadeFileAndRefusesBrokenRecords) {
    ScratchDir dir;
    write_container(dir / "d.vt", CompactParts{}.sections());
    auto good = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_TRUE(good.ok()) << good.error().fmt();
    EXPECT_THAT(dump(*good), ::testing::ElementsAre("a|中|7|1", "b c|国|8|12"));

    struct Case {
        std::string name;
        void (*mend)(CompactParts&);
        std::string message;
    };
    // Some cases follow from the closing record. Without it, the record of "b c" becomes the last
    // one, and its first slot 1 does not match the 2 slots. A first slot of 2 at the front lies
    // behind the 1 that follows. "cb a" keeps all references valid but makes the keys "c" and "b
    // a", which are in the wrong order.
    const Case cases[] = {
        {"frequency past FREQ", [](CompactParts& p) { p.slots[1].frequency_index = 2; },
         "corrupt dictionary file: slot points outside the frequency table"},
        {"word past TEXT", [](CompactParts& p) { p.slots[1].word_ref = compact_ref(3, 4); },
         "corrupt dictionary file: slot points outside the text arena"},
        {"word inside a character", [](CompactParts& p) { p.slots[1].word_ref = compact_ref(2, 3); },
         "corrupt dictionary file: slot points outside the text arena"},
        {"key past KEYS", [](CompactParts& p) { p.index[1].key_ref = compact_ref(2, 3); },
         "corrupt dictionary file: key points outside the key arena"},
        {"no closing record", [](CompactParts& p) { p.index.pop_back(); },
         "corrupt dictionary file: key points outside the slot table"},
        {"closing record short of the slots", [](CompactParts& p) { p.index.back().first_slot = 1; },
         "corrupt dictionary file: key points outside the slot table"},
        {"empty KIDX", [](CompactParts& p) { p.index.clear(); },
         "corrupt dictionary file: key points outside the slot table"},
        {"runs in descending order", [](CompactParts& p) { p.index[0].first_slot = 2; },
         "corrupt dictionary file: key points outside the slot table"},
        {"keys out of order", [](CompactParts& p) { p.keys = "cb a"; },
         "corrupt dictionary file: keys are not in ascending order with disjoint slot runs"},
        {"spill slot past the slots", [](CompactParts& p) { p.spills[0].slot_index = 2; },
         "corrupt dictionary file: tone spill out of order or range"},
        {"FREQ missing", [](CompactParts& p) { p.frequencies.reset(); }, "dictionary file: missing section FREQ"},
    };
    for (const auto& c : cases) {
        CompactParts p;
        c.mend(p);
        write_container(dir / "d.vt", p.sections());
        auto d = Dictionary::open_mapped(dir / "d.vt");
        ASSERT_FALSE(d.ok()) << c.name;
        EXPECT_EQ(d.error().fmt(), c.message) << c.name;
    }
}

// A packed section by hand: the layout, the count, each record's fields
// from bit 0 up, the tail.
std::string packed_section(veltrana::dictionary::PackedLayout layout,
                           const std::vector<std::vector<std::uint32_t>>& records, std::uint64_t count) {
    // The head is written first: the layout as it is in memory, then the count as 8 bytes. The
    // count is a separate argument so that a test can claim more records than there are.
    std::string out(sizeof layout + sizeof count, '\0');
    std::memcpy(out.data(), &layout, sizeof layout);
    std::memcpy(out.data() + sizeof layout, &count, sizeof count);
    for (const auto& fields : records) {
        std::uint64_t word = 0;
        unsigned shift = 0;
        // The first field takes the lowest bits. A slot {3, 3, 1, 0x8000} with widths 2, 2, 1, 16
        // becomes 3 + 3*4 + 1*16 + 0x8000*32 = 0x10001F, stored as the bytes 1F 00 10.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            word |= std::uint64_t{fields[i]} << shift;
            shift += layout.field_bits[i];
        }
        // `word` has only 8 bytes, so a longer record, such as the 9 bytes of one refused case, is
        // filled up with zeros instead of being copied from beyond it.
        const std::size_t bytes = std::min<std::size_t>(layout.record_bytes, sizeof word);
        out.append(reinterpret_cast<const char*>(&word), bytes);
        out.append(layout.record_bytes - bytes, '\0');
    }
    return out + std::string(8, '\0');
}

// CompactParts's dictionary in the packed form: index records of 1 byte
// (key length 2 bits, offset 1, first slot 2), slots of 3 (word length 2
// bits, offset 2, frequency 1, tones 16).
struct PackedParts {
    std::string text = "中国";
    std::string keys = "ab c";
    // The widths are just enough for these records: 2 + 1 + 2 = 5 bits in one byte. Cases that
    // need a larger value must widen the field first, otherwise the value would run into the next
    // one.
    veltrana::dictionary::PackedLayout index_layout{1, {2, 1, 2, 0}, {}};
    // As in the compact form, the last record only closes the final run: its first slot is 2, the
    // number of slots.
    std::vector<std::vector<std::uint32_t>> index = {{1, 0, 0}, {3, 1, 1}, {0, 0, 2}};
    // Unset, the true number of records is written; a case sets it to make the section claim a
    // different count.
    std::optional<std::uint64_t> index_count;
    veltrana::dictionary::PackedLayout slot_layout{3, {2, 2, 1, 16}, {}};
    std::vector<std::vector<std::uint32_t>> slots = {{3, 0, 0, 1}, {3, 3, 1, 0x8000}};
    std::optional<std::uint64_t> slot_count;
    // Set: the shaped form, the slots under SSLT with `shapes` beside
    // (unless they are left out).
    bool shaped = false;
    // Word length and tones of the slots, listed once per distinct pair. It is only written for
    // the shaped form.
    std::vector<SlotShape> shapes;
    bool shapes_listed = true;

    std::vector<Section> sections() const {
        // The slots stay at position 3 whichever tag they get, which the test that cuts a section
        // short depends on.
        std::vector<Section> out = {
            {veltrana::dictionary::text_tag, text},
            {veltrana::dictionary::keys_tag, keys},
            {veltrana::dictionary::packed_index_tag,
             packed_section(index_layout, index, index_count.value_or(index.size()))},
            {shaped ? veltrana::dictionary::shaped_slot_tag : veltrana::dictionary::packed_slot_tag,
             packed_section(slot_layout, slots, slot_count.value_or(slots.size()))},
            records(veltrana::dictionary::frequency_tag, std::vector<std::uint32_t>{7, 8}),
            records(veltrana::dictionary::tone_spill_tag, std::vector<ToneSpillRecord>{{1, 0, 2, 0}}),
            {veltrana::dictionary::tone_tag, "12"}};
        // Added last, so a test can reach the shape table as the final section.
        if (shaped && shapes_listed) out.push_back(records(veltrana::dictionary::slot_shape_tag, shapes));
        return out;
    }
    // The same dictionary shaped: slots of 2 bytes (shape 1 bit, offset 2,
    // frequency 1).
    static PackedParts shaped_form() {
        PackedParts p;
        p.slot_layout = {2, {1, 2, 1, 0}, {}};
        // A slot holds shape, word offset and frequency index. The second one takes shape 1, which
        // says 3 bytes and spilled tones, so it is 国 with frequency 8 and "12" as before.
        p.slots = {{0, 0, 0}, {1, 3, 1}};
        p.shaped = true;
        p.shapes = {{3, 1}, {3, 0x8000}};
        return p;
    }
};

// One way to break a hand-made packed file, and the error it must give.
struct BrokenParts {
    std::string name;
    void (*mend)(PackedParts&);
    std::string message;
};

// Works on a copy of `good` for each case. The assertion inside leaves only this function, so a
// failure skips the remaining cases but the calling test goes on.
void expect_refused(const fs::path& dir, const PackedParts& good, std::span<const BrokenParts> cases) {
    for (const auto& c : cases) {
        PackedParts p = good;
        c.mend(p);
        write_container(dir / "d.vt", p.sections());
        auto d = Dictionary::open_mapped(dir / "d.vt");
        ASSERT_FALSE(d.ok()) << c.name;
        EXPECT_EQ(d.error().fmt(), c.message) << c.name;
    }
}

TEST(PackedForm, OpensTheHandMadeFileAndRefusesBrokenRecords) {
    ScratchDir dir;
    write_container(dir / "d.vt", PackedParts{}.sections());
    auto good = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_TRUE(good.ok()) << good.error().fmt();
    EXPECT_TRUE(good->is_packed());
    EXPECT_THAT(dump(*good), ::testing::ElementsAre("a|中|7|1", "b c|国|8|12"));

    const std::string layout = "corrupt dictionary file: packed records with an impossible layout or shorter than their count";
    // The widths are refused for themselves and not for lack of room: a 33-bit field makes 36 bits
    // in a record of 8 bytes, and 17 bits of tones make 22 in 4 bytes. A count of 4 needs 12 bytes
    // of records, which the 6 present bytes and the 8 of the tail would cover, so the tail must
    // not be taken for records. The largest 64-bit count checks that the size calculation does not
    // wrap. Later cases widen a field before storing a value such as 2 or 4 in it.
    const BrokenParts cases[] = {
        {"records of no bytes", [](PackedParts& p) { p.index_layout.record_bytes = 0; }, layout},
        {"records of 9 bytes", [](PackedParts& p) { p.slot_layout.record_bytes = 9; }, layout},
        {"a field of 33 bits", [](PackedParts& p) { p.index_layout = {8, {2, 1, 33, 0}, {}}; }, layout},
        {"tones of 17 bits", [](PackedParts& p) { p.slot_layout = {4, {2, 2, 1, 17}, {}}; }, layout},
        {"a fourth index field", [](PackedParts& p) { p.index_layout.field_bits[3] = 1; }, layout},
        {"fields past the record", [](PackedParts& p) { p.slot_layout.record_bytes = 2; }, layout},
        {"reserved bytes set", [](PackedParts& p) { p.index_layout.reserved[0] = 1; }, layout},
        {"more records counted than held", [](PackedParts& p) { p.slot_count = 4; }, layout},
        {"a count past any size", [](PackedParts& p) { p.index_count = ~std::uint64_t{0}; }, layout},
        {"frequency past FREQ", [](PackedParts& p) { p.slot_layout.field_bits[2] = 2, p.slots[1][2] = 2; },
         "corrupt dictionary file: slot points outside the frequency table"},
        {"word past TEXT", [](PackedParts& p) { p.slot_layout.field_bits[1] = 3, p.slots[1][1] = 4; },
         "corrupt dictionary file: slot points outside the text arena"},
        {"key past KEYS", [](PackedParts& p) { p.index_layout.field_bits[1] = 2, p.index[1][1] = 2; },
         "corrupt dictionary file: key points outside the key arena"},
        {"closing record short of the slots", [](PackedParts& p) { p.index.back()[2] = 1; },
         "corrupt dictionary file: key points outside the slot table"},
        {"no records", [](PackedParts& p) { p.index.clear(); },
         "corrupt dictionary file: key points outside the slot table"},
        {"runs in descending order", [](PackedParts& p) { p.index[0][2] = 2; },
         "corrupt dictionary file: key points outside the slot table"},
    };
    expect_refused(dir.path(), PackedParts{}, cases);
    // A section cut short of its head and tail.
    PackedParts p;
    // Resizing the finished section leaves the layout and count untouched, so the length is what
    // must be noticed.
    std::vector<Section> sections = p.sections();
    sections[3].bytes.resize(20);
    write_container(dir / "d.vt", sections);
    auto cut = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().fmt(), layout);
}

TEST(ShapedForm, OpensTheHandMadeFileAndRefusesBrokenRecords) {
    ScratchDir dir;
    write_container(dir / "d.vt", PackedParts::shaped_form().sections());
    auto good = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_TRUE(good.ok()) << good.error().fmt();
    EXPECT_TRUE(good->is_shaped());
    EXPECT_THAT(dump(*good), ::testing::ElementsAre("a|中|7|1", "b c|国|8|12"));

    const std::string layout = "corrupt dictionary file: packed records with an impossible layout or shorter than their count";
    const std::string outside = "corrupt dictionary file: slot points outside the shape table";
    // One more tone bit would still fit into the 2 bytes, but tones come from the shape here, so
    // the field must be empty. Shape 2 needs a field of 2 bits and lies behind the shapes 0 and 1.
    // A word length of 4 in shape 1 makes the word at byte 3 end at 7 of 6 bytes, so the length
    // has to be checked for each slot and not only in the table.
    const BrokenParts cases[] = {
        {"a tone field beside the shape", [](PackedParts& p) { p.slot_layout.field_bits[3] = 1; }, layout},
        {"more records counted than held", [](PackedParts& p) { p.slot_count = 3; }, layout},
        {"shape past SHAP", [](PackedParts& p) { p.slot_layout.field_bits[0] = 2, p.slots[1][0] = 2; }, outside},
        {"no shapes", [](PackedParts& p) { p.shapes.clear(); }, outside},
        {"a shape's word past TEXT", [](PackedParts& p) { p.shapes[1].word_length = 4; },
         "corrupt dictionary file: slot points outside the text arena"},
        {"SHAP missing", [](PackedParts& p) { p.shapes_listed = false; }, "dictionary file: missing section SHAP"},
    };
    expect_refused(dir.path(), PackedParts::shaped_form(), cases);
    // A shape table whose length is no multiple of a shape.
    std::vector<Section> sections = PackedParts::shaped_form().sections();
    sections.back().bytes.resize(6);
    write_container(dir / "d.vt", sections);
    auto odd = Dictionary::open_mapped(dir / "d.vt");
    ASSERT_FALSE(odd.ok());
    EXPECT_THAT(odd.error().fmt(), HasSubstr("SHAP"));
}

// Truncated and bit-flipped copies of a good file either open or fail with
// an error; none may crash or read out of bounds (the sanitizers watch), and
// lookups on those that open stay inside the mapping.
TEST(OpenMapped, SurvivesDamagedFiles) {
  // The four forms have different records and checks, so each one gets the full set of damaged
  // files.
  for (const Dictionary::Form form :
       {Dictionary::Form::Wide, Dictionary::Form::Compact, Dictionary::Form::Packed, Dictionary::Form::Shaped}) {
    SCOPED_TRACE(form == Dictionary::Form::Shaped   ? "shaped"
                 : form == Dictionary::Form::Packed  ? "packed"
                 : form == Dictionary::Form::Compact ? "compact"
                                                     : "wide");
    ScratchDir dir;
    file::Metadata meta;
    meta.name = "fuzz";
    ASSERT_TRUE(parsed(sample_text).write_container(dir / "good.vt", meta, form).ok());
    const std::string good = read_text(dir / "good.vt");
    // A fixed seed gives the same damage in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    // Opening may succeed or fail, but an error needs a text. If the file opens, its records are
    // read through lookups and a full dump; the results are ignored, since only the memory
    // accesses matter.
    auto exercise = [&](const std::string& bytes) {
        write_text(dir / "bad.vt", bytes);
        auto d = Dictionary::open_mapped(dir / "bad.vt");
        if (!d.ok()) {
            EXPECT_FALSE(d.error().fmt().empty());
            return;
        }
        for (const auto& q : sample_queries()) (void)d->lookup(q, false);
        (void)dump(*d);
    };
    // The step grows with the length, 1 up to length 16 and then about a sixteenth, so the cuts
    // are dense near the start and the number of files stays small.
    for (std::size_t len = 0; len < good.size(); len += 1 + len / 16) exercise(good.substr(0, len));
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        int flips = 1 + static_cast<int>(rng() % 4);
        // One to four single bits are flipped. The same bit can be hit twice and turn back, which
        // does no harm, as a file that opens is allowed.
        for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] ^= static_cast<char>(1 << (rng() % 8));
        exercise(bytes);
    }
  }
}

}  // namespace

namespace {

// Overwrites everything after the container's first `keep` bytes in place,
// as a copy of another file over this one would: same file, same size, so
// nothing faults, but every record now says something else.
void scribble_in_place(const std::filesystem::path& path, std::size_t keep, std::uint32_t seed) {
    std::string bytes = veltrana::testing::read_text(path);
    std::minstd_rand random(seed);
    for (std::size_t i = keep; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
    // "r+b" writes into the existing file. Opening it with "wb" would first cut it to length 0,
    // and reading the mapping could then fault, which is not the case tested here.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// A mapped file is checked when it is opened, not when it changes under the
// mapping: lookups must still stay inside the tables, whatever the records
// hold now.
TEST(MappedDictionary, RecordsRewrittenUnderTheMappingStayInsideTheTables) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds take the wide, compact, packed and shaped forms in turn.
        const Dictionary::Form forms[] = {Dictionary::Form::Wide, Dictionary::Form::Compact, Dictionary::Form::Packed,
                                          Dictionary::Form::Shaped};
        // Seed 1 takes the compact form and seed 4 the wide one; forty seeds give ten runs for
        // each.
        const auto form = forms[seed % 4];
        ScratchDir dir;
        file::Metadata meta;
        meta.name = "sample";
        // Canonical spellings only, so that the file is read in place.
        std::string text;
        // Equal rows are kept, so the forty copies make 320 slots and long runs, which leaves more
        // room for wrong offsets and counts to lead astray.
        for (int copy = 0; copy < 40; ++copy) {
            text += "中国\tzhong1 guo2\t500\n中\tzhong1\t40\n中\tzhong4\t10\n种\tzhong3\t30\n西安\txi1 an1\t20\n"
                    "先\txian1\t25\n中华人民共和国\tzhong1 hua2 ren2 min2 gong4 he2 guo2\t60\n"
                    "一二三四五六\tyi er san si wu liu\t1\n";
        }
        ASSERT_TRUE(parsed(text).write_container(dir / "main.vt", meta, form).ok());
        auto mapped = Dictionary::open_mapped(dir / "main.vt");
        ASSERT_TRUE(mapped.ok());
        // If the dictionary had been rebuilt in memory, the scribbling would not touch it and the
        // test would prove nothing.
        ASSERT_TRUE(mapped->is_mapped());
        ASSERT_EQ(mapped->is_compact(), form != Dictionary::Form::Wide);
        ASSERT_EQ(mapped->is_packed(), form == Dictionary::Form::Packed || form == Dictionary::Form::Shaped);
        ASSERT_EQ(mapped->is_shaped(), form == Dictionary::Form::Shaped);
        // Has to come after opening, so that the checks there saw a valid file, and before the
        // lookups. The first 64 bytes are left as they were.
        scribble_in_place(dir / "main.vt", 64, seed);
        for (const auto& q : sample_queries()) {
            for (bool exact_length : {true, false}) {
                // The entries found may be nonsense. What is required is that reading them ends
                // and that word and key are no longer than the arenas they are taken from.
                for (const auto& entry : mapped->lookup(q, exact_length)) {
                    EXPECT_LE(entry.word.size(), mapped->text_arena().size());
                    EXPECT_LE(entry.key.size(), mapped->key_arena().size());
                }
            }
        }
        // Counting guards against a scribbled run that sends the iteration over the same slots
        // again and again: it may not visit more entries than there are slots.
        std::size_t seen = 0;
        for (const auto& entry : mapped->entries()) {
            EXPECT_LT(entry.slot_index, mapped->slot_count());
            ++seen;
        }
        EXPECT_LE(seen, mapped->slot_count());
    }
}

// Which words a model knows is read back slot by slot in every form, and
// lookups carry it only while the marks are in use for a model.
TEST(ModelWordMarks, ReadBackInEveryFormAndMarkHitsOnlyWhileInUse) {
    ScratchDir dir;
    auto built = parsed(sample_text);
    // The model knows every word of one character.
    auto knows = [](std::string_view word) { return word.size() == 3; };
    // The first part identifies the model's file. The second has one bit per slot, rounded up to
    // whole 64-bit words: 9 slots need (9 + 63) / 64 = 1 word.
    veltrana::dictionary::ModelWordMarks marks{{1234, 0xfeedULL}, std::vector<std::uint64_t>((built.slot_count() + 63) / 64)};
    for (std::size_t s = 0; s < built.slot_count(); ++s) {
        // Slot s is bit s % 64 of word s / 64. The bits follow the slot order of the built
        // dictionary, so the written forms have to keep that order.
        if (knows(built.word_text(built.slot_at(s)))) marks.known[s / 64] |= std::uint64_t{1} << (s % 64);
    }
    file::Metadata meta;
    meta.name = "sample";
    for (const auto form :
         {Dictionary::Form::Wide, Dictionary::Form::Compact, Dictionary::Form::Packed, Dictionary::Form::Shaped}) {
        SCOPED_TRACE(static_cast<int>(form));
        ASSERT_TRUE(built.write_container(dir / "marked.vt", meta, form, &marks).ok());
        auto mapped = Dictionary::open_mapped(dir / "marked.vt");
        ASSERT_TRUE(mapped.ok()) << mapped.error().fmt();
        ASSERT_EQ(mapped->marks_model_file(), (veltrana::dictionary::ModelFile{1234, 0xfeed}));
        for (const auto& entry : mapped->entries()) {
            // The expectation is worked out again from the word read back, so a shift of the slots
            // against the marks would be noticed.
            EXPECT_EQ(mapped->marks_know(entry.slot_index), knows(mapped->word_text(entry.slot)));
        }
        expect_same_answers(*mapped, built);
        const auto query = std::vector<std::vector<SyllablePattern>>{{{"zh", false}}};
        // The marks are in the file but not yet in use, so lookups must not report a word as
        // lacking.
        for (const EntryRef& r : mapped->lookup(query, false)) EXPECT_FALSE(r.model_lacks) << r.word;
        // Lookups begin to use the marks once a model number is set; 7 is arbitrary here, and 0
        // below switches them off again.
        mapped->use_marks_for(7);
        EXPECT_EQ(mapped->marked_model(), 7u);
        std::size_t lacking = 0;
        for (const EntryRef& r : mapped->lookup(query, false)) {
            EXPECT_EQ(r.model_lacks, !knows(r.word)) << r.word;
            lacking += r.model_lacks ? 1 : 0;
        }
        // "zh" finds 中 as well as 中国, so both answers must occur. Without this check the loop
        // would also pass if no word were ever reported as lacking.
        EXPECT_GT(lacking, 0u);
        mapped->use_marks_for(0);
        for (const EntryRef& r : mapped->lookup(query, false)) EXPECT_FALSE(r.model_lacks) << r.word;
    }

    // Without the section nothing is marked, whatever the caller asks.
    ASSERT_TRUE(built.write_container(dir / "plain.vt", meta, Dictionary::Form::Shaped).ok());
    auto plain = Dictionary::open_mapped(dir / "plain.vt");
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain->marks_model_file());
    // Asking for marks that the file does not have is no error: the marked model stays 0.
    plain->use_marks_for(7);
    EXPECT_EQ(plain->marked_model(), 0u);
    // Without marks a slot counts as known, so a missing section never makes a word look as if the
    // model lacked it.
    EXPECT_TRUE(plain->marks_know(0));

    // Marks that do not cover the slots are not written.
    auto short_marks = marks;
    // A second word for 9 slots is one too many, and the writer refuses it instead of storing
    // marks that no reader would accept.
    short_marks.known.push_back(0);
    auto refused = built.write_container(dir / "bad.vt", meta, Dictionary::Form::Shaped, &short_marks);
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error().fmt(), HasSubstr("model word marks do not fit the slot table"));
}

// A section that is cut short, names another slot count or sets bits past
// the last slot is refused with a clear error, never read as marks.
TEST(ModelWordMarks, RefusesSectionsThatDoNotFitTheSlots) {
    ScratchDir dir;
    auto built = parsed(sample_text);
    const std::size_t words = (built.slot_count() + 63) / 64;
    veltrana::dictionary::ModelWordMarks marks{{1, 2}, std::vector<std::uint64_t>(words, 0)};
    file::Metadata meta;
    meta.name = "sample";
    ASSERT_TRUE(built.write_container(dir / "marked.vt", meta, Dictionary::Form::Shaped, &marks).ok());
    auto c = file::Container::open(dir / "marked.vt", file::DataKind::Dictionary);
    ASSERT_TRUE(c.ok());
    std::vector<Section> sections;
    // Takes the sections of a real file apart so that one can be changed and the rest written back
    // unchanged; the metadata is left out.
    for (const auto& [tag, range] : c->sections()) {
        if (tag == file::meta_tag) continue;
        auto bytes = c->section_bytes(tag);
        ASSERT_TRUE(bytes.ok());
        // The bytes are copied, because the section is changed below and must not depend on the
        // opened container.
        sections.push_back({tag, std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size())});
    }
    auto marks_at = std::find_if(sections.begin(), sections.end(),
                                 [](const Section& s) { return s.tag == veltrana::dictionary::model_words_tag; });
    ASSERT_NE(marks_at, sections.end());
    const std::string good = marks_at->bytes;
    // Replaces the 8-byte word at position i of the good section and keeps its length.
    auto with_word = [&](std::size_t i, std::uint64_t value) {
        std::string b = good;
        std::memcpy(b.data() + i * 8, &value, 8);
        return b;
    };
    // The last case sets a bit behind the final slot, which is only possible if the last word is
    // not filled completely.
    ASSERT_NE(built.slot_count() % 64, 0u);
    // The section starts with three 8-byte words, 24 bytes, of which the one at position 2 is the
    // slot count; the bits begin at position 3. A count of 10 instead of 9 still needs just one
    // word, so the length alone would not give it away. Bit 63 belongs to no slot, as the last one
    // is bit 8.
    const std::pair<std::string, std::string> cases[] = {
        {"cut short", good.substr(0, good.size() - 8)},
        {"header only", good.substr(0, 24)},
        {"not whole words", good.substr(0, good.size() - 3)},
        {"other slot count", with_word(2, built.slot_count() + 1)},
        {"bit past the last slot", with_word(3 + words - 1, std::uint64_t{1} << 63)},
    };
    for (const auto& [name, bytes] : cases) {
        // Only the content of the element changes and the vector does not grow, so the iterator
        // stays valid through the loop.
        marks_at->bytes = bytes;
        write_container(dir / "bad.vt", sections);
        auto d = Dictionary::open_mapped(dir / "bad.vt");
        ASSERT_FALSE(d.ok()) << name;
        EXPECT_EQ(d.error().fmt(), "corrupt dictionary file: model word marks do not fit the slot table") << name;
    }
    // The control: with the good bytes back, the copied sections open, so the refusals came from
    // the changed marks and not from copying the sections.
    marks_at->bytes = good;
    write_container(dir / "good.vt", sections);
    EXPECT_TRUE(Dictionary::open_mapped(dir / "good.vt").ok());
}

}  // namespace
