#pragma once
// The two parts of the dense form that are more than arrays: the bit-packed
// runs of targets and the word index with hash bits in its slots
// (trigram/dense_layout.hpp). The writer packs, the model finds in place,
// and the data tools unpack.

#include "veltrana-lm/trigram/dense_layout.hpp"
#include "veltrana-lm/trigram/writer.hpp"

#include "veltrana-format/hash/index.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrana::lm::trigram::dense {

struct PackedRuns {
    std::vector<std::uint64_t> blocks;
    std::vector<std::byte> stream;  // ends in 8 zero bytes
};

// Targets ascending within each run [offsets[r], offsets[r + 1]), below 2^24.
PackedRuns pack_runs(std::span<const std::uint32_t> offsets, std::span<const std::uint32_t> targets);

// The targets again; none when a block reaches beyond the stream.
std::optional<std::vector<std::uint32_t>> unpack_runs(std::span<const std::uint32_t> offsets,
                                                      std::span<const std::uint64_t> blocks,
                                                      std::span<const std::byte> stream);

// The narrow form's section of the descriptors `blocks` (pack_runs's);
// none when a target or a block's first bit does not fit its descriptor.
std::optional<std::vector<std::byte>> narrow_blocks(std::span<const std::uint64_t> blocks);
// The descriptors again from such a section for `count` entries; none when
// the section's size is not theirs.
std::optional<std::vector<std::uint64_t>> widen_blocks(std::span<const std::byte> section, std::uint64_t count);

// A nondecreasing list as PackedOffsets; none when a block spans 2^31 or
// more, or the stream outgrows `stream_bits` (the descriptors hold 2^27).
std::optional<PackedRuns> pack_offsets(std::span<const std::uint32_t> values,
                                       std::uint64_t stream_bits = packed_offset_stream_bits);
// The `count` values again; none when a block reaches beyond the stream.
std::optional<std::vector<std::uint32_t>> unpack_offsets(std::uint64_t count, std::span<const std::uint64_t> blocks,
                                                         std::span<const std::byte> stream);

inline constexpr std::uint32_t dense_id_bits = 24;
inline constexpr std::uint32_t dense_id_mask = (std::uint32_t{1} << dense_id_bits) - 1;

// The slot's hash bits of a word: the hash's top byte, which the probe's
// start (its low bits) does not use.
inline std::uint32_t index_tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 56) << dense_id_bits; }

// The tables with word i numbered new_of[i] (a permutation of the words),
// each run's targets sorted again under the new numbers.
NgramTables renumbered(const NgramTables& tables, std::span<const std::uint32_t> new_of);

// The dense form's order of words: by how often each is the last word of a
// stored bigram or trigram, most often first, and by index among equals.
std::vector<std::uint32_t> dense_order(const NgramTables& tables);

// The dense word index over `words` (word i's number is i).
std::vector<std::uint32_t> build_index(std::span<const std::string_view> words);
// The packed form's word index, as its bytes.
std::vector<std::byte> build_packed_index(std::span<const std::string_view> words);

}  // namespace veltrana::lm::trigram::dense
