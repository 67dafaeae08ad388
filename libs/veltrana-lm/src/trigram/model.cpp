// The trigram model read in place, in the plain or the compact form.
// Opening costs a few header reads and bounds checks whatever the file's
// size; afterwards every read is bounded by the file, so a damaged file
// scores oddly but never faults.

#include "veltrana-lm/trigram/model.hpp"

#include "map_error.hpp"
#include "trigram/dense_parts.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/same_bytes.hpp"
#include "veltrana-format/hash/index.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <utility>

namespace veltrana::lm::trigram {
namespace {

namespace log = base::log;
using base::err;
using base::Result;

// The messages tell how far opening got: the magic, the counts, the section bounds, then the
// agreement between sections.
constexpr std::string_view not_ngram = "not a .ngram file";
constexpr std::string_view empty_vocabulary = "empty n-gram vocabulary";
constexpr std::string_view too_short = "n-gram file is shorter than its counts";
constexpr std::string_view inconsistent = "n-gram sections are inconsistent";

// Rounds up to a multiple of 8 and leaves multiples alone: 13 becomes 16, and 16 stays 16.
constexpr std::uint64_t align8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

// Copying the bytes allows any alignment, which the 3-byte index slots need. There is no bounds
// check here: callers have tested the range, or go through read_u32.
std::uint32_t load_u32(const std::byte* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The index in [first, last) whose key equals `key`, over keys ascending.
// Damaged files may hold any order; the search still ends.
template <class Key, class KeyAt>
std::optional<std::uint32_t> binary_find(std::uint32_t first, std::uint32_t last, const Key& key, KeyAt&& key_at) {
    // Each step drops at least `mid` from the range, so the loop ends whatever order the keys are
    // in. An empty or reversed range gives none without a single read. The midpoint is taken from
    // the difference, as first + last could pass 32 bits.
    while (first < last) {
        const std::uint32_t mid = first + (last - first) / 2;
        const auto here = key_at(mid);
        if (here == key) return mid;
        if (here < key) {
            first = mid + 1;
        } else {
            last = mid;
        }
    }
    return std::nullopt;
}

// Every section after the first at the next multiple of 8; where the last ends.
template <std::size_t N>
std::uint64_t lay_out(const std::array<std::uint64_t, N>& sizes, std::uint64_t header,
                      std::array<std::uint64_t, N>& starts) {
    // The header's size is used as it stands for the first section, and the returned end is not
    // rounded. With a header of 48 and sizes 12 and 5 the sections start at 48 and 64, and the end
    // is 69.
    std::uint64_t pos = header;
    for (std::size_t i = 0; i < N; ++i) {
        starts[i] = i == 0 ? pos : align8(pos);
        pos = starts[i] + sizes[i];
    }
    return pos;
}

// Whether every section lies inside a file of `size` bytes.
template <std::size_t N>
bool sections_fit(const std::array<std::uint64_t, N>& starts, const std::array<std::uint64_t, N>& sizes,
                  std::uint64_t size) {
    // Sizes are 64-bit sums of small multiples of 32-bit counts, so start plus size does not wrap.
    // Once this has passed, later code may read inside a section without asking for the file's
    // size again.
    for (std::size_t i = 0; i < N; ++i) {
        if (starts[i] + sizes[i] > size) return false;
    }
    return true;
}

// The places of the sections the compact and dense forms share.
template <class Places, class Layout>
void place_shared(Places& at, const Layout& layout) {
    // Bigrams, trigrams and the number of index slots are left to the caller, because the two
    // forms store them differently. The packed form does not come through here: its three offset
    // lists are not plain arrays.
    at.word_offsets = layout.word_offsets();
    at.text = layout.text();
    at.word_index = layout.word_index();
    at.unigram_scores = layout.unigram_scores();
    at.unigram_backoffs = layout.unigram_backoffs();
    at.bigram_offsets = layout.bigram_offsets();
    at.trigram_offsets = layout.trigram_offsets();
    at.score_tables = layout.score_tables();
    at.context_marks = layout.context_marks();
    at.context_ranks = layout.context_ranks();
    at.context_backoffs = layout.context_backoffs();
}

}  // namespace

std::array<std::uint64_t, 11> NgramLayout::sizes(std::uint64_t v, std::uint64_t b, std::uint64_t t, std::uint64_t l) {
    // The order is the file's order and must match the accessors that pick from `starts`. For v =
    // 2, b = 3, t = 1, l = 5 the sizes are 12, 5, 4, 4, 12, 12, 6, 6, 16, 4 and 2 bytes. Offset
    // lists have one entry more than what they index, for the end of the last run.
    return {4 * (v + 1), l, 2 * v, 2 * v, 4 * (v + 1), 4 * b, 2 * b, 2 * b, 4 * (b + 1), 4 * t, 2 * t};
}

NgramLayout NgramLayout::of(std::uint64_t v, std::uint64_t b, std::uint64_t t, std::uint64_t l) {
    NgramLayout out;
    const auto sizes = NgramLayout::sizes(v, b, t, l);
    out.end = lay_out(sizes, ngram_header_size, out.starts);
    return out;
}

// The slot count is not stored in the file but worked out from the vocabulary, so whatever writes
// the index has to use this same function.
std::uint64_t CompactLayout::index_slots(std::uint64_t v) { return format::hash::slot_count(v); }

std::array<std::uint64_t, CompactLayout::section_count> CompactLayout::sizes(std::uint64_t v, std::uint64_t b,
                                                                              std::uint64_t t, std::uint64_t c,
                                                                              std::uint64_t l) {
    const std::uint64_t marks = mark_words(b);
    // Trigram offsets are kept for the c contexts alone, not for every bigram; the marks and ranks
    // lead from a bigram to its context. Scores have no sections of their own: the 4-byte bigram
    // and trigram entries carry a code into the three tables of 2-byte values.
    return {4 * (v + 1), l, 4 * index_slots(v), 2 * v, 2 * v, 4 * (v + 1), 4 * b, 3 * 2 * compact_codes,
            8 * marks,   4 * marks, c, 4 * (c + 1), 4 * t};
}

CompactLayout CompactLayout::of(std::uint64_t v, std::uint64_t b, std::uint64_t t, std::uint64_t c, std::uint64_t l) {
    CompactLayout out;
    const auto sizes = CompactLayout::sizes(v, b, t, c, l);
    out.end = lay_out(sizes, ngram_header_size, out.starts);
    return out;
}

std::uint64_t DenseLayout::index_slots(std::uint64_t v) {
    // Doubling from 16 keeps the count a power of two, as the probe masks need. At least a fifth
    // of the slots stay empty: 12 words need 16 and get 16, while 13 need 17 and get 32.
    std::uint64_t slots = 16;
    while (slots < v + v / 4 + 1) slots *= 2;
    return slots;
}

std::array<std::uint64_t, DenseLayout::section_count> DenseLayout::sizes(std::uint64_t v, std::uint64_t b,
                                                                          std::uint64_t t, std::uint64_t c,
                                                                          std::uint64_t l, std::uint64_t sb,
                                                                          std::uint64_t st) {
    const std::uint64_t marks = CompactLayout::mark_words(b);
    // Against the compact form, each list of targets becomes three sections: 8-byte block
    // descriptors, a bit stream whose length only the header knows, and one score code byte for
    // each entry.
    return {4 * (v + 1),       l,  4 * index_slots(v),      2 * v,     2 * v, 4 * (v + 1),
            8 * block_count(b), sb, b,                       3 * 2 * compact_codes,
            8 * marks,         4 * marks, c, 4 * (c + 1), 8 * block_count(t), st, t};
}

DenseLayout DenseLayout::of(std::uint64_t v, std::uint64_t b, std::uint64_t t, std::uint64_t c, std::uint64_t l,
                            std::uint64_t sb, std::uint64_t st) {
    DenseLayout out;
    const auto sizes = DenseLayout::sizes(v, b, t, c, l, sb, st);
    out.end = lay_out(sizes, dense_header_size, out.starts);
    return out;
}

std::uint64_t PackedLayout::blocks_size(std::uint64_t n, bool narrow) {
    const std::uint64_t blocks = DenseLayout::block_count(n);
    if (!narrow) return 8 * blocks;
    // The result has to equal the size narrow_blocks writes for the same number of blocks, group
    // starts and tail included; a change to one must be made in the other.
    const std::uint64_t groups = (blocks + narrow_group_blocks - 1) / narrow_group_blocks;
    return 4 * groups + narrow_descriptor_bytes * blocks + narrow_tail_bytes;
}

std::array<std::uint64_t, PackedLayout::section_count> PackedLayout::sizes(const Counts& n) {
    const std::uint64_t marks = CompactLayout::mark_words(n.b);
    // The word offsets and the bigram offsets both hold v + 1 values, so their descriptors take
    // the same room and the size is used twice below.
    const std::uint64_t words = 8 * DenseLayout::block_count(n.v + 1);
    return {words,
            n.sw,
            n.l,
            3 * DenseLayout::index_slots(n.v) + 1,
            2 * n.v,
            2 * n.v,
            words,
            n.so,
            blocks_size(n.b, n.narrow),
            n.sb,
            n.b,
            3 * 2 * compact_codes,
            8 * marks,
            4 * marks,
            n.c,
            8 * DenseLayout::block_count(n.c + 1),
            n.sc,
            blocks_size(n.t, n.narrow),
            n.st,
            n.t};
}

PackedLayout PackedLayout::of(const Counts& n) {
    PackedLayout out;
    out.end = lay_out(sizes(n), packed_header_size, out.starts);
    return out;
}

Result<TrigramModel, LmLoadError> TrigramModel::map(const std::filesystem::path& path) {
    auto file = base::mmap::MappedFile::open(path);
    if (!file) return err(detail::map_error(file.error()));
    const std::uint64_t size = file->size();
    // The magic is read only when the plain header fits, so the counts below are known to lie
    // inside the file.
    const std::string_view magic = size < ngram_header_size ? std::string_view() : file->text().substr(0, 8);
    if (magic != ngram_magic && magic != compact_magic && magic != dense_magic && magic != packed_magic &&
        magic != narrow_magic) {
        return err(LmLoadError::corrupt(not_ngram));
    }
    // The magic alone chooses the form. Narrow is a packed file with other block descriptors and
    // goes the same way with a flag; plain is what remains once the other magics are ruled out.
    const bool dense = magic == dense_magic;
    const bool narrow = magic == narrow_magic;
    const bool packed = narrow || magic == packed_magic;
    const std::uint64_t header = dense ? dense_header_size : ngram_header_size;

    TrigramModel model;
    // The file must move into the model before the counts are read, since read_u32 reads through
    // file_. Its size was taken above, before the move.
    model.file_ = std::move(*file);
    model.vocab_size_ = model.read_u32(8);
    model.bigram_count_ = model.read_u32(12);
    model.trigram_count_ = model.read_u32(16);
    if (model.vocab_size_ == 0) return err(LmLoadError::corrupt(empty_vocabulary));
    if (packed) {
        // The packed forms keep the text length in their longer header, so this is the one size
        // test they need before the layout can be worked out.
        if (size < packed_header_size) return err(LmLoadError::corrupt(too_short));
        return finish_map(map_packed(std::move(model), narrow));
    }
    // The text length sits at the end of the word offsets, so they must fit
    // before the rest can be laid out.
    if (size < header + 4 * (std::uint64_t{model.vocab_size_} + 1)) return err(LmLoadError::corrupt(too_short));
    auto mapped = dense                    ? map_dense(std::move(model))
                  : magic == compact_magic ? map_compact(std::move(model))
                                           : map_plain(std::move(model));
    return finish_map(std::move(mapped));
}

// Every form passes here last, because find_word needs the places and flags its mapping step has
// set. A failed mapping goes through unchanged and uses up no identity.
Result<TrigramModel, LmLoadError> TrigramModel::finish_map(Result<TrigramModel, LmLoadError> mapped) {
    if (!mapped) return mapped;
    mapped->unknown_ = mapped->find_word(unknown_token);
    // A model without the unknown token falls back to word 0, which exists because an empty
    // vocabulary was refused; unknown_ still tells the two cases apart.
    mapped->unk_index_ = mapped->unknown_.value_or(0);
    static std::atomic<std::uint64_t> last_identity{0};
    // Identities start at 1 and are not repeated within the process, also when several threads
    // open models. Relaxed order is enough, as nothing but the number itself is shared.
    mapped->identity_ = last_identity.fetch_add(1, std::memory_order_relaxed) + 1;
    VLOG_DEBUG("veltrana_lm::trigram::model", "三元模型已映射", log::field("unigrams", mapped->vocab_size_),
               log::field("bigrams", mapped->bigram_count_), log::field("trigrams", mapped->trigram_count_));
    return mapped;
}

Result<TrigramModel, LmLoadError> TrigramModel::map_plain(TrigramModel model) {
    const std::uint64_t size = model.file_.size();
    const std::uint64_t v = model.vocab_size_;
    const std::uint64_t b = model.bigram_count_;
    const std::uint64_t t = model.trigram_count_;
    // The last of the v + 1 word offsets is where the text ends, which is its length. map has
    // already checked that this entry lies in the file.
    const std::uint64_t l = model.read_u32(ngram_header_size + 4 * v);
    const NgramLayout layout = NgramLayout::of(v, b, t, l);
    const auto sizes = NgramLayout::sizes(v, b, t, l);
    if (!sections_fit(layout.starts, sizes, size)) return err(LmLoadError::corrupt(too_short));
    // The last offset of each list must equal the count of what it points into. Offsets in between
    // are not looked at, which keeps opening cheap; reads that follow them are bounded instead.
    if (model.read_u32(layout.bigram_offsets() + 4 * v) != b || model.read_u32(layout.trigram_offsets() + 4 * b) != t) {
        return err(LmLoadError::corrupt(inconsistent));
    }
    Places& at = model.at_;
    at.word_offsets = layout.word_offsets();
    at.text = layout.text();
    at.unigram_scores = layout.unigram_scores();
    at.unigram_backoffs = layout.unigram_backoffs();
    at.bigram_offsets = layout.bigram_offsets();
    at.bigrams = layout.bigram_targets();
    at.bigram_scores = layout.bigram_scores();
    at.bigram_backoffs = layout.bigram_backoffs();
    at.trigram_offsets = layout.trigram_offsets();
    at.trigrams = layout.trigram_targets();
    at.trigram_scores = layout.trigram_scores();

    // Sorted and unique words make the lowest equal index the only one, so
    // the index answers as a binary search of the words would.
    if (v < format::hash::empty_slot) {
        model.word_slots_ = format::hash::build(v, [&model](std::uint32_t i) { return model.word(i); });
    }
    return model;
}

Result<TrigramModel, LmLoadError> TrigramModel::map_compact(TrigramModel model) {
    const std::uint64_t size = model.file_.size();
    const std::uint64_t v = model.vocab_size_;
    const std::uint64_t b = model.bigram_count_;
    const std::uint64_t t = model.trigram_count_;
    const std::uint64_t c = model.read_u32(20);
    const std::uint64_t l = model.read_u32(ngram_header_size + 4 * v);
    const CompactLayout layout = CompactLayout::of(v, b, t, c, l);
    const auto sizes = CompactLayout::sizes(v, b, t, c, l);
    if (!sections_fit(layout.starts, sizes, size)) return err(LmLoadError::corrupt(too_short));
    // The bounds were tested just before; otherwise read_u32 would answer 0 for a missing offset
    // and could agree with a count of 0. The trigram offsets end at index c here, not b, as they
    // are kept by context.
    if (!model.contexts_consistent(c, layout.context_marks(), layout.context_ranks()) ||
        model.read_u32(layout.bigram_offsets() + 4 * v) != b || model.read_u32(layout.trigram_offsets() + 4 * c) != t) {
        return err(LmLoadError::corrupt(inconsistent));
    }
    model.compact_ = true;
    model.context_count_ = static_cast<std::uint32_t>(c);
    Places& at = model.at_;
    place_shared(at, layout);
    at.word_index_slots = CompactLayout::index_slots(v);
    at.bigrams = layout.bigrams();
    at.trigrams = layout.trigrams();
    // A compact entry holds the word number in its low bits and the score code above; search_run
    // applies this mask so that only the numbers are compared.
    at.id_mask = compact_id_mask;
    return model;
}

bool TrigramModel::contexts_consistent(std::uint64_t c, std::uint64_t marks_at, std::uint64_t ranks_at) const {
    // The ranks of the last mark word plus its marks count every context.
    const std::uint64_t marks = CompactLayout::mark_words(bigram_count_);
    // With two mark words, a last rank of 40 and 3 marks in the last word, the count must be 43.
    // Without bigrams there are no marks and c must be 0. Earlier ranks are not compared, so this
    // costs two reads at any size.
    const std::uint64_t counted =
        marks == 0 ? 0
                   : read_u32(ranks_at + 4 * (marks - 1)) + std::uint64_t(std::popcount(read_u64(marks_at + 8 * (marks - 1))));
    return c <= bigram_count_ && counted == c;
}

Result<TrigramModel, LmLoadError> TrigramModel::map_dense(TrigramModel model) {
    const std::uint64_t size = model.file_.size();
    const std::uint64_t v = model.vocab_size_;
    const std::uint64_t b = model.bigram_count_;
    const std::uint64_t t = model.trigram_count_;
    const std::uint64_t c = model.read_u32(20);
    const std::uint64_t sb = model.read_u32(24);
    const std::uint64_t st = model.read_u32(28);
    // The word offsets follow the longer dense header here, so the text length is looked up from
    // there.
    const std::uint64_t l = model.read_u32(dense_header_size + 4 * v);
    const DenseLayout layout = DenseLayout::of(v, b, t, c, l, sb, st);
    const auto sizes = DenseLayout::sizes(v, b, t, c, l, sb, st);
    if (!sections_fit(layout.starts, sizes, size)) return err(LmLoadError::corrupt(too_short));
    // Word numbers share their 32-bit index slots with a hash byte and are cut out by a 24-bit
    // mask, so a vocabulary at the limit or over it is refused.
    if (v >= dense_word_limit || !model.contexts_consistent(c, layout.context_marks(), layout.context_ranks()) ||
        model.read_u32(layout.bigram_offsets() + 4 * v) != b || model.read_u32(layout.trigram_offsets() + 4 * c) != t) {
        return err(LmLoadError::corrupt(inconsistent));
    }
    // Dense implies compact: context() asks only for compact_ to use marks and ranks, while the
    // look-ups ask for dense_ first to choose the block search.
    model.compact_ = true;
    model.dense_ = true;
    model.context_count_ = static_cast<std::uint32_t>(c);
    Places& at = model.at_;
    place_shared(at, layout);
    at.word_index_slots = DenseLayout::index_slots(v);
    at.bigrams = layout.bigram_blocks();
    at.bigram_scores = layout.bigram_codes();
    at.trigrams = layout.trigram_blocks();
    at.trigram_scores = layout.trigram_codes();
    const std::byte* data = model.file_.data();
    // These are raw pointers into the mapping, usable only while the model holds the file and the
    // mapping keeps its address as the model is moved. The last two numbers, the stream's bytes
    // and the entries, are the bounds PackedTargets::find checks against.
    model.bigram_runs_ = {data + layout.bigram_blocks(), data + layout.bigram_stream(), sb, b};
    model.trigram_runs_ = {data + layout.trigram_blocks(), data + layout.trigram_stream(), st, t};
    return model;
}

Result<TrigramModel, LmLoadError> TrigramModel::map_packed(TrigramModel model, bool narrow) {
    const std::uint64_t size = model.file_.size();
    PackedLayout::Counts n;
    n.narrow = narrow;
    n.v = model.vocab_size_;
    n.b = model.bigram_count_;
    n.t = model.trigram_count_;
    n.c = model.read_u32(20);
    n.sb = model.read_u32(24);
    n.st = model.read_u32(28);
    n.l = model.read_u32(32);
    n.sw = model.read_u32(36);
    n.so = model.read_u32(40);
    n.sc = model.read_u32(44);
    const PackedLayout layout = PackedLayout::of(n);
    // Nothing may be read through the packed lists before this test: the lengths of all five
    // streams come straight from the header.
    if (!sections_fit(layout.starts, PackedLayout::sizes(n), size)) return err(LmLoadError::corrupt(too_short));
    const std::byte* data = model.file_.data();
    // The three offset lists are set up ahead of the consistency test because that test reads
    // their last values through them.
    model.word_offsets_ = {data + layout.word_offset_blocks(), data + layout.word_offset_stream(), n.sw, n.v + 1};
    model.bigram_offsets_ = {data + layout.bigram_offset_blocks(), data + layout.bigram_offset_stream(), n.so, n.v + 1};
    model.trigram_offsets_ = {data + layout.trigram_offset_blocks(), data + layout.trigram_offset_stream(), n.sc,
                              n.c + 1};
    if (n.v >= (narrow ? narrow_word_limit : dense_word_limit) ||
        !model.contexts_consistent(n.c, layout.context_marks(), layout.context_ranks()) ||
        model.word_offsets_.at(n.v) != n.l || model.bigram_offsets_.at(n.v) != n.b ||
        model.trigram_offsets_.at(n.c) != n.t) {
        return err(LmLoadError::corrupt(inconsistent));
    }
    model.compact_ = true;
    model.dense_ = true;
    model.packed_ = true;
    // Derived from the vocabulary just as build_packed_index does it, since the file's slots do
    // not say where the number ends and the tag begins.
    model.packed_id_bits_ = packed_id_bits(n.v);
    model.context_count_ = static_cast<std::uint32_t>(n.c);
    Places& at = model.at_;
    // No places are set for the word, bigram and trigram offsets: in this form they are read
    // through the PackedOffsets members, and code that uses the places must test packed_ first.
    at.text = layout.text();
    at.word_index = layout.word_index();
    at.unigram_scores = layout.unigram_scores();
    at.unigram_backoffs = layout.unigram_backoffs();
    at.score_tables = layout.score_tables();
    at.context_marks = layout.context_marks();
    at.context_ranks = layout.context_ranks();
    at.context_backoffs = layout.context_backoffs();
    at.word_index_slots = DenseLayout::index_slots(n.v);
    at.bigrams = layout.bigram_blocks();
    at.bigram_scores = layout.bigram_codes();
    at.trigrams = layout.trigram_blocks();
    at.trigram_scores = layout.trigram_codes();
    model.bigram_runs_ = {data + layout.bigram_blocks(), data + layout.bigram_stream(), n.sb, n.b};
    model.trigram_runs_ = {data + layout.trigram_blocks(), data + layout.trigram_stream(), n.st, n.t};
    if (narrow) {
        // The descriptors follow their group starts.
        for (PackedTargets* runs : {&model.bigram_runs_, &model.trigram_runs_}) {
            const std::uint64_t blocks = DenseLayout::block_count(runs->count);
            // The order matters: the section's start is kept as the group starts before `blocks`
            // moves past them. A non-null group_starts is also what tells PackedTargets::find to
            // read narrow descriptors.
            runs->group_starts = runs->blocks;
            runs->blocks += 4 * ((blocks + narrow_group_blocks - 1) / narrow_group_blocks);
        }
    }
    return model;
}

std::uint32_t TrigramModel::read_u32(std::uint64_t pos) const {
    // Testing pos against the size first keeps the subtraction from wrapping. A read outside the
    // file gives 0 instead of failing, and the other readers below do the same; much of the code
    // relies on this when offsets are damaged.
    if (pos > file_.size() || file_.size() - pos < 4) return 0;
    return load_u32(file_.data() + pos);
}

std::int16_t TrigramModel::read_i16(std::uint64_t pos) const {
    if (pos > file_.size() || file_.size() - pos < 2) return 0;
    std::int16_t v;
    std::memcpy(&v, file_.data() + pos, sizeof v);
    return v;
}

std::uint8_t TrigramModel::read_u8(std::uint64_t pos) const {
    if (pos >= file_.size()) return 0;
    return static_cast<std::uint8_t>(file_.data()[pos]);
}

std::uint64_t TrigramModel::read_u64(std::uint64_t pos) const {
    if (pos > file_.size() || file_.size() - pos < 8) return 0;
    std::uint64_t v;
    std::memcpy(&v, file_.data() + pos, sizeof v);
    return v;
}

std::int16_t TrigramModel::table_value(ScoreTable table, std::uint32_t packed) const {
    // The code sits above the word number in a compact entry, so it is shifted down first; the
    // tables lie one after another, compact_codes values each. Code 5 of the second table is value
    // compact_codes + 5, at twice that many bytes. Callers with a bare code byte shift it up to
    // match.
    const std::uint64_t code = packed >> compact_code_shift;
    return read_i16(at_.score_tables + 2 * (compact_codes * static_cast<std::uint64_t>(table) + code));
}

// Inlined into the word look-ups, where a call per candidate slot cost a
// fifth of a look-up.
[[gnu::always_inline]] inline std::string_view TrigramModel::word_text(std::uint32_t index) const {
    std::uint64_t begin = at_.text;
    std::uint64_t end = at_.text;
    if (packed_) {
        const auto [first, next] = word_offsets_.at_and_next(index);
        begin += first;
        end += next;
    } else {
        const std::uint64_t at = at_.word_offsets + 4 * std::uint64_t{index};
        begin += read_u32(at);
        end += read_u32(at + 4);
    }
    // Offsets that run backwards or leave the file give an empty text, so a damaged word reads as
    // empty and substr never gets a start beyond the end.
    if (begin > end || end > file_.size()) return {};
    return file_.text().substr(begin, end - begin);
}

std::string_view TrigramModel::word(std::uint32_t index) const { return word_text(index); }

double TrigramModel::word_score(std::uint32_t index) const {
    // Scores are stored as whole steps in 16 bits; the product is a base-10 logarithm, which the
    // text-based look-ups turn into a natural one at the end.
    return read_i16(at_.unigram_scores + 2 * std::uint64_t{index}) * score_step;
}

std::optional<std::uint32_t> TrigramModel::find_word(std::string_view text) const {
    // The order of the tests matters, since the flags build on each other: a packed model is also
    // dense and compact, a dense one also compact. Testing compact_ first would read tagged slots
    // as plain numbers.
    if (packed_) return find_word_packed(text);
    if (dense_) return find_word_tagged(text);
    if (compact_) return find_word_indexed(text);
    if (!word_slots_.empty()) {
        // format::hash::lookup with word() written out: opening found the
        // word offsets inside the file, so only the text range is checked,
        // and the length before any bytes.
        const std::byte* offsets = file_.data() + at_.word_offsets;
        const std::uint64_t text_at = at_.text;
        const std::size_t mask = word_slots_.size() - 1;
        // There is no limit on the probes, unlike in the look-ups below: this table was built in
        // memory at opening, not read from the file, and the loop relies on an empty slot in it to
        // end.
        for (std::size_t p = static_cast<std::size_t>(format::hash::hash(text)) & mask;; p = (p + 1) & mask) {
            const std::uint32_t entry = word_slots_[p];
            if (entry == format::hash::empty_slot) return std::nullopt;
            const std::byte* at = offsets + 4 * std::size_t{entry};
            const std::uint64_t begin = text_at + load_u32(at);
            const std::uint64_t end = text_at + load_u32(at + 4);
            // A damaged range counts as length 0, as word() would give an empty text, so it can
            // match only an empty query. For length 0 the compare is skipped and no pointer is
            // followed.
            const std::uint64_t length = begin > end || end > file_.size() ? 0 : end - begin;
            if (length == text.size() && (length == 0 || std::memcmp(file_.data() + begin, text.data(), length) == 0)) {
                return entry;
            }
        }
    }
    // Reached when the vocabulary was too large for the table. It relies on the words being
    // sorted; with damaged order it may miss a word but still ends.
    return binary_find(0, vocab_size_, text, [this](std::uint32_t i) { return word(i); });
}

std::optional<std::uint32_t> TrigramModel::find_word_indexed(std::string_view text) const {
    // The slots come from the file, so any of them may be damaged: a probe
    // stops after one round, and an entry beyond the vocabulary is passed
    // over (every read of it is bounded anyway).
    const std::uint64_t slots = at_.word_index_slots;
    // The mask replaces a modulo and is right only for a power of two; it also brings the probe
    // from the last slot back to the first.
    const std::uint64_t mask = slots - 1;
    std::uint64_t p = format::hash::hash(text) & mask;
    for (std::uint64_t probes = 0; probes < slots; ++probes, p = (p + 1) & mask) {
        const std::uint32_t entry = read_u32(at_.word_index + 4 * p);
        if (entry == format::hash::empty_slot) return std::nullopt;
        // The number is tested before word() is called, and the full text decides, because
        // different words can share a slot's probe path.
        if (entry < vocab_size_ && word(entry) == text) return entry;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> TrigramModel::find_word_tagged(std::string_view text) const {
    // As find_word_indexed, with the text compared only when the slot's
    // hash bits agree.
    const std::uint64_t slots = at_.word_index_slots;
    const std::uint64_t mask = slots - 1;
    const std::uint64_t h = format::hash::hash(text);
    const std::uint32_t tag = dense::index_tag(h);
    // The index is read without a check for each slot: map_dense found the whole section inside
    // the file, and the mask keeps p inside the section.
    const std::byte* index = file_.data() + at_.word_index;
    std::uint64_t p = h & mask;
    for (std::uint64_t probes = 0; probes < slots; ++probes, p = (p + 1) & mask) {
        const std::uint32_t entry = load_u32(index + 4 * p);
        if (entry == format::hash::empty_slot) return std::nullopt;
        // A differing tag rules the word out without reading its offsets or text; the loop's own
        // step still moves to the next slot. Equal tags prove nothing, so the text is compared
        // below.
        if ((entry & ~dense::dense_id_mask) != tag) continue;
        const std::uint32_t id = entry & dense::dense_id_mask;
        if (id < vocab_size_ && word(id) == text) return id;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> TrigramModel::find_word_packed(std::string_view text) const {
    // As find_word_tagged, over slots of 3 bytes with fewer hash bits.
    const std::uint64_t slots = at_.word_index_slots;
    const std::uint64_t mask = slots - 1;
    const std::uint64_t h = format::hash::hash(text);
    const unsigned id_bits = packed_id_bits_;
    // With 17 bits for the number the mask is 0x1FFFF, and 7 of the slot's 24 bits are left for
    // the tag. A larger vocabulary leaves fewer tag bits and so more texts to compare.
    const std::uint32_t id_mask = (std::uint32_t{1} << id_bits) - 1;
    const std::uint32_t tag = packed_tag(h, id_bits);
    const std::byte* index = file_.data() + at_.word_index;
    std::uint64_t p = h & mask;
    for (std::uint64_t probes = 0; probes < slots; ++probes, p = (p + 1) & mask) {
        // Four bytes are loaded for a 3-byte slot, and the mask drops the one belonging to the
        // next slot. The empty value doubles as that mask, so an empty slot compares equal after
        // it.
        const std::uint32_t entry = load_u32(index + 3 * p) & packed_empty_slot;
        if (entry == packed_empty_slot) return std::nullopt;
        if ((entry & ~id_mask) != tag) continue;
        const std::uint32_t id = entry & id_mask;
        if (id < vocab_size_ && base::text::same_text(word_text(id), text)) return id;
    }
    return std::nullopt;
}

void TrigramModel::prefetch_words(std::span<const std::string_view> words) const {
    // The packed form alone, which the data build writes: a look-up in it
    // reads the index slot, then the word's offsets, then its text, each
    // where the one before points.
    if (!packed_ || at_.word_index_slots == 0) return;
    const std::uint64_t mask = at_.word_index_slots - 1;
    const unsigned id_bits = packed_id_bits_;
    const std::uint32_t id_mask = (std::uint32_t{1} << id_bits) - 1;
    const std::byte* index = file_.data() + at_.word_index;
    const std::byte* scores = file_.data() + at_.unigram_scores;
    // A batch at a time, its hashes and slots on the stack.
    constexpr std::size_t batch = 32;
    std::array<std::uint64_t, batch> hashes;
    std::array<std::uint32_t, batch> ids;
    constexpr std::uint32_t none = ~std::uint32_t{0};
    const std::byte* text = file_.data() + at_.text;
    for (std::size_t from = 0; from < words.size(); from += batch) {
        const std::size_t n = std::min(batch, words.size() - from);
        // The work is split into three passes so that what one pass asks for can arrive while the
        // rest of the batch is handled. Doing all steps word by word would wait at each one, which
        // is the cost this method is meant to spread.
        for (std::size_t k = 0; k < n; ++k) {
            hashes[k] = format::hash::hash(words[from + k]);
            __builtin_prefetch(index + 3 * (hashes[k] & mask));
        }
        // The first slot whose tag agrees holds the word nearly always.
        for (std::size_t k = 0; k < n; ++k) {
            // Only the first slot is looked at, without probing on. A word pushed to a later slot,
            // or a tag that agrees by chance, costs at most a wasted or missing prefetch;
            // find_word's answer does not depend on it.
            ids[k] = none;
            const std::uint32_t entry = load_u32(index + 3 * (hashes[k] & mask)) & packed_empty_slot;
            if (entry == packed_empty_slot || (entry & ~id_mask) != packed_tag(hashes[k], id_bits)) continue;
            const std::uint32_t id = entry & id_mask;
            if (id >= vocab_size_) continue;
            ids[k] = id;
            word_offsets_.prefetch(id);
            __builtin_prefetch(scores + 2 * std::uint64_t{id});
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (ids[k] == none) continue;
            const std::uint64_t first = word_offsets_.at_and_next(ids[k]).first;
            if (at_.text + first < file_.size()) __builtin_prefetch(text + first);
        }
    }
}

// Here beside the look-ups that call it, which take it in whole (flatten):
// as a call of its own, its entry, exit and result took a tenth of a
// score's instructions.
std::optional<std::uint32_t> PackedTargets::find(std::uint32_t first, std::uint32_t last, std::uint32_t target) const {
    // Bounding the run by count keeps the block numbers below within the descriptors, which were
    // sized for count entries. An empty run, such as that of a bigram with no trigrams, ends here.
    if (first >= last || last > count) return std::nullopt;
    if (group_starts != nullptr) return find_in(dense::NarrowDescriptors{blocks, group_starts}, first, last, target);
    return find_in(dense::WideDescriptors{blocks}, first, last, target);
}

template <class Descriptors>
std::optional<std::uint32_t> PackedTargets::find_in(const Descriptors& descriptors, std::uint32_t first,
                                                    std::uint32_t last, std::uint32_t target) const {
    constexpr std::uint64_t k_entries = dense_block_entries;
    // The blocks whose first entry lies in the run: the last of them with a
    // first target not above `target` holds it, if any does.
    const std::uint64_t lo = (std::uint64_t{first} + k_entries - 1) / k_entries;
    std::uint64_t a = lo;
    std::uint64_t b = (std::uint64_t{last} - 1) / k_entries + 1;
    while (a < b) {
        const std::uint64_t mid = a + (b - a) / 2;
        if (descriptors.head(mid) <= target) {
            a = mid + 1;
        } else {
            b = mid;
        }
    }
    std::uint64_t k = 0;
    std::uint64_t i = 0;
    std::uint64_t value = 0;
    if (a > lo) {
        // The search ends one past the last block whose head is not above the target. Later blocks
        // begin above it, so the target is in block k or nowhere in the run.
        k = a - 1;
        i = k * k_entries;
        value = descriptors.head(k);
    } else {
        // Before the first such block: the run starts inside the block
        // before, where its first target is stored whole.
        if (first % k_entries == 0) return std::nullopt;
        k = first / k_entries;
        i = first;
    }
    const dense::Block block = descriptors.block(k);
    const std::uint64_t begin = k * k_entries;
    // The walk stops at the end of the block or of the run, whichever comes first. Past the run's
    // end an entry is the next run's first target stored whole, and adding it as a gap would give
    // a false value.
    const std::uint64_t end = std::min<std::uint64_t>(last, begin + k_entries);
    // One test for the furthest entry the walk may read; every load below lies at or before it. In
    // a damaged file it fails and the answer is simply none.
    if (!block.fits(end - begin - 1, stream_size)) return std::nullopt;
    const std::uint64_t mask = (std::uint64_t{1} << block.width) - 1;
    // The bit of the entry after i.
    std::uint64_t bit = block.first_bit + (i - begin) * block.width;
    // When i is not the block's head it is the start of the run, whose target is stored whole, so
    // the stored value can be taken without adding anything.
    if (i != begin) value = block.stored(stream, i - begin);
    // The index of the entry `value` is when it reaches the target, none
    // when it passes it.
    const auto reached = [&](std::uint64_t at) -> std::optional<std::uint32_t> {
        if (value > target) return std::nullopt;
        return static_cast<std::uint32_t>(at);
    };
    if (value >= target) return reached(i);
    // Two entries from each 8-byte load, which holds 57 bits from any start
    // and an entry of a sound file is at most 24 bits wide (a damaged
    // file's wider ones read short): the load and its position were most
    // of a step's cost. The second lies in the bytes of the first, which
    // fits() bounds.
    const unsigned width = block.width;
    while (i + 2 < end) {
        const std::uint64_t window = dense::load_u64(stream + bit / 8) >> (bit % 8);
        // Stored gaps are one less than the real ones, hence the + 1. From value 5 with stored 3
        // and 0, a search for 10 passes 9 and returns i + 2, while a search for 7 stops at 9 with
        // none, since targets only rise.
        value += (window & mask) + 1;
        if (value >= target) return reached(i + 1);
        value += (window >> width & mask) + 1;
        if (value >= target) return reached(i + 2);
        i += 2;
        bit += 2 * width;
    }
    // One entry is left over when the number of entries after i is odd; reading it as half of a
    // pair would take in bits beyond the run.
    if (i + 1 < end) {
        value += (dense::load_u64(stream + bit / 8) >> (bit % 8) & mask) + 1;
        if (value >= target) return reached(i + 1);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> TrigramModel::search_run(std::uint64_t targets, std::uint32_t first, std::uint32_t last,
                                                      std::uint32_t target) const {
    const std::uint32_t mask = at_.id_mask;
    // A run wholly inside the file is read without a check per step.
    const std::uint64_t end = targets + 4 * std::uint64_t{last};
    if (first < last && end <= file_.size()) {
        const std::byte* base = file_.data() + targets;
        return binary_find(first, last, target,
                           [base, mask](std::uint32_t i) { return load_u32(base + 4 * std::size_t{i}) & mask; });
    }
    // For runs reaching out of the file each read is checked, and those outside give 0. The search
    // still ends, perhaps without finding the word.
    return binary_find(first, last, target,
                       [&](std::uint32_t i) { return read_u32(targets + 4 * std::uint64_t{i}) & mask; });
}

std::pair<std::uint32_t, std::uint32_t> TrigramModel::bigram_run(std::uint32_t previous) const {
    if (packed_) return bigram_offsets_.at_and_next(previous);
    const std::uint64_t at = at_.bigram_offsets + 4 * std::uint64_t{previous};
    // Two neighbouring offsets bound the run, [first, next). That works for the last word too,
    // because the list holds v + 1 entries.
    return {read_u32(at), read_u32(at + 4)};
}

std::optional<std::uint32_t> TrigramModel::find_bigram_in(std::pair<std::uint32_t, std::uint32_t> run,
                                                          std::uint32_t word) const {
    // dense_ covers the packed forms as well, since map_packed sets it; they differ only in the
    // descriptors PackedTargets reads.
    if (dense_) return bigram_runs_.find(run.first, run.second, word);
    return search_run(at_.bigrams, run.first, run.second, word);
}

[[gnu::flatten]] std::optional<std::uint32_t> TrigramModel::find_bigram(std::uint32_t previous,
                                                                      std::uint32_t word) const {
    // The index returned counts over all bigrams, not within the run, so it can be handed directly
    // to bigram_value and context.
    return find_bigram_in(bigram_run(previous), word);
}

std::optional<std::uint32_t> TrigramModel::find_trigram(std::uint32_t first, std::uint32_t last,
                                                        std::uint32_t word) const {
    if (dense_) return trigram_runs_.find(first, last, word);
    return search_run(at_.trigrams, first, last, word);
}

double TrigramModel::bigram_value(std::uint32_t bigram) const {
    if (dense_) {
        // The code byte is shifted up only for table_value to shift it down again; this lets the
        // dense and compact forms share one table reader.
        const std::uint32_t code = std::uint32_t{read_u8(at_.bigram_scores + bigram)} << compact_code_shift;
        return table_value(ScoreTable::BigramScore, code) * score_step;
    }
    if (compact_) {
        // The compact form keeps the code in the same 4 bytes as the target, so the whole entry is
        // read again here and its word number ignored.
        return table_value(ScoreTable::BigramScore, read_u32(at_.bigrams + 4 * std::uint64_t{bigram})) * score_step;
    }
    return read_i16(at_.bigram_scores + 2 * std::uint64_t{bigram}) * score_step;
}

double TrigramModel::trigram_value(std::uint32_t trigram) const {
    if (dense_) {
        const std::uint32_t code = std::uint32_t{read_u8(at_.trigram_scores + trigram)} << compact_code_shift;
        return table_value(ScoreTable::TrigramScore, code) * score_step;
    }
    if (compact_) {
        return table_value(ScoreTable::TrigramScore, read_u32(at_.trigrams + 4 * std::uint64_t{trigram})) * score_step;
    }
    return read_i16(at_.trigram_scores + 2 * std::uint64_t{trigram}) * score_step;
}

TrigramModel::Context TrigramModel::context(std::uint32_t bigram) const {
    // In the plain form every bigram has its own back-off and trigram range, so the bigram's
    // number is the index into both.
    if (!compact_) {
        const std::uint64_t at = at_.trigram_offsets + 4 * std::uint64_t{bigram};
        return {read_i16(at_.bigram_backoffs + 2 * std::uint64_t{bigram}) * score_step, read_u32(at), read_u32(at + 4)};
    }
    const std::uint64_t word = bigram / marks_per_word;
    const std::uint64_t marks = read_u64(at_.context_marks + 8 * word);
    const std::uint64_t bit = std::uint64_t{1} << (bigram % marks_per_word);
    // No context: no back-off and no trigrams, as the plain form stores it.
    if ((marks & bit) == 0) return {};
    // A context's rank is the number of marks before it: the stored count up to this mark word
    // plus the marks below its own bit. With a stored 40, marks 10110 in binary and the bit at
    // place 4, two marks lie below and the rank is 42. The rank indexes both the back-off codes
    // and the trigram offsets.
    const std::uint64_t rank = read_u32(at_.context_ranks + 4 * word) + std::uint64_t(std::popcount(marks & (bit - 1)));
    const std::uint32_t code = std::uint32_t{read_u8(at_.context_backoffs + rank)} << compact_code_shift;
    const double backoff = table_value(ScoreTable::BigramBackoff, code) * score_step;
    if (packed_) {
        const auto [first, last] = trigram_offsets_.at_and_next(rank);
        return {backoff, first, last};
    }
    const std::uint64_t at = at_.trigram_offsets + 4 * rank;
    return {backoff, read_u32(at), read_u32(at + 4)};
}

double TrigramModel::bigram_score(std::uint32_t previous, std::uint32_t word) const {
    if (auto b = find_bigram(previous, word)) return bigram_value(*b);
    // A pair that is not stored backs off: the previous word's back-off plus the word's own score.
    // They are added because both are logarithms.
    return read_i16(at_.unigram_backoffs + 2 * std::uint64_t{previous}) * score_step + word_score(word);
}

double TrigramModel::score(std::optional<std::uint32_t> older, std::optional<std::uint32_t> previous,
                           std::uint32_t word) const {
    // The older word counts only together with a previous one and only if the two form a stored
    // bigram; otherwise the score falls to the bigram or to the word alone.
    return score_after(previous, previous && older ? find_bigram(*older, *previous) : std::nullopt, word);
}

double TrigramModel::score_after(std::optional<std::uint32_t> previous, std::optional<std::uint32_t> context_bigram,
                                 std::uint32_t word) const {
    return score_in(after(previous, context_bigram), word);
}

TrigramModel::After TrigramModel::after(std::optional<std::uint32_t> previous,
                                        std::optional<std::uint32_t> context_bigram) const {
    After a;
    a.previous = previous;
    // Without a previous word the rest stays as After sets it, and a context bigram passed along
    // is ignored; score_in then gives the plain word score.
    if (!previous) return a;
    a.bigrams = bigram_run(*previous);
    a.previous_backoff = read_i16(at_.unigram_backoffs + 2 * std::uint64_t{*previous}) * score_step;
    // What is gathered here depends on the context alone, so one After serves any number of
    // following words. The bigram run is kept even with a pair, because a missing trigram falls
    // back to it.
    if (context_bigram) a.pair = context(*context_bigram);
    return a;
}

TrigramModel::After TrigramModel::after_words(std::optional<std::string_view> older,
                                              std::optional<std::string_view> previous) const {
    return after_older(older, previous ? find_word(*previous) : std::nullopt);
}

TrigramModel::After TrigramModel::after_older(std::optional<std::string_view> older,
                                              std::optional<std::uint32_t> previous) const {
    // The older word is not looked up when the previous one is unknown, as no pair could be formed
    // from it.
    const std::optional<std::uint32_t> o = previous && older ? find_word(*older) : std::nullopt;
    return after(previous, previous && o ? find_bigram(*o, *previous) : std::nullopt);
}

// Every pair a lattice scores passes here: what it calls is taken in whole.
[[gnu::flatten]] double TrigramModel::score_in(const After& a, std::uint32_t word) const {
    if (!a.previous) return word_score(word);
    // bigram_score with the run and the back-off of the previous word read
    // already; the sums are those of bigram_score, to the last bit.
    const auto bigram = [&] {
        if (auto b = find_bigram_in(a.bigrams, word)) return bigram_value(*b);
        return a.previous_backoff + word_score(word);
    };
    if (!a.pair) return bigram();
    // A stored trigram's score is final and takes no back-off. Otherwise the pair's back-off is
    // added to the bigram score, which may itself back off: -0.3 for the pair, -0.2 for the
    // previous word and -2.5 for the word make -3.0.
    if (auto t = find_trigram(a.pair->first, a.pair->last, word)) return trigram_value(*t);
    return a.pair->backoff + bigram();
}

std::optional<double> TrigramModel::triple_score(std::optional<std::string_view> older,
                                                 std::optional<std::string_view> previous,
                                                 std::string_view word) const {
    auto w = find_word(word);
    // An unknown word gives no score at all, while an unknown context word only shortens the
    // context. Callers that want a score for unknown words must handle the empty result
    // themselves.
    if (!w) return std::nullopt;
    std::optional<std::uint32_t> p = previous ? find_word(*previous) : std::nullopt;
    std::optional<std::uint32_t> o = p && older ? find_word(*older) : std::nullopt;
    // Turns the base-10 logarithm into a natural one: -2 becomes about -4.605. The methods taking
    // word numbers stay in base 10, so results of the two kinds must not be mixed.
    return score(o, p, *w) * std::numbers::ln10;
}

void TrigramModel::triple_scores(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                 std::span<const std::string_view> words, std::span<std::optional<double>> out) const {
    // The pair of context words is the same for every word.
    const After a = after_words(older, previous);
    // Stops at the shorter of the two spans: surplus words are not scored, and surplus places in
    // `out` keep what they held.
    for (std::size_t i = 0; i < words.size() && i < out.size(); ++i) {
        const auto w = find_word(words[i]);
        out[i] = w ? std::optional<double>(score_in(a, *w) * std::numbers::ln10) : std::nullopt;
    }
}

void TrigramModel::triple_scores_after_each(std::span<const WordsBefore> contexts,
                                            std::span<const std::string_view> words,
                                            std::span<std::optional<double>> out) const {
    const std::size_t n = words.size();
    // The sentence search asks a few words at a time: their indices stay on
    // the stack.
    constexpr std::size_t on_stack = 64;
    std::array<std::optional<std::uint32_t>, on_stack> few;
    std::vector<std::optional<std::uint32_t>> many(n > on_stack ? n : 0);
    const std::span<std::optional<std::uint32_t>> ids = n > on_stack ? std::span(many) : std::span(few).first(n);
    // Each word is looked up once for all contexts. An unknown word stays empty here and gives an
    // empty result in every row.
    for (std::size_t i = 0; i < n; ++i) ids[i] = find_word(words[i]);
    After a;
    // Only whole rows are written: with 4 words and room for 10 results, two contexts are scored
    // and the third is left out.
    for (std::size_t c = 0; c < contexts.size() && (c + 1) * n <= out.size(); ++c) {
        const WordsBefore& here = contexts[c];
        // Neighbouring contexts often share their words (paths that differ
        // further back).
        if (c == 0 || here.previous != contexts[c - 1].previous) {
            a = after_words(here.older, here.previous);
        } else if (here.older != contexts[c - 1].older) {
            a = after_older(here.older, a.previous);
        }
        // Results lie row by row, so word i after context c is at c * n + i.
        std::optional<double>* row = out.data() + c * n;
        for (std::size_t i = 0; i < n; ++i) {
            row[i] = ids[i] ? std::optional<double>(score_in(a, *ids[i]) * std::numbers::ln10) : std::nullopt;
        }
    }
}

std::optional<double> TrigramModel::pair_score(std::optional<std::string_view> previous, std::string_view word) const {
    // With no older word no trigram is tried, and the result is the bigram score or its back-off,
    // as a natural logarithm like the others.
    return triple_score(std::nullopt, previous, word);
}

}  // namespace veltrana::lm::trigram
