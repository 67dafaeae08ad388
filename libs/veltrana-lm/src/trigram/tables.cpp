// Reading a ".ngram" file of either form back into its tables, for the data
// tools: converting a plain file to the compact form, and comparing both.

#include "veltrana-lm/trigram/writer.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include "trigram/dense_parts.hpp"

#include "veltrana-base/file/read.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace veltrana::lm::trigram {
namespace {

using base::err;
using base::Result;

// Loads a whole n-gram file into memory and rebuilds NgramTables from it, choosing the reader by
// the magic the file starts with. read_tables wraps the bytes in an Image and passes it to the
// plain, compact, dense or packed reader, the last of which also takes the narrow form. A reader
// takes its counts from the header, derives the section places from them, compares the layout's
// end with the file size and copies the sections out. The dense and packed readers meet in
// dense_tables_of, which unpacks the targets and puts the words back into byte order. A failure
// comes back as an io or corrupt error, without partial tables.
constexpr std::string_view unreadable = "n-gram file is shorter than its counts";

// A view of the file's bytes that checks bounds on each typed read. It does not own them, so the
// buffer behind the view must outlive it. Values are copied with memcpy, so a section need not be
// aligned for T.
class Image {
public:
    explicit Image(std::string_view bytes) : bytes_(bytes) {}

    template <class T>
    bool read(std::vector<T>& out, std::uint64_t at, std::uint64_t n) const {
        // The first test keeps the subtraction from wrapping, and dividing instead of computing n
        // * sizeof(T) keeps a huge count from overflowing. With 10 bytes, at = 4 and a 4-byte T,
        // (10 - 4) / 4 = 1, so n = 1 is read and n = 2 refused. On refusal `out` is left as it
        // was.
        if (at > bytes_.size() || (bytes_.size() - at) / sizeof(T) < n) return false;
        out.resize(n);
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (n > 0) std::memcpy(out.data(), bytes_.data() + at, n * sizeof(T));
        return true;
    }
    // Yields 0 when the four bytes are not all inside the image, so a caller cannot tell a missing
    // field from a stored 0. The readers therefore still compare the layout's end with the image
    // size before they use the sections.
    std::uint32_t u32(std::uint64_t at) const {
        std::uint32_t v = 0;
        if (at <= bytes_.size() && bytes_.size() - at >= 4) std::memcpy(&v, bytes_.data() + at, sizeof v);
        return v;
    }
    std::string_view bytes() const { return bytes_; }

private:
    std::string_view bytes_;
};

// Word i is the text between offsets i and i + 1, hence v + 1 offsets for v words. Offsets 0, 3, 5
// over "theto" give "the" and "to". The words are appended, so `out.words` has to be empty on
// entry.
bool read_words(const Image& image, std::uint64_t offsets_at, std::uint64_t text_at, std::uint64_t v,
                NgramTables& out) {
    std::vector<std::uint32_t> offsets;
    if (!image.read(offsets, offsets_at, v + 1)) return false;
    // Reserved after the offsets were read, so by now v is known to be backed by bytes in the file
    // and a damaged count cannot ask for arbitrary memory.
    out.words.reserve(v);
    for (std::uint64_t i = 0; i < v; ++i) {
        // Both tests must precede substr: a decreasing pair would wrap the unsigned length, and a
        // start past the end would throw. The sum is taken in 64 bits, so a large text_at does not
        // wrap.
        if (offsets[i] > offsets[i + 1] || text_at + offsets[i + 1] > image.bytes().size()) return false;
        out.words.emplace_back(image.bytes().substr(text_at + offsets[i], offsets[i + 1] - offsets[i]));
    }
    return true;
}

Result<NgramTables, LmLoadError> plain_tables(const Image& image) {
    const std::uint64_t v = image.u32(8), b = image.u32(12), t = image.u32(16);
    // The text length has no header field of its own. It is the last word offset, entry v of the
    // table right after the header: for v = 2 the entries lie at +0, +4 and +8, and the one at +8
    // is read.
    const NgramLayout layout = NgramLayout::of(v, b, t, image.u32(ngram_header_size + 4 * v));
    NgramTables out;
    if (layout.end > image.bytes().size() || !read_words(image, layout.word_offsets(), layout.text(), v, out) ||
        !image.read(out.unigram_scores, layout.unigram_scores(), v) ||
        !image.read(out.unigram_backoffs, layout.unigram_backoffs(), v) ||
        !image.read(out.bigram_offsets, layout.bigram_offsets(), v + 1) ||
        !image.read(out.bigram_targets, layout.bigram_targets(), b) ||
        !image.read(out.bigram_scores, layout.bigram_scores(), b) ||
        !image.read(out.bigram_backoffs, layout.bigram_backoffs(), b) ||
        !image.read(out.trigram_offsets, layout.trigram_offsets(), b + 1) ||
        !image.read(out.trigram_targets, layout.trigram_targets(), t) ||
        !image.read(out.trigram_scores, layout.trigram_scores(), t)) {
        return err(LmLoadError::corrupt(unreadable));
    }
    return out;
}

// The back-offs and trigram runs of every bigram from the contexts.
bool read_contexts(std::span<const std::uint64_t> marks, std::span<const std::uint8_t> backoff_codes,
                   std::span<const std::uint32_t> context_offsets, std::span<const std::int16_t> codes,
                   std::uint64_t t, NgramTables& out) {
    // The bigram count comes from the targets, so they must be filled in before this is called.
    // The result has a back-off and a run for each bigram, although the file holds them for
    // contexts alone.
    const std::uint64_t b = out.bigram_targets.size();
    const std::uint64_t c = backoff_codes.size();
    out.bigram_backoffs.assign(b, 0);
    out.trigram_offsets.assign(b + 1, 0);
    std::uint64_t context = 0;
    for (std::uint64_t j = 0; j < b; ++j) {
        // `context` counts the contexts met so far, so a bigram that is none gets the start of the
        // next context's run and its own run is empty. With three bigrams, the first and third
        // marked, and context offsets 0, 2, 5, the result is 0, 2, 2, 5: runs of two, none and
        // three trigrams.
        out.trigram_offsets[j] = context < c + 1 ? context_offsets[context] : static_cast<std::uint32_t>(t);
        // A clear bit leaves the back-off at the 0 assigned above and does not advance `context`.
        if ((marks[j / marks_per_word] >> (j % marks_per_word) & 1) == 0) continue;
        // More marks than stored contexts would index past the back-off codes and the offsets.
        if (context >= c) return false;
        out.bigram_backoffs[j] = codes[compact_codes * static_cast<std::size_t>(ScoreTable::BigramBackoff) +
                                       backoff_codes[context]];
        ++context;
    }
    out.trigram_offsets[b] = static_cast<std::uint32_t>(t);
    return true;
}

// The dense or packed form's sections, read as they lie.
struct DenseSections {
    NgramTables out;  // words, unigrams and bigram offsets so far
    std::vector<std::uint32_t> context_offsets;
    std::vector<std::uint64_t> bigram_blocks, trigram_blocks, marks;
    std::vector<std::byte> bigram_stream, trigram_stream;
    std::vector<std::uint8_t> bigram_codes, trigram_codes, backoff_codes;
    // Three tables of compact_codes values laid end to end: a ScoreTable value selects the table,
    // a code the entry in it.
    std::vector<std::int16_t> codes;
};

// The sections both forms share, under either layout's places; the
// descriptors only when `with_blocks` (the narrow form's are its own).
template <class Layout>
bool read_dense_common(const Image& image, const Layout& layout, std::uint64_t v, std::uint64_t b, std::uint64_t t,
                       std::uint64_t c, std::uint64_t sb, std::uint64_t st, DenseSections& d,
                       bool with_blocks = true) {
    // The chain stops at the first section that does not fit. The context ranks are left unread
    // because read_contexts finds a context's number by counting marks. Word, bigram and context
    // offsets are the caller's work, since the dense form stores them raw and the packed form
    // compressed. Without `with_blocks` the caller must have filled both descriptor vectors
    // already.
    return image.read(d.out.unigram_scores, layout.unigram_scores(), v) &&
           image.read(d.out.unigram_backoffs, layout.unigram_backoffs(), v) &&
           (!with_blocks || image.read(d.bigram_blocks, layout.bigram_blocks(), DenseLayout::block_count(b))) &&
           image.read(d.bigram_stream, layout.bigram_stream(), sb) &&
           image.read(d.bigram_codes, layout.bigram_codes(), b) &&
           image.read(d.codes, layout.score_tables(), 3 * compact_codes) &&
           image.read(d.marks, layout.context_marks(), CompactLayout::mark_words(b)) &&
           image.read(d.backoff_codes, layout.context_backoffs(), c) &&
           (!with_blocks || image.read(d.trigram_blocks, layout.trigram_blocks(), DenseLayout::block_count(t))) &&
           image.read(d.trigram_stream, layout.trigram_stream(), st) &&
           image.read(d.trigram_codes, layout.trigram_codes(), t);
}

// The tables of the dense or packed form's sections, words by bytes again.
Result<NgramTables, LmLoadError> dense_tables_of(DenseSections d, std::uint64_t v, std::uint64_t b, std::uint64_t t) {
    // Expects the words, unigrams, bigram offsets and context offsets to be present; both offset
    // tables must be non-empty for back() below. `d` is taken by value, so its vectors can be
    // moved from and changed freely.
    NgramTables& out = d.out;
    constexpr std::string_view inconsistent = "n-gram sections are inconsistent";
    if (out.bigram_offsets.back() != b || d.context_offsets.back() != t) return err(LmLoadError::corrupt(inconsistent));
    auto bigram_targets = dense::unpack_runs(out.bigram_offsets, d.bigram_blocks, d.bigram_stream);
    auto trigram_targets = dense::unpack_runs(d.context_offsets, d.trigram_blocks, d.trigram_stream);
    if (!bigram_targets || !trigram_targets) return err(LmLoadError::corrupt(inconsistent));
    out.bigram_targets = std::move(*bigram_targets);
    out.trigram_targets = std::move(*trigram_targets);
    auto value = [&](ScoreTable table, std::uint8_t code) {
        return d.codes[compact_codes * static_cast<std::size_t>(table) + code];
    };
    for (std::uint8_t code : d.bigram_codes) out.bigram_scores.push_back(value(ScoreTable::BigramScore, code));
    for (std::uint8_t code : d.trigram_codes) out.trigram_scores.push_back(value(ScoreTable::TrigramScore, code));
    // Has to follow the move of the bigram targets, whose number read_contexts uses as the bigram
    // count.
    if (!read_contexts(d.marks, d.backoff_codes, d.context_offsets, d.codes, t, out)) {
        return err(LmLoadError::corrupt(inconsistent));
    }
    // Back to the words' order by bytes; runs out of order or a target
    // beyond the words (a damaged file) cannot be renumbered.
    auto ordered = [](std::span<const std::uint32_t> offsets) {
        return std::is_sorted(offsets.begin(), offsets.end()) && (offsets.empty() || offsets.front() == 0);
    };
    // The last offsets are already known to be b and t, so starting at 0 and never decreasing
    // makes the runs divide the records without gap or overlap.
    if (!ordered(out.bigram_offsets) || !ordered(out.trigram_offsets)) return err(LmLoadError::corrupt(inconsistent));
    for (std::uint32_t w : out.bigram_targets) {
        if (w >= v) return err(LmLoadError::corrupt(inconsistent));
    }
    for (std::uint32_t w : out.trigram_targets) {
        if (w >= v) return err(LmLoadError::corrupt(inconsistent));
    }
    // by_bytes lists the stored ids in byte order and new_of is its inverse, from stored id to new
    // id. Stored words "to", "a", "of" give by_bytes 1, 2, 0 and new_of 2, 0, 1, so "to" moves
    // from id 0 to id 2.
    std::vector<std::uint32_t> by_bytes(v);
    for (std::uint32_t i = 0; i < v; ++i) by_bytes[i] = i;
    std::stable_sort(by_bytes.begin(), by_bytes.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return out.words[a] < out.words[b]; });
    std::vector<std::uint32_t> new_of(v);
    for (std::uint32_t n = 0; n < v; ++n) new_of[by_bytes[n]] = n;
    return dense::renumbered(out, new_of);
}

// The header holds six counts from byte 8 on, the last two being the byte lengths of the bigram
// and trigram target streams, without which the later sections cannot be placed. The word offsets
// are raw here, so the text length is again their last entry.
Result<NgramTables, LmLoadError> dense_tables(const Image& image) {
    const std::uint64_t v = image.u32(8), b = image.u32(12), t = image.u32(16), c = image.u32(20);
    const std::uint64_t sb = image.u32(24), st = image.u32(28);
    const DenseLayout layout = DenseLayout::of(v, b, t, c, image.u32(dense_header_size + 4 * v), sb, st);
    DenseSections d;
    if (layout.end > image.bytes().size() || !read_words(image, layout.word_offsets(), layout.text(), v, d.out) ||
        !image.read(d.out.bigram_offsets, layout.bigram_offsets(), v + 1) ||
        !image.read(d.context_offsets, layout.trigram_offsets(), c + 1) ||
        !read_dense_common(image, layout, v, b, t, c, sb, st, d)) {
        return err(LmLoadError::corrupt(unreadable));
    }
    return dense_tables_of(std::move(d), v, b, t);
}

Result<NgramTables, LmLoadError> packed_tables(const Image& image, bool narrow) {
    PackedLayout::Counts n;
    // The order is the file's and must match the array encode_packed writes: field k lies at 8 + 4
    // * k, so n.l, the text length, is at 32 and n.sc at 44. The text length needs a field here
    // because the word offsets are compressed.
    std::uint64_t* fields[] = {&n.v, &n.b, &n.t, &n.c, &n.sb, &n.st, &n.l, &n.sw, &n.so, &n.sc};
    for (std::size_t k = 0; k < 10; ++k) *fields[k] = image.u32(8 + 4 * k);
    n.narrow = narrow;
    const PackedLayout layout = PackedLayout::of(n);
    DenseSections d;
    if (narrow && n.v >= narrow_word_limit) return err(LmLoadError::corrupt(unreadable));
    // `section` makes its spans without a check of its own and relies on this condition. When the
    // layout does not fit, the block is skipped and the size test further down returns the error.
    if (narrow && layout.end <= image.bytes().size()) {
        // The descriptors widened to the packed form's, read below as its.
        auto section = [&](std::uint64_t at, std::uint64_t entries) {
            return std::as_bytes(std::span(image.bytes().data() + at, PackedLayout::blocks_size(entries, true)));
        };
        auto bigram_blocks = dense::widen_blocks(section(layout.bigram_blocks(), n.b), n.b);
        auto trigram_blocks = dense::widen_blocks(section(layout.trigram_blocks(), n.t), n.t);
        if (!bigram_blocks || !trigram_blocks) return err(LmLoadError::corrupt(unreadable));
        d.bigram_blocks = std::move(*bigram_blocks);
        d.trigram_blocks = std::move(*trigram_blocks);
    }
    // These hold the compressed offset tables. The target descriptors of the same names live in
    // `d`, and the two kinds must not be mixed up.
    std::vector<std::uint64_t> word_blocks, bigram_blocks, trigram_blocks;
    std::vector<std::byte> word_stream, bigram_stream, trigram_stream;
    if (layout.end > image.bytes().size() || image.bytes().size() < packed_header_size ||
        !image.read(word_blocks, layout.word_offset_blocks(), DenseLayout::block_count(n.v + 1)) ||
        !image.read(word_stream, layout.word_offset_stream(), n.sw) ||
        !image.read(bigram_blocks, layout.bigram_offset_blocks(), DenseLayout::block_count(n.v + 1)) ||
        !image.read(bigram_stream, layout.bigram_offset_stream(), n.so) ||
        !image.read(trigram_blocks, layout.trigram_offset_blocks(), DenseLayout::block_count(n.c + 1)) ||
        !image.read(trigram_stream, layout.trigram_offset_stream(), n.sc) ||
        !read_dense_common(image, layout, n.v, n.b, n.t, n.c, n.sb, n.st, d, !narrow)) {
        return err(LmLoadError::corrupt(unreadable));
    }
    auto word_offsets = dense::unpack_offsets(n.v + 1, word_blocks, word_stream);
    auto bigram_offsets = dense::unpack_offsets(n.v + 1, bigram_blocks, bigram_stream);
    auto context_offsets = dense::unpack_offsets(n.c + 1, trigram_blocks, trigram_stream);
    if (!word_offsets || !bigram_offsets || !context_offsets) {
        return err(LmLoadError::corrupt("n-gram sections are inconsistent"));
    }
    d.out.words.reserve(n.v);
    for (std::uint64_t i = 0; i < n.v; ++i) {
        const std::uint32_t begin = (*word_offsets)[i], end = (*word_offsets)[i + 1];
        // Unpacked offsets are checked like raw ones, but against the text length from the header,
        // so a word cannot reach into the section after the text.
        if (begin > end || end > n.l) return err(LmLoadError::corrupt(unreadable));
        d.out.words.emplace_back(image.bytes().substr(layout.text() + begin, end - begin));
    }
    d.out.bigram_offsets = std::move(*bigram_offsets);
    d.context_offsets = std::move(*context_offsets);
    return dense_tables_of(std::move(d), n.v, n.b, n.t);
}

// A bigram or trigram record here is one 32-bit value with the target id in the low bits and the
// score's code above them. The ids already follow the words' byte order, so no renumbering is
// needed at the end.
Result<NgramTables, LmLoadError> compact_tables(const Image& image) {
    const std::uint64_t v = image.u32(8), b = image.u32(12), t = image.u32(16), c = image.u32(20);
    const CompactLayout layout = CompactLayout::of(v, b, t, c, image.u32(ngram_header_size + 4 * v));
    NgramTables out;
    std::vector<std::uint32_t> bigrams, trigrams, context_offsets, ranks;
    std::vector<std::int16_t> codes;
    std::vector<std::uint64_t> marks;
    std::vector<std::uint8_t> backoff_codes;
    const std::uint64_t mark_words = CompactLayout::mark_words(b);
    if (layout.end > image.bytes().size() || !read_words(image, layout.word_offsets(), layout.text(), v, out) ||
        !image.read(out.unigram_scores, layout.unigram_scores(), v) ||
        !image.read(out.unigram_backoffs, layout.unigram_backoffs(), v) ||
        !image.read(out.bigram_offsets, layout.bigram_offsets(), v + 1) || !image.read(bigrams, layout.bigrams(), b) ||
        !image.read(codes, layout.score_tables(), 3 * compact_codes) ||
        !image.read(marks, layout.context_marks(), mark_words) ||
        !image.read(backoff_codes, layout.context_backoffs(), c) ||
        !image.read(context_offsets, layout.trigram_offsets(), c + 1) || !image.read(trigrams, layout.trigrams(), t)) {
        return err(LmLoadError::corrupt(unreadable));
    }
    auto value = [&](ScoreTable table, std::uint32_t code) {
        return codes[compact_codes * static_cast<std::size_t>(table) + (code & 0xFF)];
    };
    for (std::uint32_t packed : bigrams) {
        out.bigram_targets.push_back(packed & compact_id_mask);
        out.bigram_scores.push_back(value(ScoreTable::BigramScore, packed >> compact_code_shift));
    }
    // Runs after the bigram loop, because the number of bigrams is taken from the targets pushed
    // there.
    if (!read_contexts(marks, backoff_codes, context_offsets, codes, t, out)) {
        return err(LmLoadError::corrupt("n-gram sections are inconsistent"));
    }
    for (std::uint32_t packed : trigrams) {
        out.trigram_targets.push_back(packed & compact_id_mask);
        out.trigram_scores.push_back(value(ScoreTable::TrigramScore, packed >> compact_code_shift));
    }
    return out;
}

}  // namespace

// A file that cannot be read gives an io error, one whose contents do not fit gives a corrupt
// error. The readers copy what they need, so the returned tables stay valid after the file's bytes
// are released here.
Result<NgramTables, LmLoadError> read_tables(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto bytes = base::file::read_regular(path, max_bytes);
    if (!bytes) return err(LmLoadError::io(bytes.error().describe()));
    const Image image(*bytes);
    // substr cuts its length to what is there, so a file shorter than the magic gives a shorter
    // string that matches nothing, not an exception.
    const std::string_view magic = image.bytes().substr(0, ngram_magic.size());
    if (image.bytes().size() < ngram_header_size ||
        (magic != ngram_magic && magic != compact_magic && magic != dense_magic && magic != packed_magic &&
         magic != narrow_magic)) {
        return err(LmLoadError::corrupt("not a .ngram file"));
    }
    if (magic == packed_magic || magic == narrow_magic) return packed_tables(image, magic == narrow_magic);
    if (magic == dense_magic) return dense_tables(image);
    return magic == compact_magic ? compact_tables(image) : plain_tables(image);
}

}  // namespace veltrana::lm::trigram
