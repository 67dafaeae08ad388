#pragma once
// Writing ".ngram" files, for the data tools and tests: the engine only reads
// them. NgramBuilder gathers n-grams given as text in any order and lays them
// out as NgramTables; write_ngram checks the tables and writes the file
// through a temporary file beside the target that is renamed over it.

#include "veltrana-base/result.hpp"
#include "veltrana-lm/error.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::lm::trigram {

// The in-memory form of a file, V words, B bigrams, T trigrams.
struct NgramTables {
    std::vector<std::string> words;               // sorted by bytes, unique, V ≥ 1
    std::vector<std::int16_t> unigram_scores;     // V
    std::vector<std::int16_t> unigram_backoffs;   // V
    std::vector<std::uint32_t> bigram_offsets;    // V + 1, from 0 up to B
    std::vector<std::uint32_t> bigram_targets;    // B, ascending within each run
    std::vector<std::int16_t> bigram_scores;      // B
    std::vector<std::int16_t> bigram_backoffs;    // B
    std::vector<std::uint32_t> trigram_offsets;   // B + 1, from 0 up to T
    std::vector<std::uint32_t> trigram_targets;   // T, ascending within each run
    std::vector<std::int16_t> trigram_scores;     // T

    friend bool operator==(const NgramTables&, const NgramTables&) = default;
};

// A log10 value in the file's fixed point: round(x × 2048) clamped to the
// i16 range; NaN, a value without meaning, becomes the lowest score.
std::int16_t quantise(double log10_value);
// The log10 value of a stored score.
double dequantise(std::int16_t stored);

class NgramWriteError {
public:
    enum class Kind : unsigned char {
        Io,       // the system's text
        Invalid,  // the tables do not describe a valid file; a fixed message
    };

    NgramWriteError() = default;
    static NgramWriteError io(std::string text);
    static NgramWriteError invalid(std::string_view message);

    Kind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    // "io error: …" or "invalid n-gram tables: …".
    std::string to_string() const;

    friend bool operator==(const NgramWriteError&, const NgramWriteError&) = default;

private:
    NgramWriteError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_ = Kind::Io;
    std::string message_;
};

// The forms of the file (trigram/model.hpp, trigram/compact_layout.hpp,
// trigram/dense_layout.hpp). Smallest is the compact form when the tables
// fit it, the plain one otherwise. Dense, smaller still, fits where the
// compact form does (with fewer than 2^24 - 1 words) and numbers the words
// in its own order, so indices differ from the tables'. Packed is the dense
// form with its run boundaries bit-packed too, and falls back to Dense for
// tables whose boundaries do not pack: 16 neighbouring boundaries 2^31 or
// more apart, or a table's packed stream past 2^27 bits (millions of words).
// Narrow is the packed form with narrower block descriptors, for fewer
// than 2^18 words; it falls back to Packed for larger tables.
enum class NgramForm : unsigned char { Smallest, Plain, Compact, Dense, Packed, Narrow };

// Whether the compact form holds the tables exactly: fewer than 2^24 words
// and at most 256 distinct values in each of the bigram scores, bigram
// back-offs and trigram scores (a model quantised to 8 bits, as the
// packaged models are).
bool fits_compact(const NgramTables& tables);

// The whole file image of the tables, checked as the reader relies on them:
// sizes, sorted unique words and run targets, offsets that never decrease
// and end at B and T, targets below V, counts and text within u32; for
// Compact, Dense, Packed and Narrow also fits_compact ("the scores do not fit the compact
// form").
base::Result<std::vector<std::byte>, NgramWriteError> encode_ngram(const NgramTables& tables,
                                                                   NgramForm form = NgramForm::Smallest);
// encode_ngram with the packed form's offset streams held to `stream_bits`
// (at most what the file allows): small tables take the fall-back to the
// dense form under a low limit.
base::Result<std::vector<std::byte>, NgramWriteError> encode_ngram_within(const NgramTables& tables, NgramForm form,
                                                                          std::uint64_t stream_bits);

// encode_ngram, then write beside `path`, flush to disk and rename over it.
base::Result<void, NgramWriteError> write_ngram(const std::filesystem::path& path, const NgramTables& tables,
                                                NgramForm form = NgramForm::Smallest);

// The tables of a file of any form, read whole (at most `max_bytes`), with
// the words sorted again: for the data tools, which turn one form into
// another. Io when
// it cannot be read; Corrupt ("not a .ngram file", "n-gram file is shorter
// than its counts", "n-gram sections are inconsistent") when it is no file
// of either form. The tables are not checked further: write_ngram does.
base::Result<NgramTables, LmLoadError> read_tables(const std::filesystem::path& path, std::uint64_t max_bytes);

// What the builder left out.
struct BuildReport {
    std::size_t unknown_word = 0;    // an n-gram naming a word that is no unigram
    std::size_t missing_prefix = 0;  // a trigram whose first two words are no bigram
    std::size_t duplicate = 0;       // an n-gram given again; the first one stays
    std::size_t bad_order = 0;       // not 1 to 3 words

    std::size_t dropped() const { return unknown_word + missing_prefix + duplicate + bad_order; }
    friend bool operator==(const BuildReport&, const BuildReport&) = default;
};

// N-grams as (words, log10 score, log10 back-off) in any order. The
// vocabulary is the unigrams' words sorted by bytes; scores are quantised
// by quantise(). A trigram's back-off has no place in the file and is
// dropped.
class NgramBuilder {
public:
    // False (and counted in the report) when the n-gram is not 1 to 3 words;
    // vocabulary and prefix checks happen in build().
    bool add(std::span<const std::string_view> words, double score, double backoff = 0.0);
    bool add(std::initializer_list<std::string_view> words, double score, double backoff = 0.0) {
        return add(std::span<const std::string_view>(words.begin(), words.size()), score, backoff);
    }
    bool add_unigram(std::string_view word, double score, double backoff = 0.0) { return add({word}, score, backoff); }
    bool add_bigram(std::string_view first, std::string_view second, double score, double backoff = 0.0) {
        return add({first, second}, score, backoff);
    }
    bool add_trigram(std::string_view first, std::string_view second, std::string_view third, double score) {
        return add({first, second, third}, score);
    }

    std::size_t size() const { return grams_.size(); }

    // The tables of everything added so far; the builder keeps its n-grams.
    NgramTables build();
    // What the last build() left out (bad_order counts every add).
    const BuildReport& report() const { return report_; }

private:
    struct Gram {
        std::uint8_t order = 0;
        std::string words[3];
        std::int16_t score = 0;
        std::int16_t backoff = 0;
    };

    std::vector<Gram> grams_;
    std::size_t bad_order_ = 0;
    BuildReport report_;
};

}  // namespace veltrana::lm::trigram
