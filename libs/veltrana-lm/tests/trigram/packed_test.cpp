// The packed form of the trigram file (and its narrow variant) against the dense one it packs
// further: the same tables give the same words under the same numbers and
// the same scores, bit for bit; both read back to the same tables; damaged
// packed files are refused or, where opening cannot tell, read safely.

#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-lm/trigram/dense_layout.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

namespace veltrana::lm {
namespace {

using namespace testing;
using trigram::DenseLayout;
using trigram::NgramForm;
using trigram::PackedLayout;
using trigram::TrigramModel;

constexpr std::uint64_t max_model_bytes = std::uint64_t{1} << 30;

// A model whose runs cross blocks of boundaries: a word followed by every
// word, words followed by nothing, and long words beside short ones.
NgramTables crossing_tables() {
    NgramBuilder b;
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 90; ++i) vocabulary.push_back(std::string(1 + i % 13, 'a' + i % 26) + std::to_string(i));
    for (std::size_t i = 0; i < vocabulary.size(); ++i) b.add_unigram(vocabulary[i], -1.0 - i / 64.0, -0.25);
    for (std::size_t i = 0; i < vocabulary.size(); ++i) {
        b.add_bigram(vocabulary[0], vocabulary[i], -0.5 - (i % 7) / 64.0, i % 3 == 0 ? -0.125 : 0.0);
        b.add_trigram(vocabulary[0], vocabulary[1], vocabulary[i], -0.25 - (i % 5) / 64.0);
        if (i % 4 == 0) b.add_bigram(vocabulary[i], vocabulary[(i * 7) % vocabulary.size()], -0.75, -0.5);
    }
    return b.build();
}

// Every index, text and score of `packed` as `dense` gives it.
void expect_same_model(const TrigramModel& dense, const TrigramModel& packed, const std::vector<std::string>& texts) {
    ASSERT_TRUE(dense.is_dense());
    ASSERT_TRUE(packed.is_packed());
    ASSERT_FALSE(packed.is_dense());
    ASSERT_EQ(dense.vocab_size(), packed.vocab_size());
    ASSERT_EQ(dense.context_count(), packed.context_count());
    const std::uint32_t v = dense.vocab_size();
    for (std::uint32_t i = 0; i < v; ++i) {
        ASSERT_EQ(dense.word(i), packed.word(i));
        ASSERT_EQ(packed.find_word(packed.word(i)), i);
    }
    // Fetching ahead reads the index and the offsets of known, unknown and
    // empty texts alike, in the dense form nothing, and changes no answer.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    packed.prefetch_words(views);
    dense.prefetch_words(views);
    for (const std::string& w : texts) EXPECT_EQ(dense.find_word(w), packed.find_word(w)) << w;
    expect_same_text_scores(dense, packed, texts);
    std::mt19937 random(5);
    const bool all = std::uint64_t{v} * v * v <= 1'000'000;
    for (std::uint32_t n = 0; n < (all ? v * v * v : 200'000u); ++n) {
        const std::uint32_t o = all ? n / (v * v) : random() % v;
        const std::uint32_t p = all ? n / v % v : random() % v;
        const std::uint32_t w = all ? n % v : random() % v;
        ASSERT_EQ(dense.score(o, p, w), packed.score(o, p, w)) << o << " " << p << " " << w;
        ASSERT_EQ(dense.score(std::nullopt, p, w), packed.score(std::nullopt, p, w));
    }
}

TEST(PackedNgram, ScoresAsTheDenseFormAndReadsBack) {
    veltrana::testing::ScratchDir dir;
    struct Case {
        std::string name;
        NgramTables tables;
    };
    const Case cases[] = {
        {"small", small_builder().build()},
        {"crossing blocks", crossing_tables()},
        {"generated", generated_tables(60, 200, 7, true)},
        {"larger", generated_tables(3000, 250, 11, true)},
        {"one word", [] {
             NgramBuilder b;
             b.add_unigram("a", -1.0);
             return b.build();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(trigram::write_ngram(dir / "dense.ngram", c.tables, NgramForm::Dense).ok());
        // Every text scored against every pair of texts: a sample of a large vocabulary.
        std::vector<std::string> texts(c.tables.words.begin(),
                                       c.tables.words.begin() + std::min<std::size_t>(c.tables.words.size(), 40));
        texts.push_back("none");
        texts.push_back("");
        for (const auto& [form, magic] : {std::pair{NgramForm::Packed, trigram::packed_magic},
                                          std::pair{NgramForm::Narrow, trigram::narrow_magic}}) {
            SCOPED_TRACE(magic);
            ASSERT_TRUE(trigram::write_ngram(dir / "packed.ngram", c.tables, form).ok());
            EXPECT_EQ(veltrana::testing::read_text(dir / "packed.ngram").substr(0, magic.size()), magic);
            expect_same_model(map_file(dir / "dense.ngram"), map_file(dir / "packed.ngram"), texts);
            auto back = trigram::read_tables(dir / "packed.ngram", max_model_bytes);
            ASSERT_TRUE(back.ok()) << back.error().to_string();
            EXPECT_EQ(*back, c.tables);
        }
    }
    // The boundaries are what the packing shrinks, the descriptors what the
    // narrow form shrinks.
    const NgramTables larger = generated_tables(3000, 250, 11, true);
    EXPECT_LT(image_of(larger, NgramForm::Packed).size(), image_of(larger, NgramForm::Dense).size());
    EXPECT_LT(image_of(larger, NgramForm::Narrow).size(), image_of(larger, NgramForm::Packed).size());
}

// The installed model in whichever form the data build left it: written in
// the dense and packed forms, every word and a sample of scores agree.
TEST(PackedNgram, TheInstalledModelScoresTheSameAsTheDenseForm) {
    const auto installed = std::filesystem::path(VELTRANA_SOURCE_DIR) / "data/generated/tavun-ngram/zh.ngram";
    if (!std::filesystem::exists(installed)) GTEST_SKIP() << "no model at " << installed;
    auto tables = trigram::read_tables(installed, max_model_bytes);
    ASSERT_TRUE(tables.ok()) << tables.error().to_string();
    veltrana::testing::ScratchDir dir;
    ASSERT_TRUE(trigram::write_ngram(dir / "dense.ngram", *tables, NgramForm::Dense).ok());
    ASSERT_TRUE(trigram::write_ngram(dir / "packed.ngram", *tables, NgramForm::Packed).ok());
    ASSERT_TRUE(trigram::write_ngram(dir / "narrow.ngram", *tables, NgramForm::Narrow).ok());
    EXPECT_LT(std::filesystem::file_size(dir / "packed.ngram") + 1'000'000, std::filesystem::file_size(dir / "dense.ngram"));
    EXPECT_LT(std::filesystem::file_size(dir / "narrow.ngram") + 300'000, std::filesystem::file_size(dir / "packed.ngram"));
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < tables->words.size(); i += tables->words.size() / 40) texts.push_back(tables->words[i]);
    texts.push_back("不是一个词的文字");
    for (const char* name : {"packed.ngram", "narrow.ngram"}) {
        SCOPED_TRACE(name);
        expect_same_model(map_file(dir / "dense.ngram"), map_file(dir / name), texts);
        auto back = trigram::read_tables(dir / name, max_model_bytes);
        ASSERT_TRUE(back.ok());
        EXPECT_TRUE(*back == *tables);
    }
}

// Tables whose boundaries do not pack are written in the dense form, byte
// for byte as asked for directly, and open as such; the packing limit is
// lowered here, as only millions of words reach the file's own.
TEST(PackedNgram, BoundariesThatDoNotPackFallBackToTheDenseForm) {
    const NgramTables tables = crossing_tables();
    const std::string dense = image_of(tables, NgramForm::Dense);
    const std::string packed = image_of(tables, NgramForm::Packed);
    ASSERT_NE(dense, packed);
    struct Case {
        std::uint64_t stream_bits;
        bool packs;
    };
    const Case cases[] = {
        {0, false},
        {1, false},
        {std::uint64_t{1} << 20, true},
        {trigram::packed_offset_stream_bits, true},
        {~std::uint64_t{0}, true},
    };
    veltrana::testing::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream_bits);
        auto bytes = trigram::encode_ngram_within(tables, NgramForm::Packed, c.stream_bits);
        ASSERT_TRUE(bytes.ok()) << bytes.error().to_string();
        const std::string image(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        EXPECT_EQ(image, c.packs ? packed : dense);
        veltrana::testing::write_text(dir / "x.ngram", image);
        const TrigramModel model = map_file(dir / "x.ngram");
        EXPECT_EQ(model.is_packed(), c.packs);
        EXPECT_EQ(model.is_dense(), !c.packs);
        auto back = trigram::read_tables(dir / "x.ngram", max_model_bytes);
        ASSERT_TRUE(back.ok()) << back.error().to_string();
        EXPECT_EQ(*back, tables);
    }
    // The other forms take no part in the packing.
    auto compact = trigram::encode_ngram_within(tables, NgramForm::Compact, 0);
    ASSERT_TRUE(compact.ok());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(compact->data()), compact->size()),
              image_of(tables, NgramForm::Compact));
}

TEST(PackedNgram, DamagedFilesAreRefused) {
    const NgramTables tables = crossing_tables();
    const std::string good = image_of(tables, NgramForm::Packed);
    PackedLayout::Counts n;
    std::uint32_t header[10];
    std::memcpy(header, good.data() + 8, sizeof header);
    std::uint64_t* fields[] = {&n.v, &n.b, &n.t, &n.c, &n.sb, &n.st, &n.l, &n.sw, &n.so, &n.sc};
    for (std::size_t k = 0; k < 10; ++k) *fields[k] = header[k];
    const PackedLayout layout = PackedLayout::of(n);
    ASSERT_EQ(layout.end, good.size());
    const std::string too_short = "corrupt language model file: n-gram file is shorter than its counts";
    const std::string inconsistent = "corrupt language model file: n-gram sections are inconsistent";
    const std::string not_ngram = "corrupt language model file: not a .ngram file";
    auto patched = [&](std::uint64_t at, std::uint32_t value) {
        std::string s = good;
        patch_u32(s, at, value);
        return s;
    };
    // The first value of the block holding the last boundary of a table.
    auto last_head = [&](std::uint64_t blocks, std::uint64_t count) {
        return blocks + 8 * ((count - 1) / trigram::dense_block_entries);
    };
    const auto sw = static_cast<std::uint32_t>(n.sw), l = static_cast<std::uint32_t>(n.l);
    struct Case {
        std::string name;
        std::function<std::string()> image;
        std::string message;
    };
    const Case cases[] = {
        {"one byte short", [&] { return good.substr(0, good.size() - 1); }, too_short},
        {"header only", [&] { return good.substr(0, trigram::packed_header_size); }, too_short},
        {"shorter than its header", [&] { return good.substr(0, 40); }, too_short},
        {"shorter than any header", [&] { return good.substr(0, 20); }, not_ngram},
        {"another magic", [&] { std::string s = good; s[7] = 'X'; return s; }, not_ngram},
        {"longer word stream", [&] { return patched(36, sw + 8); }, too_short},
        {"longer text", [&] { return patched(32, l + 8); }, too_short},
        {"shorter text", [&] { return patched(32, l - 1); }, inconsistent},
        {"fewer contexts", [&] { return patched(20, static_cast<std::uint32_t>(n.c - 1)); }, inconsistent},
        {"word end", [&] { return patched(last_head(layout.word_offset_blocks(), n.v + 1), 0); }, inconsistent},
        {"bigram end", [&] { return patched(last_head(layout.bigram_offset_blocks(), n.v + 1), 0); }, inconsistent},
        {"trigram end", [&] { return patched(last_head(layout.trigram_offset_blocks(), n.c + 1), 0); }, inconsistent},
    };
    veltrana::testing::ScratchDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        veltrana::testing::write_text(dir / "x.ngram", k.image());
        auto mapped = TrigramModel::map(dir / "x.ngram");
        ASSERT_FALSE(mapped.ok());
        EXPECT_EQ(mapped.error().to_string(), k.message);
        EXPECT_FALSE(trigram::read_tables(dir / "x.ngram", max_model_bytes).ok());
    }

    // Damaged boundary blocks and index slots pass the checks at opening; reading them stays
    // inside the file (the sanitisers watch), and the tools refuse the file.
    std::string damaged = good;
    const std::uint64_t blocks[] = {layout.word_offset_blocks(), layout.bigram_offset_blocks(),
                                    layout.trigram_offset_blocks()};
    const std::uint64_t counts[] = {n.v + 1, n.v + 1, n.c + 1};
    for (std::size_t table = 0; table < 3; ++table) {
        // All but the block of the last boundary, which opening checks.
        for (std::uint64_t k = 0; k + 1 < DenseLayout::block_count(counts[table]); ++k) {
            const std::uint64_t wild = k % 2 == 0 ? ~std::uint64_t{0} << 32 : std::uint64_t{0x1F} << 32 | 7;
            std::memcpy(damaged.data() + blocks[table] + 8 * k, &wild, 8);
        }
    }
    for (std::uint64_t k = 0; k < DenseLayout::index_slots(n.v); k += 3) {
        patch_u32(damaged, layout.word_index() + 3 * k, k % 2 == 0 ? 0x00FFFFFE : 0x00000000);
    }
    veltrana::testing::write_text(dir / "x.ngram", damaged);
    const TrigramModel odd = map_file(dir / "x.ngram");
    const std::uint32_t v = odd.vocab_size();
    for (std::uint32_t p = 0; p < v; ++p) {
        (void)odd.word(p);
        for (std::uint32_t w = 0; w < v; ++w) (void)odd.score(0, p, w);
    }
    for (const std::string& w : tables.words) (void)odd.find_word(w);
    EXPECT_FALSE(trigram::read_tables(dir / "x.ngram", max_model_bytes).ok());
}

// Damaged group starts and descriptors of the narrow form pass the checks
// at opening; every read stays inside the file (the sanitisers watch).
TEST(NarrowNgram, DamagedDescriptorsAreReadSafely) {
    const NgramTables tables = crossing_tables();
    const std::string good = image_of(tables, NgramForm::Narrow);
    ASSERT_EQ(good.substr(0, trigram::narrow_magic.size()), trigram::narrow_magic);
    PackedLayout::Counts n;
    std::uint32_t header[10];
    std::memcpy(header, good.data() + 8, sizeof header);
    std::uint64_t* fields[] = {&n.v, &n.b, &n.t, &n.c, &n.sb, &n.st, &n.l, &n.sw, &n.so, &n.sc};
    for (std::size_t k = 0; k < 10; ++k) *fields[k] = header[k];
    n.narrow = true;
    const PackedLayout layout = PackedLayout::of(n);
    ASSERT_EQ(layout.end, good.size());
    veltrana::testing::ScratchDir dir;
    for (const unsigned char wild : {0x00, 0x5A, 0xFF}) {
        SCOPED_TRACE(int(wild));
        std::string damaged = good;
        for (const auto& [at, entries] : {std::pair{layout.bigram_blocks(), n.b}, std::pair{layout.trigram_blocks(), n.t}}) {
            const std::uint64_t size = PackedLayout::blocks_size(entries, true) - trigram::narrow_tail_bytes;
            for (std::uint64_t i = 0; i < size; ++i) damaged[at + i] = static_cast<char>(wild ^ (i % 3 == 0 ? 0x81 : 0));
        }
        veltrana::testing::write_text(dir / "x.ngram", damaged);
        const TrigramModel odd = map_file(dir / "x.ngram");
        const std::uint32_t v = odd.vocab_size();
        for (std::uint32_t o = 0; o < v; o += 7) {
            for (std::uint32_t p = 0; p < v; ++p) {
                for (std::uint32_t w = 0; w < v; ++w) (void)odd.score(o, p, w);
            }
        }
        (void)trigram::read_tables(dir / "x.ngram", max_model_bytes);
    }
    // The packed form's reader sees no model it knows.
    std::string as_packed = good;
    std::memcpy(as_packed.data(), trigram::packed_magic.data(), trigram::packed_magic.size());
    veltrana::testing::write_text(dir / "x.ngram", as_packed);
    auto misread = TrigramModel::map(dir / "x.ngram");
    ASSERT_FALSE(misread.ok());
    EXPECT_EQ(misread.error().to_string(), "corrupt language model file: n-gram file is shorter than its counts");
}

}  // namespace
}  // namespace veltrana::lm
