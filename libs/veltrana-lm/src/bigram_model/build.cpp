// Building the bigram tables from the two text files.

#include "veltrana-lm/bigram_model.hpp"

#include "map_error.hpp"
#include "text_lines.hpp"

#include "veltrana-format/hash/index.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace veltrana::lm::bigram_model {
namespace {

namespace log = base::log;
using base::err;
using base::Result;

// These texts become the message of LmLoadError::bad_line, which adds the file name and the line
// number.
constexpr std::string_view expected_unigram = "expected word<TAB>count";
constexpr std::string_view expected_pair = "expected word<TAB>word<TAB>count";
constexpr std::string_view bad_count = "count is not a number";
constexpr std::string_view word_too_long = "word too long";
constexpr std::string_view too_many_words = "too many words";
// What reading a text file that is not UTF-8 reports, in the system's words.
constexpr std::string_view not_utf8 = "stream did not contain valid UTF-8";

// The field is trimmed and may carry a plus sign, so " +12 " reads as 12. An empty optional makes
// the caller reject the line with bad_count.
std::optional<std::uint32_t> parse_count(std::string_view field) {
    auto n = base::numbers::parse_int<std::uint32_t>(base::text::trim(field), base::numbers::PlusSign::Allowed);
    if (!n) return std::nullopt;
    return *n;
}

// The file's text, copied: the tables keep only what they build from it.
Result<std::string, LmLoadError> read_text(const std::filesystem::path& path) {
    auto file = base::mmap::MappedFile::open(path);
    if (!file) return err(detail::map_error(file.error()));
    if (!base::text::is_valid_utf8(file->text())) return err(LmLoadError::io(std::string(not_utf8)));
    return std::string(file->text());
}

// A line of the pair file with both words replaced by their indices in the word table. `previous`
// chooses the run the pair belongs to; `word` and `count` become its SuccessorEntry.
struct Pair {
    std::uint32_t previous = 0;
    std::uint32_t word = 0;
    std::uint32_t count = 0;
};

}  // namespace

// Both texts are read before any line is parsed, so an unreadable pair file is reported ahead of a
// bad line in the unigram file. The strings live in this frame until from_tsv returns, which it
// needs because it works on views into them.
Result<BigramModel, LmLoadError> BigramModel::load(const std::filesystem::path& unigram_path,
                                                   const std::filesystem::path& pair_path) {
    auto unigrams = read_text(unigram_path);
    if (!unigrams) return err(std::move(unigrams).error());
    auto pairs = read_text(pair_path);
    if (!pairs) return err(std::move(pairs).error());
    return from_tsv(*unigrams, *pairs);
}

// The unigram text is read first, since it alone defines the vocabulary and the indices that the
// pair lines are resolved against. The pairs are then sorted into one run per previous word, and
// the finished tables are moved into the model. The first bad line of either text ends the build
// with an error.
Result<BigramModel, LmLoadError> BigramModel::from_tsv(std::string_view unigram_text, std::string_view pair_text) {
    // The word arena is a UTF-8 section; text handed in by a C++ caller is
    // not known to be UTF-8 the way a read file is.
    if (!base::text::is_valid_utf8(unigram_text) || !base::text::is_valid_utf8(pair_text)) {
        return err(LmLoadError::io(std::string(not_utf8)));
    }

    std::string arena;
    std::vector<WordEntry> entries;
    // The keys are views into unigram_text, not into the arena: the arena reallocates as it grows,
    // which would leave views into it dangling.
    std::unordered_map<std::string_view, std::uint32_t> index;
    // The line callbacks can only return a bool, so the error is parked here and looked at after
    // each walk.
    std::optional<LmLoadError> failure;
    auto reject = [&](std::string_view file, std::size_t number, std::string_view message) {
        failure = LmLoadError::bad_line(file, number, message);
        return false;
    };

    detail::for_each_data_line(unigram_text, [&](std::size_t number, std::string_view line) {
        auto fail = [&](std::string_view message) { return reject(unigram_file_name, number, message); };
        std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return fail(expected_unigram);
        std::string_view word = line.substr(0, tab);
        // Everything after the first TAB goes to parse_count, unlike a pair line, whose count ends
        // at the next TAB.
        auto count = parse_count(line.substr(tab + 1));
        if (!count) return fail(bad_count);
        // WordEntry keeps the length in 16 bits, so 65535 bytes is the longest word that the cast
        // below stores unchanged.
        if (word.size() > std::numeric_limits<std::uint16_t>::max()) return fail(word_too_long);
        // A word given twice keeps the count of its first line. The later line is skipped, but
        // only after its own count and length have passed the checks above.
        if (index.contains(word)) return true;
        // Indices and arena offsets are u32, and the hash index holds fewer
        // than u32::MAX entries.
        if (entries.size() + 1 >= format::hash::empty_slot ||
            arena.size() + word.size() > std::numeric_limits<std::uint32_t>::max()) {
            return fail(too_many_words);
        }
        auto i = static_cast<std::uint32_t>(entries.size());
        // The offset is the arena's size before the word is appended, so this must come before the
        // append. With "ab" already stored, "cde" gets offset 2 and length 3, and the arena grows
        // to 5 bytes.
        entries.push_back({static_cast<std::uint32_t>(arena.size()), *count, static_cast<std::uint16_t>(word.size()), 0});
        arena += word;
        index.emplace(word, i);
        return true;
    });
    if (failure) return err(std::move(*failure));

    std::vector<Pair> pairs;
    detail::for_each_data_line(pair_text, [&](std::size_t number, std::string_view line) {
        auto fail = [&](std::string_view message) { return reject(pair_file_name, number, message); };
        std::size_t first_tab = line.find('\t');
        // A missing first TAB is carried on as npos, so the one test below catches a line with no
        // TAB as well as a line with one.
        std::size_t second_tab = first_tab == std::string_view::npos ? first_tab : line.find('\t', first_tab + 1);
        if (second_tab == std::string_view::npos) return fail(expected_pair);
        std::string_view previous = line.substr(0, first_tab);
        std::string_view word = line.substr(first_tab + 1, second_tab - first_tab - 1);
        std::string_view rest = line.substr(second_tab + 1);
        // Further columns are ignored: a rest of "5<TAB>x" gives 5. Without another TAB, find
        // returns npos and substr takes the whole rest.
        auto count = parse_count(rest.substr(0, rest.find('\t')));
        if (!count) return fail(bad_count);
        auto p = index.find(previous);
        auto w = index.find(word);
        // A pair naming a word outside the vocabulary is dropped without an error, though its
        // count must still parse.
        if (p != index.end() && w != index.end()) pairs.push_back({p->second, w->second, *count});
        return true;
    });
    if (failure) return err(std::move(*failure));

    // Stable, so that of a pair given twice the first line's count stays.
    auto key = [](const Pair& x) { return std::tie(x.previous, x.word); };
    // Sorting by previous word puts each run in one piece, and ascending words within a run are
    // what the binary search in score_after relies on. It also brings equal pairs side by side, as
    // std::unique needs.
    std::stable_sort(pairs.begin(), pairs.end(), [&](const Pair& a, const Pair& b) { return key(a) < key(b); });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [&](const Pair& a, const Pair& b) { return key(a) == key(b); }),
                pairs.end());

    // Counting each pair one place to the right and then summing turns the counts into run starts.
    // For three words and the pairs (0,1), (0,2), (2,0) the counts are 0 2 0 1 and the sums 0 2 2
    // 3: word 0 owns entries 0 and 1, word 1 an empty run, word 2 entry 2.
    std::vector<std::uint32_t> offsets(entries.size() + 1, 0);
    for (const Pair& x : pairs) ++offsets[x.previous + 1];
    for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
    std::vector<SuccessorEntry> successors;
    successors.reserve(pairs.size());
    for (const Pair& x : pairs) successors.push_back({x.word, x.count});

    // The callback reads the words back out of the arena, so the index has to be built before the
    // arena and the entries are moved away below.
    auto slots = format::hash::build(entries.size(), [&](std::uint32_t i) {
        return std::string_view(arena).substr(entries[i].offset, entries[i].length);
    });

    // The words are pieces of UTF-8 text cut at TABs and line ends, which are
    // character boundaries, so the arena is UTF-8 as well.
    BigramModel model;
    model.text_ = std::move(*format::view::SectionBytes::owned(std::move(arena)));
    model.entries_ = format::view::Table<WordEntry>(std::move(entries));
    model.hash_index_ = format::view::Table<std::uint32_t>(std::move(slots));
    model.offsets_ = format::view::Table<std::uint32_t>(std::move(offsets));
    model.successor_entries_ = format::view::Table<SuccessorEntry>(std::move(successors));
    // This looks up the start token through find_word, so the text, entries and hash index must
    // already be in place.
    model.compute_totals();
    VLOG_DEBUG("veltrana_lm::bigram_model", "语言模型加载完成", log::field("words", model.word_table()),
               log::field("bigrams", model.successor_table()));
    return model;
}

}  // namespace veltrana::lm::bigram_model
