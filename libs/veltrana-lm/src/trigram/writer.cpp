// Laying out and writing ".ngram" files for the data tools.

#include "veltrana-lm/trigram/writer.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include "trigram/dense_parts.hpp"
#include "trigram/replace_file.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-format/hash/index.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace veltrana::lm::trigram {
namespace {

using base::err;
using base::Result;

// Encodes n-gram tables as file images in several layouts, and builds such tables from single
// n-grams. encode_ngram_within first checks the tables, because the encoders narrow counts to 32
// bits and index without further tests. It then replaces scores by one-byte codes where the values
// allow it and picks an encoder, falling back from narrow to packed to dense. An encoder works out
// its section sizes, allocates a zeroed image of the layout's full length and copies the sections
// to their places. NgramBuilder collects n-grams through add, and build sorts them into tables,
// counting those it drops. The header order must agree with what the readers in tables.cpp expect.
constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();

// Whether offsets run from 0 to the record count without decreasing, and
// each run's targets are ascending, unique and below `vocabulary`.
bool runs_valid(std::span<const std::uint32_t> offsets, std::span<const std::uint32_t> targets, std::uint64_t vocabulary) {
    if (offsets.empty() || offsets.front() != 0 || offsets.back() != targets.size()) return false;
    for (std::size_t r = 0; r + 1 < offsets.size(); ++r) {
        if (offsets[r] > offsets[r + 1]) return false;
        for (std::uint32_t k = offsets[r]; k < offsets[r + 1]; ++k) {
            // The order test skips the first target of a run, because a new run may start lower
            // than the last one ended. Offsets 0, 2, 3 with targets 4, 7, 1 pass: the 1 opens the
            // second run. An equal neighbour fails, so a run has no duplicates.
            if (targets[k] >= vocabulary || (k > offsets[r] && targets[k - 1] >= targets[k])) return false;
        }
    }
    return true;
}

// Reports the first rule that is broken. The encoders depend on these rules: casts to u32 lose
// nothing, and the score, back-off and offset arrays have the lengths their loops assume.
Result<void, NgramWriteError> check(const NgramTables& t) {
    const std::uint64_t v = t.words.size();
    const std::uint64_t b = t.bigram_targets.size();
    if (v == 0) return err(NgramWriteError::invalid("the vocabulary is empty"));
    if (v > u32_max || b > u32_max || t.trigram_targets.size() > u32_max) {
        return err(NgramWriteError::invalid("counts exceed u32"));
    }
    std::uint64_t text = 0;
    for (std::size_t i = 0; i < t.words.size(); ++i) {
        // Strictly less covers both order and uniqueness, since an equal neighbour fails as well.
        // One pass is enough because the order is transitive.
        if (i > 0 && !(t.words[i - 1] < t.words[i])) {
            return err(NgramWriteError::invalid("words are not sorted by bytes and unique"));
        }
        if (!base::text::is_valid_utf8(t.words[i])) return err(NgramWriteError::invalid("a word is not valid UTF-8"));
        text += t.words[i].size();
    }
    // Word offsets are stored in 32 bits and the last one equals the total length. The sum is kept
    // in 64 bits so that it cannot wrap before this test.
    if (text > u32_max) return err(NgramWriteError::invalid("word text exceeds 4 GiB"));
    if (t.unigram_scores.size() != v || t.unigram_backoffs.size() != v) {
        return err(NgramWriteError::invalid("unigram tables do not match the vocabulary"));
    }
    if (t.bigram_offsets.size() != v + 1 || t.bigram_scores.size() != b || t.bigram_backoffs.size() != b ||
        !runs_valid(t.bigram_offsets, t.bigram_targets, v)) {
        return err(NgramWriteError::invalid("bigram tables are inconsistent"));
    }
    // There is a trigram run for each bigram record, not for each word, hence b + 1 offsets.
    if (t.trigram_offsets.size() != b + 1 || t.trigram_scores.size() != t.trigram_targets.size() ||
        !runs_valid(t.trigram_offsets, t.trigram_targets, v)) {
        return err(NgramWriteError::invalid("trigram tables are inconsistent"));
    }
    return {};
}

// Does no bounds check: the image must already have the layout's full length. Empty input is
// skipped because its data pointer may be null, which memcpy does not allow.
template <class T>
void put(std::vector<std::byte>& image, std::uint64_t at, std::span<const T> values) {
    if (!values.empty()) std::memcpy(image.data() + at, values.data(), values.size_bytes());
}

// Template deduction does not convert a vector to a span, so vectors need an overload of their
// own.
template <class T>
void put(std::vector<std::byte>& image, std::uint64_t at, const std::vector<T>& values) {
    put(image, at, std::span<const T>(values));
}

}  // namespace

// Stores a base-10 logarithm in steps of 1/2048. -1.5 becomes -3072, while -20 would be -40960 and
// is held at -32768, which stands for -16. Infinities end at the limits in the same way.
std::int16_t quantise(double log10_value) {
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    // NaN has to be caught first: it has no place in clamp's order, and converting it to an
    // integer is undefined. It is stored as the lowest score.
    if (std::isnan(log10_value)) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(std::clamp(std::round(log10_value * 2048.0), lowest, highest));
}

double dequantise(std::int16_t stored) { return stored * score_step; }

NgramWriteError NgramWriteError::io(std::string text) { return NgramWriteError(Kind::Io, std::move(text)); }

NgramWriteError NgramWriteError::invalid(std::string_view message) {
    return NgramWriteError(Kind::Invalid, std::string(message));
}

// The kind picks the prefix, so an empty vocabulary reads "invalid n-gram tables: the vocabulary
// is empty".
std::string NgramWriteError::to_string() const {
    return (kind_ == Kind::Io ? "io error: " : "invalid n-gram tables: ") + message_;
}

namespace {

// The words' offsets into their concatenated text.
std::vector<std::uint32_t> word_offsets_of(const NgramTables& t, std::string& text) {
    // Appends to `text`, which must come in empty for the offsets to start at 0. Words "a" and
    // "of" give the text "aof" and offsets 0, 1, 3; the extra last entry closes the final word and
    // tells a reader the text length.
    std::vector<std::uint32_t> offsets;
    offsets.reserve(t.words.size() + 1);
    for (const std::string& w : t.words) {
        offsets.push_back(static_cast<std::uint32_t>(text.size()));
        text += w;
    }
    offsets.push_back(static_cast<std::uint32_t>(text.size()));
    return offsets;
}

std::vector<std::byte> encode_plain(const NgramTables& t) {
    std::string text;
    const std::vector<std::uint32_t> word_offsets = word_offsets_of(t, text);
    const auto v = static_cast<std::uint32_t>(t.words.size());
    const auto b = static_cast<std::uint32_t>(t.bigram_targets.size());
    const auto n = static_cast<std::uint32_t>(t.trigram_targets.size());
    const NgramLayout layout = NgramLayout::of(v, b, n, text.size());

    // Zero-filled, so the reserved word and the alignment gaps are 0.
    std::vector<std::byte> image(layout.end);
    std::memcpy(image.data(), ngram_magic.data(), ngram_magic.size());
    const std::uint32_t counts[3] = {v, b, n};
    // The counts follow at byte 8 as words, bigrams and trigrams, where plain_tables reads them at
    // 8, 12 and 16.
    put(image, 8, std::span<const std::uint32_t>(counts));
    put(image, layout.word_offsets(), word_offsets);
    put(image, layout.text(), std::span<const char>(text));
    put(image, layout.unigram_scores(), t.unigram_scores);
    put(image, layout.unigram_backoffs(), t.unigram_backoffs);
    put(image, layout.bigram_offsets(), t.bigram_offsets);
    put(image, layout.bigram_targets(), t.bigram_targets);
    put(image, layout.bigram_scores(), t.bigram_scores);
    put(image, layout.bigram_backoffs(), t.bigram_backoffs);
    put(image, layout.trigram_offsets(), t.trigram_offsets);
    put(image, layout.trigram_targets(), t.trigram_targets);
    put(image, layout.trigram_scores(), t.trigram_scores);
    return image;
}

// The distinct values of a score list in ascending order; none past 256.
std::optional<std::vector<std::int16_t>> code_table(std::span<const std::int16_t> values) {
    std::vector<bool> seen(std::size_t{1} << 16, false);
    std::vector<std::int16_t> table;
    for (std::int16_t value : values) {
        // Going through uint16_t maps negative scores into the table's 65536 places: -1 becomes
        // 65535. A direct conversion to size_t would give an index far outside.
        const auto at = static_cast<std::size_t>(static_cast<std::uint16_t>(value));
        if (seen[at]) continue;
        seen[at] = true;
        // Tested only for a value not seen before, so exactly 256 distinct values still pass and
        // the 257th gives up, as a one-byte code could not name it.
        if (table.size() == compact_codes) return std::nullopt;
        table.push_back(value);
    }
    // code_of finds values by binary search, which needs the ascending order.
    std::sort(table.begin(), table.end());
    return table;
}

// The code is the value's index: in a table of -300, -5, 0 the value -5 has code 1. The value must
// be in the table, because a missing one would silently get the code of the next larger entry.
std::uint32_t code_of(const std::vector<std::int16_t>& table, std::int16_t value) {
    return static_cast<std::uint32_t>(std::lower_bound(table.begin(), table.end(), value) - table.begin());
}

// `table` has to be the one built from these very scores. The shift binds tighter than the |, so
// the code lands above the target id; code_tables_of has already refused vocabularies whose ids
// would reach into the code's bits.
std::vector<std::uint32_t> packed(std::span<const std::uint32_t> targets, std::span<const std::int16_t> scores,
                                  const std::vector<std::int16_t>& table) {
    std::vector<std::uint32_t> out(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        out[i] = targets[i] | code_of(table, scores[i]) << compact_code_shift;
    }
    return out;
}

// One table for each kind of score, so the same code stands for different values in different
// tables and each kind has its own allowance of 256.
struct CodeTables {
    std::vector<std::int16_t> bigram_scores;
    std::vector<std::int16_t> bigram_backoffs;
    std::vector<std::int16_t> trigram_scores;
};

std::optional<CodeTables> code_tables_of(const NgramTables& t) {
    // Ids run up to one less than the word count and must fit under the mask. The limit holds for
    // the dense, packed and narrow forms too, as they get their code tables here.
    if (t.words.size() > compact_id_mask) return std::nullopt;
    auto bigram_scores = code_table(t.bigram_scores);
    auto bigram_backoffs = code_table(t.bigram_backoffs);
    auto trigram_scores = code_table(t.trigram_scores);
    if (!bigram_scores || !bigram_backoffs || !trigram_scores) return std::nullopt;
    return CodeTables{std::move(*bigram_scores), std::move(*bigram_backoffs), std::move(*trigram_scores)};
}

// The bigrams as contexts of trigrams, as the compact and dense forms keep
// them.
struct Contexts {
    // Bit j % marks_per_word of word j / marks_per_word is set when bigram j is a context.
    std::vector<std::uint64_t> marks;
    // The number of contexts before each mark word. Adding the set bits below a bigram's own bit
    // gives its context number without counting from the start.
    std::vector<std::uint32_t> ranks;
    // Codes into the back-off table, one for each context in bigram order, so the size is the
    // number of contexts C.
    std::vector<std::uint8_t> backoffs;
    std::vector<std::uint32_t> trigram_offsets;  // C + 1
};

// read_contexts in tables.cpp undoes this. Take back-offs 0, -100, 0 and trigram offsets 0, 0, 0,
// 2: the second bigram is a context for its back-off and the third for its trigrams. The marks are
// binary 110, and the contexts' offsets 0, 0, 2.
Contexts contexts_of(const NgramTables& t, const CodeTables& codes) {
    const std::size_t b = t.bigram_targets.size();
    // A bigram is a context when the plain form would store anything for
    // it beyond its score: a back-off other than 0, or trigrams.
    const std::size_t mark_words = CompactLayout::mark_words(b);
    Contexts out;
    out.marks.assign(mark_words, 0);
    out.ranks.assign(mark_words, 0);
    for (std::size_t j = 0; j < b; ++j) {
        // Taken before this bigram is looked at, so the rank counts the contexts of earlier words
        // alone.
        if (j % marks_per_word == 0) out.ranks[j / marks_per_word] = static_cast<std::uint32_t>(out.backoffs.size());
        if (t.bigram_backoffs[j] == 0 && t.trigram_offsets[j] == t.trigram_offsets[j + 1]) continue;
        out.marks[j / marks_per_word] |= std::uint64_t{1} << (j % marks_per_word);
        out.backoffs.push_back(static_cast<std::uint8_t>(code_of(codes.bigram_backoffs, t.bigram_backoffs[j])));
        out.trigram_offsets.push_back(t.trigram_offsets[j]);
    }
    // Runs of bigrams that are no context are empty, so the contexts' runs
    // follow each other and the last one ends at T.
    out.trigram_offsets.push_back(static_cast<std::uint32_t>(t.trigram_targets.size()));
    return out;
}

// The sections every form after the plain one shares, but for the tables
// of run boundaries.
template <class Layout>
void put_common(std::vector<std::byte>& image, const Layout& layout, const NgramTables& t, const std::string& text,
                const CodeTables& codes, const Contexts& contexts) {
    put(image, layout.text(), std::span<const char>(text));
    put(image, layout.unigram_scores(), t.unigram_scores);
    put(image, layout.unigram_backoffs(), t.unigram_backoffs);
    const std::vector<std::int16_t>* tables[] = {&codes.bigram_scores, &codes.bigram_backoffs, &codes.trigram_scores};
    // Each table has a fixed room of compact_codes two-byte values, so table k starts 2 *
    // compact_codes * k bytes in, and a shorter one leaves zeros behind it. The order must agree
    // with the ScoreTable values the readers index by.
    for (std::size_t k = 0; k < 3; ++k) put(image, layout.score_tables() + 2 * compact_codes * k, *tables[k]);
    put(image, layout.context_marks(), contexts.marks);
    put(image, layout.context_ranks(), contexts.ranks);
    put(image, layout.context_backoffs(), contexts.backoffs);
}

// The sections the compact and dense forms share.
template <class Layout>
void put_shared(std::vector<std::byte>& image, const Layout& layout, const NgramTables& t,
                const std::vector<std::uint32_t>& word_offsets, const std::string& text, const CodeTables& codes,
                const Contexts& contexts) {
    put_common(image, layout, t, text, codes, contexts);
    put(image, layout.word_offsets(), word_offsets);
    put(image, layout.bigram_offsets(), t.bigram_offsets);
    // These are the contexts' offsets, C + 1 of them, not the b + 1 of the tables. A reader needs
    // the marks to tell which bigram a run belongs to.
    put(image, layout.trigram_offsets(), contexts.trigram_offsets);
}

std::vector<std::byte> encode_compact(const NgramTables& t, const CodeTables& codes) {
    std::string text;
    const std::vector<std::uint32_t> word_offsets = word_offsets_of(t, text);
    const std::size_t v = t.words.size();
    const std::size_t b = t.bigram_targets.size();
    const std::size_t n = t.trigram_targets.size();

    // Worked out before the layout, because the number of contexts is among the sizes that place
    // the sections.
    const Contexts contexts = contexts_of(t, codes);
    const std::size_t c = contexts.backoffs.size();

    const CompactLayout layout = CompactLayout::of(v, b, n, c, text.size());
    std::vector<std::byte> image(layout.end);
    std::memcpy(image.data(), compact_magic.data(), compact_magic.size());
    const std::uint32_t counts[4] = {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(b),
                                     static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(c)};
    put(image, 8, std::span<const std::uint32_t>(counts));
    put_shared(image, layout, t, word_offsets, text, codes, contexts);
    // An index for finding a word's id by its text. The ids it is built over are positions in
    // t.words, so it holds for this word order alone.
    put(image, layout.word_index(),
        format::hash::build(v, [&](std::uint32_t i) { return std::string_view(t.words[i]); }));
    put(image, layout.bigrams(), packed(t.bigram_targets, t.bigram_scores, codes.bigram_scores));
    put(image, layout.trigrams(), packed(t.trigram_targets, t.trigram_scores, codes.trigram_scores));
    return image;
}

// The cast loses nothing, since a code table has at most 256 entries and the highest code is 255.
std::vector<std::uint8_t> code_bytes(std::span<const std::int16_t> scores, const std::vector<std::int16_t>& table) {
    std::vector<std::uint8_t> out(scores.size());
    for (std::size_t i = 0; i < scores.size(); ++i) out[i] = static_cast<std::uint8_t>(code_of(table, scores[i]));
    return out;
}

// The dense form's tables in its own word order, with everything packed.
struct DenseParts {
    NgramTables t;
    std::string text;
    std::vector<std::uint32_t> word_offsets;
    Contexts contexts;
    dense::PackedRuns bigrams;
    dense::PackedRuns trigrams;
};

// `sorted`: the checked tables, words sorted by bytes.
DenseParts dense_parts(const NgramTables& sorted, const CodeTables& codes) {
    DenseParts p;
    // Renumbering comes first, because the text, the contexts and the packed runs all follow the
    // word ids. The code tables, though made from the tables before renumbering, still apply: they
    // list score values, not positions.
    p.t = dense::renumbered(sorted, dense::dense_order(sorted));
    p.word_offsets = word_offsets_of(p.t, p.text);
    p.contexts = contexts_of(p.t, codes);
    p.bigrams = dense::pack_runs(p.t.bigram_offsets, p.t.bigram_targets);
    // Packed along the contexts' runs, not the bigrams', since the file keeps offsets for contexts
    // alone. The reader has to unpack with the same offsets.
    p.trigrams = dense::pack_runs(p.contexts.trigram_offsets, p.t.trigram_targets);
    return p;
}

// The sections the dense, packed and narrow forms share, the descriptor
// sections as given (the narrow form's are its own).
template <class Layout>
void put_dense(std::vector<std::byte>& image, const Layout& layout, const DenseParts& p, const CodeTables& codes,
               std::span<const std::byte> bigram_blocks, std::span<const std::byte> trigram_blocks) {
    // The descriptors come in as bytes because their width differs between the forms; the rest is
    // written the same way under whichever layout is passed.
    put_common(image, layout, p.t, p.text, codes, p.contexts);
    put(image, layout.bigram_blocks(), bigram_blocks);
    put(image, layout.bigram_stream(), p.bigrams.stream);
    put(image, layout.bigram_codes(), code_bytes(p.t.bigram_scores, codes.bigram_scores));
    put(image, layout.trigram_blocks(), trigram_blocks);
    put(image, layout.trigram_stream(), p.trigrams.stream);
    put(image, layout.trigram_codes(), code_bytes(p.t.trigram_scores, codes.trigram_scores));
}

std::vector<std::byte> encode_dense(const DenseParts& p, const CodeTables& codes) {
    const std::size_t v = p.t.words.size();
    const std::size_t b = p.t.bigram_targets.size();
    const std::size_t n = p.t.trigram_targets.size();
    const std::size_t c = p.contexts.backoffs.size();
    const DenseLayout layout =
        DenseLayout::of(v, b, n, c, p.text.size(), p.bigrams.stream.size(), p.trigrams.stream.size());
    std::vector<std::byte> image(layout.end);
    std::memcpy(image.data(), dense_magic.data(), dense_magic.size());
    // This order is the one dense_tables reads from byte 8 on; the two stream lengths end up at 24
    // and 28.
    const std::uint32_t counts[6] = {static_cast<std::uint32_t>(v),
                                     static_cast<std::uint32_t>(b),
                                     static_cast<std::uint32_t>(n),
                                     static_cast<std::uint32_t>(c),
                                     static_cast<std::uint32_t>(p.bigrams.stream.size()),
                                     static_cast<std::uint32_t>(p.trigrams.stream.size())};
    put(image, 8, std::span<const std::uint32_t>(counts));
    put_dense(image, layout, p, codes, std::as_bytes(std::span(p.bigrams.blocks)),
              std::as_bytes(std::span(p.trigrams.blocks)));
    // Views into p.t.words, which outlives them here. They are in the dense order, so the index
    // leads to the ids the records use.
    const std::vector<std::string_view> words(p.t.words.begin(), p.t.words.end());
    put(image, layout.word_index(), dense::build_index(words));
    put(image, layout.word_offsets(), p.word_offsets);
    put(image, layout.bigram_offsets(), p.t.bigram_offsets);
    put(image, layout.trigram_offsets(), p.contexts.trigram_offsets);
    return image;
}

// None when an offset table does not pack (dense::pack_offsets), or for
// the narrow form when the descriptors do not narrow (dense::narrow_blocks).
std::optional<std::vector<std::byte>> encode_packed(const DenseParts& p, const CodeTables& codes,
                                                    std::uint64_t stream_bits, bool narrow) {
    // All that can fail is done before the image is allocated, so giving up costs no layout work
    // and the caller can try the next form with the same parts.
    auto word_offsets = dense::pack_offsets(p.word_offsets, stream_bits);
    auto bigrams = dense::pack_offsets(p.t.bigram_offsets, stream_bits);
    auto trigrams = dense::pack_offsets(p.contexts.trigram_offsets, stream_bits);
    if (!word_offsets || !bigrams || !trigrams) return std::nullopt;
    std::optional<std::vector<std::byte>> bigram_blocks, trigram_blocks;
    if (narrow) {
        // packed_tables refuses a narrow file with this many words or more, so such a file must
        // not be written.
        if (p.t.words.size() >= narrow_word_limit) return std::nullopt;
        bigram_blocks = dense::narrow_blocks(p.bigrams.blocks);
        trigram_blocks = dense::narrow_blocks(p.trigrams.blocks);
        if (!bigram_blocks || !trigram_blocks) return std::nullopt;
    }
    PackedLayout::Counts n;
    // Set before PackedLayout::of, since the size of the descriptor sections depends on it.
    n.narrow = narrow;
    n.v = p.t.words.size();
    n.b = p.t.bigram_targets.size();
    n.t = p.t.trigram_targets.size();
    n.c = p.contexts.backoffs.size();
    n.sb = p.bigrams.stream.size();
    n.st = p.trigrams.stream.size();
    n.l = p.text.size();
    n.sw = word_offsets->stream.size();
    n.so = bigrams->stream.size();
    n.sc = trigrams->stream.size();
    const PackedLayout layout = PackedLayout::of(n);
    std::vector<std::byte> image(layout.end);
    const std::string_view magic = narrow ? narrow_magic : packed_magic;
    std::memcpy(image.data(), magic.data(), magic.size());
    // The order must stay that of the `fields` array in packed_tables. The sizes are 64-bit for
    // the layout and are narrowed to the header's 32 bits in the loop below.
    const std::uint64_t all[10] = {n.v, n.b, n.t, n.c, n.sb, n.st, n.l, n.sw, n.so, n.sc};
    std::uint32_t counts[10];
    for (std::size_t k = 0; k < 10; ++k) counts[k] = static_cast<std::uint32_t>(all[k]);
    put(image, 8, std::span<const std::uint32_t>(counts));
    if (narrow) {
        put_dense(image, layout, p, codes, std::span<const std::byte>(*bigram_blocks),
                  std::span<const std::byte>(*trigram_blocks));
    } else {
        put_dense(image, layout, p, codes, std::as_bytes(std::span(p.bigrams.blocks)),
                  std::as_bytes(std::span(p.trigrams.blocks)));
    }
    const std::vector<std::string_view> words(p.t.words.begin(), p.t.words.end());
    // Built by a different function than the dense form's index, so the two sections are not
    // interchangeable even though the words are the same.
    put(image, layout.word_index(), dense::build_packed_index(words));
    put(image, layout.word_offset_blocks(), word_offsets->blocks);
    put(image, layout.word_offset_stream(), word_offsets->stream);
    put(image, layout.bigram_offset_blocks(), bigrams->blocks);
    put(image, layout.bigram_offset_stream(), bigrams->stream);
    put(image, layout.trigram_offset_blocks(), trigrams->blocks);
    put(image, layout.trigram_offset_stream(), trigrams->stream);
    return image;
}

}  // namespace

// Answers by building all three code tables and discarding them, so it costs a pass over the
// scores. It looks at the word count and the distinct values, not at whether the tables are
// otherwise valid.
bool fits_compact(const NgramTables& tables) { return code_tables_of(tables).has_value(); }

Result<std::vector<std::byte>, NgramWriteError> encode_ngram(const NgramTables& t, NgramForm form) {
    return encode_ngram_within(t, form, packed_offset_stream_bits);
}

// The form asked for is not always the one written: narrow falls back to packed, packed to dense,
// and Smallest is compact if the scores can be coded and plain otherwise. The magic in the image
// says which it became. `stream_bits` is passed on to the offset packing and so can bring about
// the last two fallbacks to dense.
Result<std::vector<std::byte>, NgramWriteError> encode_ngram_within(const NgramTables& t, NgramForm form,
                                                                    std::uint64_t stream_bits) {
    // Must come before anything else, because the later steps rely on the rules it establishes.
    if (auto ok = check(t); !ok) return err(std::move(ok).error());
    if (form == NgramForm::Plain) return encode_plain(t);
    auto codes = code_tables_of(t);
    if (codes && (form == NgramForm::Dense || form == NgramForm::Packed || form == NgramForm::Narrow)) {
        // Streams of at most 3 bytes an entry stay within their u32 sizes.
        if (t.words.size() >= dense_word_limit || t.bigram_targets.size() > u32_max / 4 ||
            t.trigram_targets.size() > u32_max / 4) {
            return err(NgramWriteError::invalid("the tables are too large for the dense form"));
        }
        const DenseParts parts = dense_parts(t, *codes);
        if (form == NgramForm::Narrow) {
            if (auto image = encode_packed(parts, *codes, stream_bits, true)) return std::move(*image);
        }
        if (form == NgramForm::Packed || form == NgramForm::Narrow) {
            if (auto image = encode_packed(parts, *codes, stream_bits, false)) return std::move(*image);
        }
        return encode_dense(parts, *codes);
    }
    // Reached for the compact and smallest forms, as the block above returns for the other coded
    // ones.
    if (codes) return encode_compact(t, *codes);
    // Without code tables a specific coded form is an error and is not quietly replaced by a plain
    // file. Smallest alone accepts that.
    if (form != NgramForm::Smallest) {
        return err(NgramWriteError::invalid("the scores do not fit the compact form"));
    }
    return encode_plain(t);
}

// The whole image is encoded in memory first, so invalid tables return an error before the path is
// touched.
Result<void, NgramWriteError> write_ngram(const std::filesystem::path& path, const NgramTables& tables,
                                          NgramForm form) {
    auto image = encode_ngram(tables, form);
    if (!image) return err(std::move(image).error());
    return detail::replace_file(path, *image);
}

// ---- builder -----------------------------------------------------------------

bool NgramBuilder::add(std::span<const std::string_view> words, double score, double backoff) {
    // Refused n-grams are counted across the builder's life, and build copies the count into its
    // report. Returning true means the n-gram was stored, not that build will keep it.
    if (words.empty() || words.size() > 3) {
        ++bad_order_;
        return false;
    }
    Gram g;
    g.order = static_cast<std::uint8_t>(words.size());
    // The text is copied, so the caller's views may end after the call.
    for (std::size_t i = 0; i < words.size(); ++i) g.words[i] = words[i];
    g.score = quantise(score);
    g.backoff = quantise(backoff);
    grams_.push_back(std::move(g));
    return true;
}

// Works in three passes that depend on each other: words first, then bigrams by word id, then
// trigrams by bigram record. The collected n-grams are kept, so calling it again without further
// adds gives the same tables and a fresh report.
NgramTables NgramBuilder::build() {
    report_ = BuildReport{};
    report_.bad_order = bad_order_;
    NgramTables out;

    // The vocabulary: the unigrams by bytes; of a word given twice the first stays.
    std::vector<const Gram*> unigrams;
    // The pointers go into grams_, which must not grow while build runs.
    for (const Gram& g : grams_) {
        if (g.order == 1) unigrams.push_back(&g);
    }
    std::stable_sort(unigrams.begin(), unigrams.end(),
                     [](const Gram* a, const Gram* b) { return a->words[0] < b->words[0]; });
    for (const Gram* g : unigrams) {
        // After sorting, equal words are neighbours, so comparing with the last kept one is
        // enough. A word given three times counts as two duplicates.
        if (!out.words.empty() && out.words.back() == g->words[0]) {
            ++report_.duplicate;
            continue;
        }
        out.words.push_back(g->words[0]);
        out.unigram_scores.push_back(g->score);
        out.unigram_backoffs.push_back(g->backoff);
    }
    // A binary search, valid once the vocabulary is complete and sorted. An id is the position in
    // out.words.
    auto index_of = [&](const std::string& word) -> std::optional<std::uint32_t> {
        auto it = std::lower_bound(out.words.begin(), out.words.end(), word);
        if (it == out.words.end() || *it != word) return std::nullopt;
        return static_cast<std::uint32_t>(it - out.words.begin());
    };

    struct Keyed {
        std::uint32_t context = 0;  // first word (bigram) or bigram record (trigram)
        std::uint32_t target = 0;
        const Gram* gram = nullptr;
    };
    // Stable, so that of an n-gram given twice the first stays.
    auto sort_unique = [&](std::vector<Keyed>& list) {
        auto key = [](const Keyed& k) { return std::tie(k.context, k.target); };
        std::stable_sort(list.begin(), list.end(), [&](const Keyed& a, const Keyed& b) { return key(a) < key(b); });
        // unique keeps the first of equal neighbours, here the one added earliest, whatever the
        // scores are. Keys (0,1), (0,1), (2,0) leave two entries and add one duplicate.
        auto end = std::unique(list.begin(), list.end(), [&](const Keyed& a, const Keyed& b) { return key(a) == key(b); });
        report_.duplicate += static_cast<std::size_t>(list.end() - end);
        list.erase(end, list.end());
    };
    // Counts each context's records one place to the right, then sums up. Contexts 0, 0, 2 out of
    // three give counts 0, 2, 0, 1 and offsets 0, 2, 2, 3, so context 1 gets an empty run.
    auto offsets_of = [](const std::vector<Keyed>& list, std::size_t contexts) {
        std::vector<std::uint32_t> offsets(contexts + 1, 0);
        for (const Keyed& k : list) ++offsets[k.context + 1];
        for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
        return offsets;
    };

    std::vector<Keyed> bigrams;
    for (const Gram& g : grams_) {
        if (g.order != 2) continue;
        auto first = index_of(g.words[0]);
        auto second = index_of(g.words[1]);
        if (!first || !second) {
            // Counted once however many of its words are missing. Such an n-gram never reaches
            // sort_unique, so repeats of it count here and not as duplicates.
            ++report_.unknown_word;
            continue;
        }
        bigrams.push_back({*first, *second, &g});
    }
    // Sorting comes before the offsets and the arrays below, since a bigram's position in this
    // list becomes its record number.
    sort_unique(bigrams);
    out.bigram_offsets = offsets_of(bigrams, out.words.size());
    for (const Keyed& k : bigrams) {
        out.bigram_targets.push_back(k.target);
        out.bigram_scores.push_back(k.gram->score);
        out.bigram_backoffs.push_back(k.gram->backoff);
    }

    std::vector<Keyed> trigrams;
    for (const Gram& g : grams_) {
        if (g.order != 3) continue;
        auto first = index_of(g.words[0]);
        auto second = index_of(g.words[1]);
        auto third = index_of(g.words[2]);
        if (!first || !second || !third) {
            ++report_.unknown_word;
            continue;
        }
        // A trigram hangs off the record of its first two words.
        auto run_begin = out.bigram_targets.begin() + out.bigram_offsets[*first];
        auto run_end = out.bigram_targets.begin() + out.bigram_offsets[*first + 1];
        // Targets ascend within a run thanks to the sort by context and target, so the second word
        // can be found by binary search.
        auto it = std::lower_bound(run_begin, run_end, *second);
        if (it == run_end || *it != *second) {
            // Both words are known but their bigram was not given, so there is no record to attach
            // the trigram to. It is dropped, and no bigram is made up for it.
            ++report_.missing_prefix;
            continue;
        }
        // The record number counts from the start of all bigrams, not from the start of the first
        // word's run, because trigram offsets are indexed by record.
        trigrams.push_back({static_cast<std::uint32_t>(it - out.bigram_targets.begin()), *third, &g});
    }
    sort_unique(trigrams);
    out.trigram_offsets = offsets_of(trigrams, out.bigram_targets.size());
    // A trigram's back-off is quantised by add like the others but not written here, as the tables
    // have no place for it.
    for (const Keyed& k : trigrams) {
        out.trigram_targets.push_back(k.target);
        out.trigram_scores.push_back(k.gram->score);
    }
    return out;
}

}  // namespace veltrana::lm::trigram
