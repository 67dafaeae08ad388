// The bigram model as a container of data kind 2: the round trip through
// write_container and map, and the refusals of damaged containers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-lm/bigram_model.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include "veltrana-testing/scratch.hpp"

#include <functional>
#include <string>
#include <vector>

namespace veltrana::lm {
namespace {

namespace file = format::file;
using bigram_model::SuccessorEntry;
using bigram_model::WordEntry;
using ::testing::HasSubstr;

// Writes a small five-word model to a container file, maps it back and compares the two, then
// spoils the container in many ways and checks how map answers. Named damage goes through Parts,
// which copies the model's tables, lets a case change them and writes them out again section by
// section. Blind damage works on the finished file instead, cutting it at each length and
// overwriting each byte. A last test fixes the text of the load errors on which the damage cases
// rely.
constexpr std::string_view unigrams = "<s>\t9\n我们\t6\n是\t4\n学生\t3\n老师\t0\n";
// 是 has three successors with counts 2, 2 and 1, so both the order among equal counts and a cut by
// the limit can be seen.
constexpr std::string_view pairs = "<s>\t我们\t5\n我们\t是\t3\n是\t学生\t2\n是\t老师\t2\n是\t我们\t1\n";

BigramModel source() {
    auto model = BigramModel::from_tsv(unigrams, pairs);
    // EXPECT_TRUE and not ASSERT_TRUE, since the latter returns without a value and so needs a
    // void function.
    EXPECT_TRUE(model.ok());
    return std::move(*model);
}

file::Metadata meta() {
    file::Metadata m;
    m.name = "test-lm";
    return m;
}

// The tables of a model as plain copies, to be damaged and written.
struct Parts {
    // The words joined in index order. The entries are copied with their offsets unchanged, so
    // they fit this text only while the model's own arena holds the words in that order without
    // gaps.
    std::string text;
    std::vector<WordEntry> entries;
    std::vector<std::uint32_t> hash;
    std::vector<std::uint32_t> offsets;
    std::vector<SuccessorEntry> successors;
    file::DataKind kind = file::DataKind::LanguageModel;
    // Sections that write leaves out, so a case can drop one without touching its table.
    std::vector<file::Tag> left_out;
    // Goes behind the entry table as raw bytes. A single byte makes the section length no multiple
    // of sizeof(WordEntry), which no change to the vector could do.
    std::string extra_entry_bytes;

    // Copies each table out of the model, so damage stays in this object and one model can serve
    // all cases.
    explicit Parts(const BigramModel& m)
        : entries(m.entries().begin(), m.entries().end()),
          hash(m.hash_slots().begin(), m.hash_slots().end()),
          offsets(m.offsets().begin(), m.offsets().end()),
          successors(m.successor_entries().begin(), m.successor_entries().end()) {
        for (std::uint32_t i = 0; i < m.word_table(); ++i) text += m.word(i);
    }

    // The assertions need a void function, and when one fails it leaves only write: the calling
    // test goes on and then fails at its own checks.
    void write(const std::filesystem::path& path) const {
        auto writer = file::ContainerWriter::create(kind, meta());
        ASSERT_TRUE(writer.ok());
        auto add = [&](file::Tag tag, std::span<const std::byte> bytes) {
            if (std::find(left_out.begin(), left_out.end(), tag) == left_out.end()) writer->add_section(tag, bytes);
        };
        // The entries pass through a string so that loose bytes can follow them; the other tables
        // are written straight from their own storage.
        std::string entry_bytes(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(WordEntry));
        entry_bytes += extra_entry_bytes;
        add(bigram_model::word_tag, std::as_bytes(std::span(text)));
        add(bigram_model::entry_tag, std::as_bytes(std::span(entry_bytes)));
        add(bigram_model::hash_tag, std::as_bytes(std::span(hash)));
        add(bigram_model::offsets_tag, std::as_bytes(std::span(offsets)));
        add(bigram_model::successor_tag, std::as_bytes(std::span(successors)));
        // Writing takes the writer as an rvalue and uses it up, so all sections have to be added
        // before.
        ASSERT_TRUE(std::move(*writer).write_atomically(path).ok());
    }
};

TEST(BigramContainer, RoundTripKeepsScoresAndSuccessors) {
    veltrana::testing::ScratchDir dir;
    const BigramModel built = source();
    ASSERT_TRUE(built.write_container(dir / "lm.vt", meta()).ok());

    // The line about the mapping has debug level, so the filter must let it through before map
    // runs.
    base::log::set_filter("info,veltrana_lm=debug");
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto mapped = BigramModel::map(dir / "lm.vt");
    // Set back before the assertion below, because a failed ASSERT returns at once and would leave
    // the debug filter on for later tests.
    base::log::set_filter("info");
    ASSERT_TRUE(mapped.ok()) << mapped.error().to_string();
    EXPECT_THAT(capture.text(),
                HasSubstr("DEBUG veltrana_lm::bigram_model: 语言模型已映射 words=5 bigrams=5 name=test-lm"));

    ASSERT_TRUE(mapped->metadata().has_value());
    EXPECT_EQ(mapped->metadata()->name, "test-lm");
    // meta() sets no entry count, so the 5 must come from writing the model. Words and pairs both
    // number 5 here, so this value does not tell them apart.
    EXPECT_EQ(mapped->metadata()->entries, 5u);
    EXPECT_EQ(mapped->word_table(), built.word_table());
    EXPECT_EQ(mapped->successor_table(), built.successor_table());
    EXPECT_EQ(mapped->total(), built.total());
    EXPECT_EQ(mapped->start_word(), built.start_word());
    // Covers the sentence start, each word of the table, among them 老师 with count 0, and 无, which
    // the table lacks.
    const std::vector<std::optional<std::string_view>> contexts = {std::nullopt, "<s>", "我们", "是", "学生", "老师", "无"};
    for (std::uint32_t w = 0; w < built.word_table(); ++w) {
        for (const auto& previous : contexts) {
            EXPECT_EQ(mapped->pair_score(previous, built.word(w)), built.pair_score(previous, built.word(w)));
        }
        // A limit of 2 cuts the three successors of 是, while 10 is more than any word has.
        EXPECT_EQ(mapped->successors(built.word(w), 2), built.successors(built.word(w), 2));
        EXPECT_EQ(mapped->successors(built.word(w), 10), built.successors(built.word(w), 10));
    }
    EXPECT_EQ(mapped->successors("是", 10), (std::vector<std::string>{"学生", "老师", "我们"}));

    // A mapped model can be written again unchanged.
    ASSERT_TRUE(mapped->write_container(dir / "again.vt", meta()).ok());
    // Equal bytes mean that nothing which changes from one write to the next, such as the time or
    // the path, may enter the file.
    EXPECT_EQ(veltrana::testing::read_text(dir / "again.vt"), veltrana::testing::read_text(dir / "lm.vt"));
}

TEST(BigramContainer, DamagedContainersAreRefused) {
    struct Case {
        std::string name;
        std::function<void(Parts&)> damage;
        std::string message;
    };
    const std::string bad_table =
        "language model file: malformed section ENTR: length is not a multiple of the element size or misaligned";
    // Each case breaks one rule of a five-word model. Word indexes run from 0 to 4, so successor 5
    // is the first one outside. There are six offsets, one more than words, and the last must
    // equal the pair count, so 4 in place of 5 is refused. Setting offsets[1] to offsets[2] + 1
    // makes a row begin after its end. The entry moved by one byte and shortened by one keeps its
    // old end, so only its start, now inside a UTF-8 character, can be the reason for the refusal.
    const Case cases[] = {
        {"wrong kind", [](Parts& p) { p.kind = file::DataKind::Dictionary; },
         "language model file: " + file::FormatError::wrong_kind(file::DataKind::LanguageModel, 1).to_string()},
        {"no SUCC", [](Parts& p) { p.left_out.push_back(bigram_model::successor_tag); },
         "language model file: missing section SUCC"},
        {"no WORD", [](Parts& p) { p.left_out.push_back(bigram_model::word_tag); },
         "language model file: missing section WORD"},
        {"WORD not UTF-8", [](Parts& p) { p.text[0] = '\xFF'; },
         "language model file: malformed section WORD: text is not valid UTF-8"},
        {"ENTR of 13-byte records", [](Parts& p) { p.extra_entry_bytes = "x"; }, bad_table},
        {"entry past the arena", [](Parts& p) { p.entries.back().length += 1; },
         "corrupt language model file: word entry points outside the arena"},
        {"entry inside a character", [](Parts& p) { p.entries[1].offset += 1; p.entries[1].length -= 1; },
         "corrupt language model file: word entry points outside the arena"},
        {"hash slot emptied", [](Parts& p) { *std::find_if(p.hash.begin(), p.hash.end(), [](auto s) { return s != 0xFFFFFFFF; }) = 0xFFFFFFFF; },
         "corrupt language model file: hash index does not match the word table"},
        {"hash of 15 slots", [](Parts& p) { p.hash.pop_back(); },
         "corrupt language model file: hash index does not match the word table"},
        {"OFFS of V values", [](Parts& p) { p.offsets.pop_back(); },
         "corrupt language model file: CSR offsets are inconsistent"},
        {"OFFS last differs", [](Parts& p) { p.offsets.back() -= 1; },
         "corrupt language model file: CSR offsets are inconsistent"},
        {"OFFS decreasing", [](Parts& p) { p.offsets[1] = p.offsets[2] + 1; },
         "corrupt language model file: CSR offsets are inconsistent"},
        {"successor past V", [](Parts& p) { p.successors[0].word = 5; },
         "corrupt language model file: successor points outside the word table"},
    };
    veltrana::testing::ScratchDir dir;
    const BigramModel model = source();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied afresh for each case, so damage does not add up.
        Parts parts(model);
        c.damage(parts);
        parts.write(dir / "lm.vt");
        auto mapped = BigramModel::map(dir / "lm.vt");
        ASSERT_FALSE(mapped.ok());
        EXPECT_EQ(mapped.error().to_string(), c.message);
    }
    // The undamaged parts open, so each refusal above is the damage's.
    Parts(model).write(dir / "lm.vt");
    EXPECT_TRUE(BigramModel::map(dir / "lm.vt").ok());

    auto missing = BigramModel::map(dir / "none.vt");
    ASSERT_FALSE(missing.ok());
    // A container that does not exist counts as a Format error, unlike a missing text file, which
    // load reports as an io error.
    EXPECT_EQ(missing.error().kind(), LmLoadError::Kind::Format);
}

// A new file each time: ext4 flushes a file truncated and written again
// when it is closed, which would make thousands of rewrites slow.
void rewrite(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::remove(path);
    veltrana::testing::write_text(path, bytes);
}

TEST(BigramContainer, TruncatedOrDamagedContainersNeverFault) {
    veltrana::testing::ScratchDir dir;
    ASSERT_TRUE(source().write_container(dir / "good.vt", meta()).ok());
    const std::string good = veltrana::testing::read_text(dir / "good.vt");
    const auto path = dir / "lm.vt";
    // Runs from the empty file to one byte short of the whole; the full size is left out because
    // that file opens.
    for (std::size_t size = 0; size < good.size(); ++size) {
        rewrite(path, good.substr(0, size));
        auto mapped = BigramModel::map(path);
        ASSERT_FALSE(mapped.ok()) << size;
        EXPECT_FALSE(mapped.error().to_string().empty());
    }
    const std::vector<std::string> words = {"<s>", "我们", "是", "学生", "老师", "无", ""};
    for (std::size_t at = 0; at < good.size(); ++at) {
        // Where the byte already has this value the image is unchanged and opens rightly, so the
        // test cannot demand a refusal for each one.
        for (const unsigned char value : {0x00, 0x01, 0x80, 0xFF}) {
            std::string image = good;
            image[at] = static_cast<char>(value);
            rewrite(path, image);
            auto mapped = BigramModel::map(path);
            if (!mapped.ok()) {
                // BadLine belongs to the text files, so damage to a container must be reported as
                // another kind.
                EXPECT_NE(mapped.error().kind(), LmLoadError::Kind::BadLine) << at;
                continue;
            }
            // An image that still opens may hold changed counts or words, so the results are
            // dropped: what counts is that each call returns.
            for (const std::string& w : words) {
                (void)mapped->pair_score(std::nullopt, w);
                for (const std::string& p : words) (void)mapped->pair_score(p, w);
                (void)mapped->successors(w, 2);
                (void)mapped->successors(w, 100);
            }
            // Goes two past the table, so word must also cope with an index that has no entry.
            for (std::uint32_t i = 0; i < mapped->word_table() + 2; ++i) (void)mapped->word(i);
        }
    }
}

TEST(LmLoadErrorText, EachVariantDisplaysItsOwnWay) {
    EXPECT_EQ(LmLoadError::format(file::FormatError::missing_section(bigram_model::hash_tag)).to_string(),
              "language model file: missing section HASH");
    // Error number 2 is ENOENT, and the words in the middle are the system's own text for it.
    EXPECT_EQ(LmLoadError::io_errno(2).to_string(), "io error: No such file or directory (os error 2)");
    EXPECT_EQ(LmLoadError::bad_line("lm-bigram.tsv", 3, "expected word<TAB>word<TAB>count").to_string(),
              "bad line 3 in lm-bigram.tsv: expected word<TAB>word<TAB>count");
    EXPECT_EQ(LmLoadError::corrupt("CSR offsets are inconsistent").to_string(),
              "corrupt language model file: CSR offsets are inconsistent");
}

}  // namespace
}  // namespace veltrana::lm
