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

// The packed runs as read: by the model's look-ups, and by the packing and
// unpacking here.
constexpr std::uint64_t head_mask = (std::uint64_t{1} << 24) - 1;
constexpr unsigned width_shift = 24;
constexpr std::uint64_t width_mask = 31;
constexpr unsigned bit_shift = 29;

inline std::uint64_t load_u64(const std::byte* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Block {
    std::uint64_t head;
    unsigned width;
    std::uint64_t first_bit;

    explicit Block(std::uint64_t descriptor)
        : head(descriptor & head_mask),
          width(static_cast<unsigned>(descriptor >> width_shift & width_mask)),
          first_bit(descriptor >> bit_shift) {}
    Block(std::uint64_t head_, unsigned width_, std::uint64_t first_bit_)
        : head(head_), width(width_), first_bit(first_bit_) {}

    // Whether `entries` stored entries after the head lie inside the stream,
    // the 8 bytes read for the last included.
    bool fits(std::uint64_t entries, std::uint64_t stream_size) const {
        const std::uint64_t last_bit = first_bit + (entries == 0 ? 0 : (entries - 1) * width);
        return stream_size >= 8 && last_bit / 8 <= stream_size - 8;
    }
    // The stored value of the entry `n` places after the head (n ≥ 1).
    std::uint64_t stored(const std::byte* stream, std::uint64_t n) const {
        const std::uint64_t bit = first_bit + (n - 1) * width;
        return load_u64(stream + bit / 8) >> (bit % 8) & ((std::uint64_t{1} << width) - 1);
    }
};

inline std::uint32_t load_u32(const std::byte* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The descriptors of the packed form, 8 bytes each.
struct WideDescriptors {
    const std::byte* blocks;
    std::uint64_t head(std::uint64_t k) const { return load_u64(blocks + 8 * k) & head_mask; }
    Block block(std::uint64_t k) const { return Block(load_u64(blocks + 8 * k)); }
};

// The narrow form's descriptors (trigram/dense_layout.hpp).
constexpr std::uint64_t narrow_head_mask = (std::uint64_t{1} << narrow_head_bits) - 1;
constexpr unsigned narrow_within_shift = narrow_head_bits + narrow_width_bits;
constexpr std::uint64_t narrow_within_limit = std::uint64_t{1} << (8 * narrow_descriptor_bytes - narrow_within_shift);

struct NarrowDescriptors {
    const std::byte* blocks;
    const std::byte* group_starts;
    std::uint64_t head(std::uint64_t k) const {
        return load_u64(blocks + narrow_descriptor_bytes * k) & narrow_head_mask;
    }
    Block block(std::uint64_t k) const {
        const std::uint64_t d = load_u64(blocks + narrow_descriptor_bytes * k);
        return Block(d & narrow_head_mask, static_cast<unsigned>(d >> narrow_head_bits & width_mask),
                     load_u32(group_starts + 4 * (k / narrow_group_blocks)) +
                         (d >> narrow_within_shift & (narrow_within_limit - 1)));
    }
};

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
