// Opening a bigram container: every table is checked once here so that the
// scoring reads the mapping without checks.

#include "veltrana-lm/bigram_model.hpp"

#include "veltrana-format/hash/index.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <utility>

namespace veltrana::lm::bigram_model {
namespace {

namespace file = format::file;
namespace log = base::log;
using base::err;
using base::Result;

// Messages for errors of kind Corrupt: the container could be opened and its sections read, but
// their contents contradict each other.
constexpr std::string_view corrupt_entry = "word entry points outside the arena";
constexpr std::string_view corrupt_hash = "hash index does not match the word table";
constexpr std::string_view corrupt_offsets = "CSR offsets are inconsistent";
constexpr std::string_view corrupt_successor = "successor points outside the word table";

// A UTF-8 continuation byte has the top bits 10, which the mask isolates. In the two bytes C3 A9
// of one character, positions 0 and 2 are boundaries and 1 is not, since A9 & C0 is 80. The end of
// the text counts as a boundary; positions past it do not.
bool is_char_boundary(std::string_view text, std::size_t pos) {
    return pos == text.size() || (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80);
}

bool on_boundaries(std::string_view text, const WordEntry& e) {
    // The offset is tested first so that the subtraction cannot wrap. In a text of 10 bytes,
    // offset 8 with length 3 fails because only 2 bytes remain.
    if (e.offset > text.size() || e.length > text.size() - e.offset) return false;
    return is_char_boundary(text, e.offset) && is_char_boundary(text, std::size_t{e.offset} + e.length);
}

}  // namespace

// Failures of the container or of a section are returned as Format, contradictions between the
// tables as Corrupt. The model is filled only after every check has passed.
Result<BigramModel, LmLoadError> BigramModel::map(const std::filesystem::path& path) {
    auto container = file::Container::open(path, file::DataKind::LanguageModel);
    if (!container) return err(LmLoadError::format(std::move(container).error()));

    auto text = container->section(word_tag);
    if (!text) return err(LmLoadError::format(std::move(text).error()));
    auto entries = container->table<WordEntry>(entry_tag);
    if (!entries) return err(LmLoadError::format(std::move(entries).error()));
    auto slots = container->table<std::uint32_t>(hash_tag);
    if (!slots) return err(LmLoadError::format(std::move(slots).error()));
    auto offsets = container->table<std::uint32_t>(offsets_tag);
    if (!offsets) return err(LmLoadError::format(std::move(offsets).error()));
    auto successors = container->table<SuccessorEntry>(successor_tag);
    if (!successors) return err(LmLoadError::format(std::move(successors).error()));

    const std::size_t words = entries->size();
    for (const WordEntry& e : *entries) {
        if (!on_boundaries(text->as_slice(), e)) return err(LmLoadError::corrupt(corrupt_entry));
    }
    if (!format::hash::validate(slots->records(), words)) return err(LmLoadError::corrupt(corrupt_hash));
    // The size is compared first because the second test reads element `words`, the last of words
    // + 1 offsets. That element is where the last word's run ends, so it must equal the number of
    // successors.
    if (offsets->size() != words + 1 || (*offsets)[words] != successors->size()) {
        return err(LmLoadError::corrupt(corrupt_offsets));
    }
    // score_after and successors take a run's length as the difference of two neighbouring
    // offsets; a decreasing pair would wrap to a huge unsigned length.
    if (!std::is_sorted(offsets->begin(), offsets->end())) return err(LmLoadError::corrupt(corrupt_offsets));
    // successors() turns these indices back into words, so each must lie inside the word table.
    for (const SuccessorEntry& s : *successors) {
        if (s.word >= words) return err(LmLoadError::corrupt(corrupt_successor));
    }

    BigramModel model;
    model.text_ = std::move(*text);
    model.entries_ = std::move(*entries);
    model.hash_index_ = std::move(*slots);
    model.offsets_ = std::move(*offsets);
    model.successor_entries_ = std::move(*successors);
    model.metadata_ = container->metadata();
    // The total and the start word have no section of their own, so they are worked out again from
    // the tables just moved in.
    model.compute_totals();
    VLOG_DEBUG("veltrana_lm::bigram_model", "语言模型已映射", log::field("words", model.word_table()),
               log::field("bigrams", model.successor_table()), log::field("name", model.metadata_->name));
    return model;
}

// Writes the five tables under the tags that map reads. The `entries` value of the metadata passed
// in is overwritten with the model's word count.
Result<void, file::FormatError> BigramModel::write_container(const std::filesystem::path& path,
                                                             file::Metadata metadata) const {
    metadata.entries = word_table();
    auto writer = file::ContainerWriter::create(file::DataKind::LanguageModel, metadata);
    if (!writer) return err(std::move(writer).error());
    writer->add_section(word_tag, text_.as_slice())
        .add_records(entry_tag, entries())
        .add_records(hash_tag, hash_slots())
        .add_records(offsets_tag, offsets())
        .add_records(successor_tag, successor_entries());
    return std::move(*writer).write_atomically(path);
}

}  // namespace veltrana::lm::bigram_model
