// Packing and unpacking the dense form's runs of targets (the model finds
// in them beside its scores); its word index.

#include "trigram/dense_parts.hpp"

#include <algorithm>
#include <bit>

namespace veltrana::lm::trigram::dense {
namespace {

// Appends the low `width` bits of v to a stream kept 64 bits at a time.
void append_bits(std::vector<std::uint64_t>& words, std::uint64_t& bits, std::uint64_t v, unsigned width) {
    // Bits of v at or above `width` must be zero: v is or-ed in unmasked, so a stray high bit
    // would spoil the entry after it. A width of 0 adds nothing, which is right for a block whose
    // entries all store 0.
    if (width == 0) return;
    // Room is made for the word holding the bit just past this value, so the spill below has a
    // word to land in. At bit 60 a 10-bit value puts its low 4 bits in word 0 and the other 6 in
    // word 1, through v >> 4. The spill happens only when bits % 64 is above 0, so its shift stays
    // below 64.
    if (words.size() <= (bits + width) / 64) words.resize((bits + width) / 64 + 1, 0);
    words[bits / 64] |= v << (bits % 64);
    if (bits % 64 + width > 64) words[bits / 64 + 1] |= v >> (64 - bits % 64);
    bits += width;
}

// The stream's bytes, little-endian, and the 8 zero bytes every read may
// reach into.
std::vector<std::byte> stream_of(const std::vector<std::uint64_t>& words, std::uint64_t bits) {
    // The used bits are rounded up to bytes before the 8 spare ones: 17 bits give 3 + 8 = 11
    // bytes. An empty stream still has 8 bytes, which Block::fits needs even for a block with no
    // stored entries.
    std::vector<std::byte> stream((bits + 7) / 8 + 8, std::byte{0});
    for (std::size_t i = 0; i < words.size() && 8 * i < stream.size(); ++i) {
        // Bytes are taken by shifting, so the file's order does not depend on the machine's. The
        // second bound matters because the last word may reach past the stream's end.
        for (std::size_t k = 0; k < 8 && 8 * i + k < stream.size(); ++k) {
            stream[8 * i + k] = static_cast<std::byte>(words[i] >> (8 * k) & 0xFF);
        }
    }
    return stream;
}

std::vector<bool> run_starts(std::span<const std::uint32_t> offsets, std::size_t count) {
    // One flag for each target, set where a run begins. Packing and unpacking both take the flags
    // from here, so they agree on which entries are stored whole and which as gaps.
    std::vector<bool> starts(count, false);
    for (std::size_t r = 0; r + 1 < offsets.size(); ++r) {
        // An empty run has no first target; flagging its offset would mark an entry on account of
        // a run that does not own it. The test against count keeps offsets from a damaged file
        // from writing past the flags.
        if (offsets[r] < offsets[r + 1] && offsets[r] < count) starts[offsets[r]] = true;
    }
    return starts;
}

}  // namespace

PackedRuns pack_runs(std::span<const std::uint32_t> offsets, std::span<const std::uint32_t> targets) {
    const std::size_t n = targets.size();
    const std::vector<bool> starts = run_starts(offsets, n);
    PackedRuns out;
    out.blocks.reserve(DenseLayout::block_count(n));
    std::vector<std::uint64_t> values;
    std::uint64_t bits = 0;
    std::vector<std::uint64_t> words;  // the stream, 64 bits at a time
    // Each block keeps its first target whole in the descriptor, so a search can compare blocks
    // without touching the stream. The remaining entries share one width, that of the block's
    // largest stored value, which makes the place of any entry a multiplication.
    for (std::size_t s = 0; s < n; s += dense_block_entries) {
        const std::size_t e = std::min<std::size_t>(n, s + dense_block_entries);
        values.clear();
        unsigned width = 0;
        for (std::size_t i = s + 1; i < e; ++i) {
            // The first target of a run is stored whole, the others as the gap to the one before,
            // less 1. Runs {5, 9, 10} and {3} in one block give head 5 and stored values 3, 0, 3,
            // each 2 bits wide. Targets must rise strictly within a run: an equal neighbour would
            // make the gap wrap around to 64 bits.
            const std::uint64_t v = starts[i] ? targets[i] : std::uint64_t{targets[i]} - targets[i - 1] - 1;
            values.push_back(v);
            width = std::max(width, static_cast<unsigned>(std::bit_width(v)));
        }
        // `bits` is read before this block's values are appended, so the descriptor points at the
        // first of them. Targets below 2^24 keep the head inside its 24 bits and the width inside
        // its 5.
        out.blocks.push_back(targets[s] | std::uint64_t{width} << width_shift | bits << bit_shift);
        for (std::uint64_t v : values) append_bits(words, bits, v, width);
    }
    out.stream = stream_of(words, bits);
    return out;
}

std::optional<std::vector<std::byte>> narrow_blocks(std::span<const std::uint64_t> blocks) {
    // One 4-byte start is kept for each group of blocks, the last group perhaps partly filled. The
    // section is the group starts, then the descriptors, then the zero tail, and NarrowDescriptors
    // loads 8 bytes at a time even at the last descriptor.
    const std::uint64_t groups = (blocks.size() + narrow_group_blocks - 1) / narrow_group_blocks;
    std::vector<std::byte> out(4 * groups + narrow_descriptor_bytes * blocks.size() + narrow_tail_bytes, std::byte{0});
    std::byte* at = out.data() + 4 * groups;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const Block block(blocks[k]);
        const Block start(blocks[k - k % narrow_group_blocks]);
        // One block that does not fit refuses the whole section. The order of the tests counts: a
        // first bit below the group's is caught before the subtraction, which would otherwise wrap
        // around.
        if (start.first_bit > 0xFFFFFFFF || block.head > narrow_head_mask || block.first_bit < start.first_bit ||
            block.first_bit - start.first_bit >= narrow_within_limit) {
            return std::nullopt;
        }
        if (k % narrow_group_blocks == 0) {
            const auto first = static_cast<std::uint32_t>(start.first_bit);
            std::memcpy(out.data() + 4 * (k / narrow_group_blocks), &first, sizeof first);
        }
        // The descriptor holds the head, the width, and the distance from the group's first bit
        // instead of the full position. A block at bit 5300 in a group starting at 5000 stores
        // 300, and NarrowDescriptors::block adds the 5000 back.
        const std::uint64_t d = block.head | std::uint64_t{block.width} << narrow_head_bits |
                                (block.first_bit - start.first_bit) << narrow_within_shift;
        for (std::size_t b = 0; b < narrow_descriptor_bytes; ++b) at[b] = static_cast<std::byte>(d >> (8 * b) & 0xFF);
        at += narrow_descriptor_bytes;
    }
    return out;
}

std::optional<std::vector<std::uint64_t>> widen_blocks(std::span<const std::byte> section, std::uint64_t count) {
    const std::uint64_t blocks = DenseLayout::block_count(count);
    const std::uint64_t groups = (blocks + narrow_group_blocks - 1) / narrow_group_blocks;
    // The size must match exactly, not merely suffice, before any descriptor is read. For a count
    // of 0 that leaves just the tail, and the result is an empty list.
    if (section.size() != 4 * groups + narrow_descriptor_bytes * blocks + narrow_tail_bytes) return std::nullopt;
    const NarrowDescriptors narrow{section.data() + 4 * groups, section.data()};
    std::vector<std::uint64_t> out(blocks);
    for (std::uint64_t k = 0; k < blocks; ++k) {
        const Block block = narrow.block(k);
        // The descriptor is put together with the same shifts as in pack_runs, so unpack_runs can
        // read a narrow section once it has passed through here.
        out[k] = block.head | std::uint64_t{block.width} << width_shift | block.first_bit << bit_shift;
    }
    return out;
}

std::optional<PackedRuns> pack_offsets(std::span<const std::uint32_t> values, std::uint64_t stream_bits) {
    // The caller may set a lower limit on the stream but not raise it above what the descriptors
    // can address.
    const std::uint64_t bit_limit = std::min(stream_bits, packed_offset_stream_bits);
    PackedRuns out;
    out.blocks.reserve(DenseLayout::block_count(values.size()));
    std::uint64_t bits = 0;
    std::vector<std::uint64_t> words;
    for (std::size_t s = 0; s < values.size(); s += dense_block_entries) {
        const std::size_t e = std::min<std::size_t>(values.size(), s + dense_block_entries);
        // In a nondecreasing block the last value is the largest, so it alone sets the width.
        // Testing it first keeps the subtraction from wrapping.
        if (values[e - 1] < values[s]) return std::nullopt;
        const auto width = static_cast<unsigned>(std::bit_width(values[e - 1] - values[s]));
        if (width > PackedOffsets::width_mask || bits >= bit_limit) return std::nullopt;
        out.blocks.push_back(values[s] | std::uint64_t{width} << PackedOffsets::width_shift |
                             bits << PackedOffsets::bit_shift);
        for (std::size_t i = s + 1; i < e; ++i) {
            if (values[i] < values[i - 1]) return std::nullopt;
            // Values are stored as the distance from the block's first, not from their neighbour
            // as in pack_runs, so any one can be read without walking the block. A block 10, 12,
            // 15 stores 2 and 5 at 3 bits each.
            append_bits(words, bits, values[i] - values[s], width);
        }
    }
    // The test inside the loop sees the length before each block is added; this one covers the
    // last block. A stream of exactly the limit is refused as well.
    if (bits >= bit_limit) return std::nullopt;
    out.stream = stream_of(words, bits);
    return out;
}

std::optional<std::vector<std::uint32_t>> unpack_offsets(std::uint64_t count, std::span<const std::uint64_t> blocks,
                                                         std::span<const std::byte> stream) {
    if (blocks.size() != DenseLayout::block_count(count)) return std::nullopt;
    // PackedOffsets only points into the two spans, so it must not outlive them; the values are
    // copied out below.
    const PackedOffsets packed{reinterpret_cast<const std::byte*>(blocks.data()), stream.data(), stream.size(), count};
    std::vector<std::uint32_t> out(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t d = blocks[i / dense_block_entries];
        const std::uint64_t j = i % dense_block_entries;
        const std::uint64_t width = d >> PackedOffsets::width_shift & PackedOffsets::width_mask;
        // The first value of a block comes from its descriptor and needs no room in the stream.
        // For the others the 8 bytes loaded at the value's first byte must all lie inside: a value
        // starting at bit 40 begins at byte 5 and needs a stream of 13 bytes.
        if (j > 0 && ((d >> PackedOffsets::bit_shift) + (j - 1) * width) / 8 + 8 > stream.size()) return std::nullopt;
        out[i] = packed.at(i);
    }
    return out;
}

std::optional<std::vector<std::uint32_t>> unpack_runs(std::span<const std::uint32_t> offsets,
                                                      std::span<const std::uint64_t> blocks,
                                                      std::span<const std::byte> stream) {
    // The last offset is the number of targets, as offsets carry one entry more than there are
    // runs. No offsets at all means no targets, and then no blocks are expected.
    const std::size_t n = offsets.empty() ? 0 : offsets.back();
    if (blocks.size() != DenseLayout::block_count(n)) return std::nullopt;
    const std::vector<bool> starts = run_starts(offsets, n);
    std::vector<std::uint32_t> targets(n);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const Block block(blocks[k]);
        const std::size_t s = k * dense_block_entries;
        const std::size_t e = std::min<std::size_t>(n, s + dense_block_entries);
        // Checked once for the block's last entry, which covers the earlier ones since they lie
        // lower in the stream.
        if (!block.fits(e - s - 1, stream.size())) return std::nullopt;
        std::uint64_t value = block.head;
        targets[s] = static_cast<std::uint32_t>(value);
        for (std::size_t i = s + 1; i < e; ++i) {
            const std::uint64_t v = block.stored(stream.data(), i - s);
            // This undoes pack_runs: head 5 and stored 3, 0, 3 give 9, then 10, and at the flagged
            // start of the next run 3 itself. The flags must come from the same offsets the runs
            // were packed with, or gaps and whole targets would be confused.
            value = starts[i] ? v : value + v + 1;
            targets[i] = static_cast<std::uint32_t>(value);
        }
    }
    return targets;
}

}  // namespace veltrana::lm::trigram::dense

namespace veltrana::lm::trigram::dense {

NgramTables renumbered(const NgramTables& t, std::span<const std::uint32_t> new_of) {
    const std::size_t v = t.words.size();
    std::vector<std::uint32_t> old_of(v);
    // Turns the numbering around, so the output can be written in new order: new_of {2, 0, 1}
    // gives old_of {1, 2, 0}, and old word 1 comes out first. A new_of that is no permutation
    // would leave some entries at 0.
    for (std::uint32_t i = 0; i < v; ++i) old_of[new_of[i]] = i;
    NgramTables out;
    out.words.reserve(v);
    for (std::uint32_t o : old_of) {
        out.words.push_back(t.words[o]);
        out.unigram_scores.push_back(t.unigram_scores[o]);
        out.unigram_backoffs.push_back(t.unigram_backoffs[o]);
    }
    out.bigram_offsets.reserve(v + 1);
    out.bigram_targets.reserve(t.bigram_targets.size());
    out.trigram_offsets.reserve(t.bigram_targets.size() + 1);
    out.trigram_targets.reserve(t.trigram_targets.size());
    // The record numbers [first, last) by their targets' new numbers.
    auto sorted_run = [&](std::uint32_t first, std::uint32_t last, const std::vector<std::uint32_t>& targets) {
        // Record numbers are sorted instead of the targets, because each record's score, back-off
        // and trigram range must move along with its target.
        std::vector<std::uint32_t> order(last - first);
        for (std::uint32_t j = first; j < last; ++j) order[j - first] = j;
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return new_of[targets[a]] < new_of[targets[b]]; });
        return order;
    };
    for (std::uint32_t o : old_of) {
        out.bigram_offsets.push_back(static_cast<std::uint32_t>(out.bigram_targets.size()));
        for (std::uint32_t j : sorted_run(t.bigram_offsets[o], t.bigram_offsets[o + 1], t.bigram_targets)) {
            out.bigram_targets.push_back(new_of[t.bigram_targets[j]]);
            out.bigram_scores.push_back(t.bigram_scores[j]);
            out.bigram_backoffs.push_back(t.bigram_backoffs[j]);
            // A bigram's trigram offset is taken before its trigrams are appended, so it marks
            // where they begin. Bigrams change places too, which is why the trigrams are gathered
            // here, bigram by bigram, and not in a pass of their own.
            out.trigram_offsets.push_back(static_cast<std::uint32_t>(out.trigram_targets.size()));
            for (std::uint32_t k : sorted_run(t.trigram_offsets[j], t.trigram_offsets[j + 1], t.trigram_targets)) {
                out.trigram_targets.push_back(new_of[t.trigram_targets[k]]);
                out.trigram_scores.push_back(t.trigram_scores[k]);
            }
        }
    }
    // The closing offsets give the last word and the last bigram an end, so a run can be read as
    // [offsets[i], offsets[i + 1]) without a special case.
    out.bigram_offsets.push_back(static_cast<std::uint32_t>(out.bigram_targets.size()));
    out.trigram_offsets.push_back(static_cast<std::uint32_t>(out.trigram_targets.size()));
    return out;
}

std::vector<std::uint32_t> dense_order(const NgramTables& t) {
    const std::size_t v = t.words.size();
    std::vector<std::uint64_t> uses(v, 0);
    for (std::uint32_t w : t.bigram_targets) ++uses[w];
    for (std::uint32_t w : t.trigram_targets) ++uses[w];
    std::vector<std::uint32_t> by_use(v);
    for (std::uint32_t i = 0; i < v; ++i) by_use[i] = i;
    // The sort must be stable for equal counts to stay in index order and the numbering to be
    // repeatable. Uses {1, 4, 4} give by_use {1, 2, 0}, and turned around new_of {2, 0, 1}, the
    // form renumbered takes.
    std::stable_sort(by_use.begin(), by_use.end(), [&](std::uint32_t a, std::uint32_t b) { return uses[a] > uses[b]; });
    std::vector<std::uint32_t> new_of(v);
    for (std::uint32_t n = 0; n < v; ++n) new_of[by_use[n]] = n;
    return new_of;
}

std::vector<std::uint32_t> build_index(std::span<const std::string_view> words) {
    // index_slots gives a power of two above the number of words, so the mask works as a modulo
    // and the probe below always meets an empty slot.
    std::vector<std::uint32_t> slots(DenseLayout::index_slots(words.size()), format::hash::empty_slot);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint64_t h = format::hash::hash(words[i]);
        std::size_t p = static_cast<std::size_t>(h) & mask;
        while (slots[p] != format::hash::empty_slot) p = (p + 1) & mask;
        // The number and the tag share the slot, so the number must stay below 2^24. Of two equal
        // words the earlier one lies first on the probe path and is the one a look-up finds.
        slots[p] = static_cast<std::uint32_t>(i) | index_tag(h);
    }
    return slots;
}

std::vector<std::byte> build_packed_index(std::span<const std::string_view> words) {
    const std::size_t slots = DenseLayout::index_slots(words.size());
    // The split between number and tag depends on the vocabulary's size; a reader must derive it
    // from the same count or it will cut the slots in the wrong place.
    const unsigned id_bits = packed_id_bits(words.size());
    std::vector<std::uint32_t> entries(slots, packed_empty_slot);
    const std::size_t mask = slots - 1;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint64_t h = format::hash::hash(words[i]);
        std::size_t p = static_cast<std::size_t>(h) & mask;
        while (entries[p] != packed_empty_slot) p = (p + 1) & mask;
        entries[p] = static_cast<std::uint32_t>(i) | packed_tag(h, id_bits);
    }
    // Slots take 3 bytes but are read 4 at a time, so one more byte follows the last. With 16
    // slots the last read covers bytes 45 to 48 of 49.
    std::vector<std::byte> out(3 * slots + 1, std::byte{0});
    for (std::size_t p = 0; p < slots; ++p) {
        for (std::size_t k = 0; k < 3; ++k) out[3 * p + k] = static_cast<std::byte>(entries[p] >> (8 * k) & 0xFF);
    }
    return out;
}

}  // namespace veltrana::lm::trigram::dense
