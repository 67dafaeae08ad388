#pragma once
// The bigram model: unigram and pair counts of words, smoothed into
// P(word | previous) = 0.2·c(w)/N + 0.8·c(p, w)/c(p).
//
// It comes from a container of data kind 2 ("lm.vt"), whose tables stay in
// the mapping and are checked once when opened, or from the two text files
// "lm-unigram.tsv" (word TAB count) and "lm-bigram.tsv" (previous TAB word
// TAB count), built into the same tables in memory. The system only reads
// containers; write_container is for the data tools.
//
// Container sections, all little-endian, V words:
//   WORD  the words' UTF-8 bytes, back to back
//   ENTR  V WordEntry records (12 bytes)
//   HASH  the standard hash index over the words (u32 slots)
//   OFFS  V + 1 u32 run boundaries into SUCC
//   SUCC  SuccessorEntry records (8 bytes), grouped by preceding word and
//         sorted by following word within each group

#include "veltrana-lm/error.hpp"
#include "veltrana-lm/language_model.hpp"

#include "veltrana-format/file.hpp"
#include "veltrana-format/view/section_bytes.hpp"
#include "veltrana-format/view/table.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::lm::bigram_model {

inline constexpr format::file::Tag word_tag = format::file::tag("WORD");
inline constexpr format::file::Tag entry_tag = format::file::tag("ENTR");
inline constexpr format::file::Tag hash_tag = format::file::tag("HASH");
inline constexpr format::file::Tag offsets_tag = format::file::tag("OFFS");
inline constexpr format::file::Tag successor_tag = format::file::tag("SUCC");

// The file names that line errors name, whatever the real files are called.
inline constexpr std::string_view unigram_file_name = "lm-unigram.tsv";
inline constexpr std::string_view pair_file_name = "lm-bigram.tsv";

// The sentence-start word, whose count is left out of the total.
inline constexpr std::string_view start_token = "<s>";

struct WordEntry {
    std::uint32_t offset = 0;  // byte offset in WORD
    std::uint32_t count = 0;   // unigram count
    std::uint16_t length = 0;  // byte length
    std::uint16_t reserved = 0;
};
static_assert(sizeof(WordEntry) == 12);

struct SuccessorEntry {
    std::uint32_t word = 0;   // index of the following word
    std::uint32_t count = 0;  // count of the pair
};
static_assert(sizeof(SuccessorEntry) == 8);

class BigramModel final : public LanguageModel {
public:
    // Opens and validates a container of data kind 2.
    static base::Result<BigramModel, LmLoadError> map(const std::filesystem::path& path);
    // Reads both text files whole (Io when unreadable or not UTF-8), then from_tsv.
    static base::Result<BigramModel, LmLoadError> load(const std::filesystem::path& unigram_path,
                                                       const std::filesystem::path& pair_path);
    // Builds the tables from the two texts; the first bad line is the error.
    // Pair lines naming unknown words and repeated unigram words are skipped.
    static base::Result<BigramModel, LmLoadError> from_tsv(std::string_view unigram_text, std::string_view pair_text);

    // Writes this model as a container of data kind 2 through a temporary
    // file renamed over `path`; metadata.entries becomes the word count.
    base::Result<void, format::file::FormatError> write_container(const std::filesystem::path& path,
                                                                  format::file::Metadata metadata) const;

    // ln of the smoothed P(word | previous); none when the word is unknown.
    // No previous word means "<s>"; an unknown context, a context of count 0
    // and a table without "<s>" fall back to ln(c(w)/N).
    std::optional<double> pair_score(std::optional<std::string_view> previous, std::string_view word) const override;
    // pair_score of previous and word; the older word is ignored.
    std::optional<double> triple_score(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                       std::string_view word) const override;
    // pair_score of previous and each word, previous looked up once.
    void triple_scores(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                       std::span<const std::string_view> words, std::span<std::optional<double>> out) const override;
    // At most `limit` following words, by pair count descending, then index.
    std::vector<std::string> successors(std::string_view word, std::size_t limit) const override;
    bool is_empty() const override { return false; }

    std::optional<std::uint32_t> find_word(std::string_view word) const;

    // Number of words (ENTR records) and of pairs (SUCC records).
    std::size_t word_table() const { return entries_.size(); }
    std::size_t successor_table() const { return successor_entries_.size(); }

    // The text of word `index`; empty past the word table.
    std::string_view word(std::uint32_t index) const;
    std::span<const WordEntry> entries() const { return entries_.records(); }
    std::span<const std::uint32_t> hash_slots() const { return hash_index_.records(); }
    std::span<const std::uint32_t> offsets() const { return offsets_.records(); }
    std::span<const SuccessorEntry> successor_entries() const { return successor_entries_.records(); }
    // The container's META when mapped, none when built from text.
    const std::optional<format::file::Metadata>& metadata() const { return metadata_; }
    std::optional<std::uint32_t> start_word() const { return start_word_; }
    // Sum of all counts but "<s>"'s, at least 1.
    double total() const { return total_; }

private:
    BigramModel() = default;
    void compute_totals();
    // ln of the smoothed P(word w | context p), both known indices; no
    // context falls back to the unigram share.
    double score_after(std::optional<std::uint32_t> p, std::uint32_t w) const;

    format::view::SectionBytes text_;
    format::view::Table<WordEntry> entries_;
    format::view::Table<std::uint32_t> hash_index_;
    format::view::Table<std::uint32_t> offsets_;
    format::view::Table<SuccessorEntry> successor_entries_;
    std::optional<format::file::Metadata> metadata_;
    std::optional<std::uint32_t> start_word_;
    double total_ = 1.0;
};

}  // namespace veltrana::lm::bigram_model

namespace veltrana::lm {
using bigram_model::BigramModel;
}  // namespace veltrana::lm
