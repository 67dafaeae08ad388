// Opening a mapped dictionary: every record is checked once here, and files
// written with old key spellings are rebuilt in memory with canonical keys.
// Lookups still cut each offset to its table (a file rewritten in place
// under its mapping is not checked again), which costs a comparison, not a
// check of the file.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/spelling.hpp"

#include "dictionary/internal.hpp"
#include "tables/text_rows.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace veltrana::dictionary {
namespace {

namespace log = base::log;
namespace file = format::file;

using base::err;

constexpr std::string_view corrupt_tone_spill = "tone spill out of order or range";
constexpr std::string_view corrupt_slot = "slot points outside the text arena";
constexpr std::string_view corrupt_frequency = "slot points outside the frequency table";
constexpr std::string_view corrupt_shape = "slot points outside the shape table";
constexpr std::string_view corrupt_key = "key points outside the key arena";
constexpr std::string_view corrupt_key_slots = "key points outside the slot table";
constexpr std::string_view corrupt_key_order = "keys are not in ascending order with disjoint slot runs";
constexpr std::string_view corrupt_layout = "packed records with an impossible layout or shorter than their count";

// The header of MWRD: model file size, its checksum, the slot count.
constexpr std::size_t model_words_header = 3;

// MWRD's model file and bits when they are whole: the header's slot count
// is the table's, there is a bit for every slot and none past the last.
// The bits are read in place as u64, so they must lie on a multiple of 8
// (as every container body does).
std::optional<std::pair<ModelFile, std::span<const std::uint64_t>>> model_word_marks(
    const base::mmap::MappedView& section, std::size_t slot_total) {
    const std::size_t words = (slot_total + 63) / 64;
    if (section.size() != (model_words_header + words) * sizeof(std::uint64_t) ||
        reinterpret_cast<std::uintptr_t>(section.data()) % alignof(std::uint64_t) != 0) {
        return std::nullopt;
    }
    const auto* all = reinterpret_cast<const std::uint64_t*>(section.data());
    if (all[2] != slot_total) return std::nullopt;
    const std::span<const std::uint64_t> bits(all + model_words_header, words);
    if (slot_total % 64 != 0 && (bits.back() >> (slot_total % 64)) != 0) return std::nullopt;
    return std::pair{ModelFile{all[0], all[1]}, bits};
}

// The compact records as packed ones: 8 bytes, 24-bit offsets, 8-bit lengths.
constexpr PackedLayout compact_index_layout{8, {8, 24, 32, 0}, {}};
constexpr PackedLayout compact_slot_layout{8, {8, 24, 16, 16}, {}};

// The fields of `layout` from bit 0 up; none when it is impossible: a record
// of no or more than 8 bytes, a field of more than 32 bits (or of more than
// `last_bits` for the last of `fields`), a field set past the first
// `fields`, fields that do not fit the record, reserved bytes set.
std::optional<std::array<PackedField, 4>> layout_fields(const PackedLayout& layout, std::size_t fields,
                                                        unsigned last_bits) {
    if (layout.record_bytes == 0 || layout.record_bytes > 8) return std::nullopt;
    for (const std::uint8_t b : layout.reserved) {
        if (b != 0) return std::nullopt;
    }
    std::array<PackedField, 4> out{};
    unsigned shift = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned bits = layout.field_bits[i];
        const unsigned most = i >= fields ? 0 : i + 1 == fields ? last_bits : 32;
        if (bits > most) return std::nullopt;
        out[i] = {static_cast<std::uint8_t>(shift), (std::uint64_t{1} << bits) - 1};
        shift += bits;
    }
    if (shift > 8u * layout.record_bytes) return std::nullopt;
    return out;
}

// A packed section's layout and records; none when the section is shorter
// than its head, its records and their tail.
struct PackedSection {
    PackedLayout layout;
    PackedRecords records;
};

std::optional<PackedSection> packed_section(const base::mmap::MappedView& view) {
    if (view.size() < packed_head_bytes + packed_tail_bytes) return std::nullopt;
    PackedSection out;
    std::memcpy(&out.layout, view.data(), sizeof out.layout);
    std::uint64_t count = 0;
    std::memcpy(&count, view.data() + sizeof out.layout, sizeof count);
    if (out.layout.record_bytes == 0) return std::nullopt;
    if (count > (view.size() - packed_head_bytes - packed_tail_bytes) / out.layout.record_bytes) return std::nullopt;
    out.records = PackedRecords(view.data() + packed_head_bytes, out.layout.record_bytes, count);
    return out;
}

}  // namespace

namespace {

using Places = std::vector<std::pair<std::size_t, std::size_t>>;

// Where the bytes hold a spelling that normalize_syllable changes (jv, qv,
// xv, yv; lue, nue), syllable boundaries aside: the byte ranges, in order.
// Every key is a slice of its arena, so only a key that holds one of these
// can need normalising; a current file has none or almost none, and the
// keys of every open of it would otherwise all be split into syllables.
Places old_spelling_places(std::string_view bytes) {
    Places places;
    auto look_at = [&](std::size_t i) {
        const char c = bytes[i];
        const char previous = i >= 1 ? bytes[i - 1] : 0;
        const char older = i >= 2 ? bytes[i - 2] : 0;
        if (c == 'v' && (previous == 'j' || previous == 'q' || previous == 'x' || previous == 'y')) {
            places.emplace_back(i - 1, i + 1);
        } else if (c == 'e' && previous == 'u' && (older == 'l' || older == 'n')) {
            places.emplace_back(i - 2, i + 1);
        }
    };
    // Eight bytes at a time, each word compared with the byte before it:
    // only words with a "v" or a "ue" are looked at byte by byte. The test
    // may flag a byte it should not (above a true one), never miss one.
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    auto equal = [](std::uint64_t word, char c) {
        const std::uint64_t t = word ^ (ones * static_cast<unsigned char>(c));
        return (t - ones) & ~t & highs;
    };
    std::size_t i = 1;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::uint64_t before = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        std::memcpy(&before, bytes.data() + i - 1, 8);
        if (((equal(word, 'e') & equal(before, 'u')) | equal(word, 'v')) == 0) continue;
        for (std::size_t j = i; j < i + 8; ++j) look_at(j);
    }
    for (; i < bytes.size(); ++i) look_at(i);
    return places;
}

// Whether the arena bytes [from, from + length) hold one of the places.
inline bool holds_place(const Places& places, std::uint64_t from, std::uint64_t length) {
    if (places.empty()) return false;
    const auto place = std::lower_bound(places.begin(), places.end(), from,
                                        [](const auto& p, std::uint64_t at) { return p.first < at; });
    return place != places.end() && place->second <= from + length;
}

bool has_old_syllable(std::string_view key) {
    for (std::string_view piece : SyllableRange(key)) {
        // normalize_syllable gives back its input unless it changes it.
        if (pinyin::normalize_syllable(piece).data() != piece.data()) return true;
    }
    return false;
}

}  // namespace

bool Dictionary::keys_need_normalising() const {
    const std::string_view arena = key_arena();
    const Places places = old_spelling_places(arena);
    for (std::size_t t = 0; t < key_count() && !places.empty(); ++t) {
        const std::string_view key = key_at(t);
        if (holds_place(places, static_cast<std::size_t>(key.data() - arena.data()), key.size()) &&
            has_old_syllable(key)) {
            return true;
        }
    }
    return false;
}

namespace {

// Rebuilds a dictionary whose keys use old spellings: new canonical keys,
// the tones of every slot unpacked, and the building step re-sorts and merges
// keys that have become equal (lue and lve).
base::Result<Dictionary, DictionaryError> rebuild_legacy(const Dictionary& mapped) {
    // The copies below are sized by the records, so a file whose key runs
    // overlap or share key bytes could ask for far more memory than it holds.
    // Files written by any version have disjoint runs and keys; refuse others.
    // (A compact file shares the bytes of keys that begin the next key, so
    // its key total may exceed its arena; its runs cannot overlap.)
    std::uint64_t run_total = 0;
    std::uint64_t key_total = 0;
    std::uint64_t tone_total = 0;
    for (std::size_t t = 0; t < mapped.key_count(); ++t) {
        const KeyRun run = mapped.run_at(t);
        const std::string_view key = mapped.key_at(t);
        run_total += run.count;
        key_total += key.size();
        tone_total += std::uint64_t{run.count} * detail::syllable_count(key);
    }
    if (run_total > mapped.slot_count() || tone_total > std::numeric_limits<std::uint32_t>::max()) {
        return err(DictionaryError::corrupt(corrupt_key_slots));
    }
    if (!mapped.is_compact() && key_total > mapped.key_arena().size()) return err(DictionaryError::corrupt(corrupt_key));
    if (key_total > std::numeric_limits<std::uint32_t>::max()) return err(DictionaryError::corrupt(corrupt_key));

    std::string keys;
    keys.reserve(key_total);
    std::vector<std::uint8_t> tones;
    tones.reserve(tone_total);
    std::vector<BuildEntry> entries;
    entries.reserve(run_total);

    for (std::size_t t = 0; t < mapped.key_count(); ++t) {
        auto key_offset = static_cast<std::uint32_t>(keys.size());
        std::size_t n = 0;
        for (std::string_view piece : SyllableRange(mapped.key_at(t))) {
            if (n++ > 0) keys += ' ';
            keys += pinyin::normalize_syllable(piece);
        }
        auto key_length = static_cast<std::uint16_t>(keys.size() - key_offset);

        const KeyRun run = mapped.run_at(t);
        for (std::size_t s = run.first; s < run.first + run.count; ++s) {
            const SlotRecord slot = mapped.slot_at(s);
            auto tone_offset = static_cast<std::uint32_t>(tones.size());
            if ((slot.tone_field & tone_spill_mark) == 0) {
                for (std::size_t i = 0; i < n; ++i) {
                    tones.push_back(i < 5 ? static_cast<std::uint8_t>((slot.tone_field >> (3 * i)) & 0x7) : 0);
                }
            } else {
                EntryTones spilled = mapped.slot_tones(s, slot);
                for (std::size_t i = 0; i < n; ++i) tones.push_back(spilled.digit(i));
            }
            entries.push_back({key_offset, tone_offset, slot.word_offset, slot.frequency, slot.word_length, key_length});
        }
    }

    Dictionary rebuilt = Dictionary::finish_load(std::string(mapped.text_arena()), std::move(keys),
                                                 std::move(entries), std::move(tones));
    VLOG_DEBUG("veltrana_dictionary::dictionary", "旧词库键已规范化", log::field("entries", rebuilt.slot_count()),
               log::field("keys", rebuilt.key_count()));
    return rebuilt;
}

}  // namespace

base::Result<Dictionary, DictionaryError> Dictionary::open_mapped(const std::filesystem::path& path) {
    auto container = file::Container::open(path, file::DataKind::Dictionary);
    if (!container) return err(DictionaryError::format(std::move(container).error()));

    auto text = container->section(text_tag);
    if (!text) return err(DictionaryError::format(std::move(text).error()));
    auto keys = container->section(keys_tag);
    if (!keys) return err(DictionaryError::format(std::move(keys).error()));

    Dictionary dict;
    dict.packed_ = container->has_section(packed_index_tag);
    dict.shaped_ = dict.packed_ && container->has_section(shaped_slot_tag);
    dict.compact_ = dict.packed_ || container->has_section(compact_index_tag);
    if (dict.compact_) {
        const file::Tag index_tag_used = dict.packed_ ? packed_index_tag : compact_index_tag;
        const file::Tag slot_tag_used = dict.shaped_   ? shaped_slot_tag
                                        : dict.packed_ ? packed_slot_tag
                                                       : compact_slot_tag;
        if (!dict.packed_) {
            // The compact records' sizes, as the tables check them.
            auto index = container->table<CompactIndexRecord>(compact_index_tag);
            if (!index) return err(DictionaryError::format(std::move(index).error()));
            auto slots = container->table<CompactSlotRecord>(compact_slot_tag);
            if (!slots) return err(DictionaryError::format(std::move(slots).error()));
        }
        auto index = container->section_view(index_tag_used);
        if (!index) return err(DictionaryError::format(std::move(index).error()));
        auto slots = container->section_view(slot_tag_used);
        if (!slots) return err(DictionaryError::format(std::move(slots).error()));
        auto frequencies = container->table<std::uint32_t>(frequency_tag);
        if (!frequencies) return err(DictionaryError::format(std::move(frequencies).error()));
        PackedSection index_part{compact_index_layout, PackedRecords(index->data(), 8, index->size() / 8)};
        PackedSection slot_part{compact_slot_layout, PackedRecords(slots->data(), 8, slots->size() / 8)};
        if (dict.packed_) {
            auto packed_index = packed_section(*index);
            auto packed_slots = packed_section(*slots);
            if (!packed_index || !packed_slots) return err(DictionaryError::corrupt(corrupt_layout));
            index_part = *packed_index;
            slot_part = *packed_slots;
        }
        const auto index_fields = layout_fields(index_part.layout, 3, 32);
        // A shaped slot's first field is a shape's index, and it has no tone field.
        const auto slot_fields = dict.shaped_ ? layout_fields(slot_part.layout, 3, 32)
                                              : layout_fields(slot_part.layout, 4, 16);
        if (!index_fields || !slot_fields) return err(DictionaryError::corrupt(corrupt_layout));
        if (dict.shaped_) {
            auto shapes = container->table<SlotShape>(slot_shape_tag);
            if (!shapes) return err(DictionaryError::format(std::move(shapes).error()));
            dict.shapes_ = std::move(*shapes);
        }
        dict.index_fields_ = {{(*index_fields)[0].mask}, (*index_fields)[1], (*index_fields)[2]};
        dict.slot_fields_ = {{(*slot_fields)[0].mask}, (*slot_fields)[1], (*slot_fields)[2], (*slot_fields)[3]};
        dict.packed_index_ = index_part.records;
        dict.packed_slots_ = slot_part.records;
        dict.index_section_ = std::move(*index);
        dict.slot_section_ = std::move(*slots);
        dict.frequencies_ = std::move(*frequencies);
        // The closing record is no key; a table without it closes nothing.
        dict.compact_key_count_ = dict.packed_index_.empty() ? 0 : dict.packed_index_.size() - 1;
    } else {
        auto index = container->table<IndexRecord>(index_tag);
        if (!index) return err(DictionaryError::format(std::move(index).error()));
        auto slots = container->table<SlotRecord>(slot_tag);
        if (!slots) return err(DictionaryError::format(std::move(slots).error()));
        dict.index_ = std::move(*index);
        dict.slots_ = std::move(*slots);
    }

    format::view::Table<ToneSpillRecord> spills;
    format::view::SectionBytes tone_text;
    if (auto t = container->table<ToneSpillRecord>(tone_spill_tag)) {
        spills = std::move(*t);
        auto tone = container->section(tone_tag);
        if (!tone) return err(DictionaryError::format(std::move(tone).error()));
        tone_text = std::move(*tone);
    } else if (t.error().kind() != file::FormatError::Kind::MissingSection) {
        return err(DictionaryError::format(std::move(t).error()));
    }

    std::string_view tone_arena = tone_text.text();
    const std::size_t slot_total = dict.slot_count();
    const ToneSpillRecord* previous = nullptr;
    for (const ToneSpillRecord& r : spills) {
        bool ordered = r.slot_index < slot_total && (previous == nullptr || r.slot_index > previous->slot_index);
        if (!ordered || !tables::range_on_boundaries(tone_arena, r.tone_offset, r.tone_length)) {
            return err(DictionaryError::corrupt(corrupt_tone_spill));
        }
        previous = &r;
    }

    if (container->has_section(model_words_tag)) {
        auto section = container->section_view(model_words_tag);
        if (!section) return err(DictionaryError::format(std::move(section).error()));
        const auto marks = model_word_marks(*section, slot_total);
        // Wrong marks would score words the model knows as unknown ones.
        if (!marks) return err(DictionaryError::corrupt(detail::corrupt_model_words));
        dict.marks_model_ = marks->first;
        dict.model_words_ = marks->second;
        dict.model_words_section_ = std::move(*section);
    }

    std::string_view text_arena = text->text();
    std::string_view key_arena = keys->text();
    const Places places = old_spelling_places(key_arena);
    // The keys that may hold an old spelling, found by the checks below.
    std::vector<std::size_t> keys_at_places;
    std::uint64_t total = 0;
    if (dict.compact_) {
        const PackedSlotFields& f = dict.slot_fields_;
        for (std::size_t s = 0; s < dict.packed_slots_.size(); ++s) {
            const std::uint64_t r = dict.packed_slots_[s];
            if (dict.shaped_ && f.word_length.get(r) >= dict.shapes_.size()) {
                return err(DictionaryError::corrupt(corrupt_shape));
            }
            if (!tables::range_on_boundaries(text_arena, f.word_offset.get(r), dict.shape_of(r).word_length)) {
                return err(DictionaryError::corrupt(corrupt_slot));
            }
            const std::uint32_t at = f.frequency_index.get(r);
            if (at >= dict.frequencies_.size()) return err(DictionaryError::corrupt(corrupt_frequency));
            total += dict.frequencies_[at];
        }
        // Each run ends where the next begins, so runs in ascending order
        // ending with the last slot are disjoint and inside the table.
        const PackedRecords& index = dict.packed_index_;
        const PackedIndexFields& k = dict.index_fields_;
        if (index.empty() || k.first_slot.get(index[index.size() - 1]) != slot_total) {
            return err(DictionaryError::corrupt(corrupt_key_slots));
        }
        for (std::size_t t = 0; t + 1 < index.size(); ++t) {
            const std::uint64_t r = index[t];
            if (!tables::range_on_boundaries(key_arena, k.key_offset.get(r), k.key_length.get(r))) {
                return err(DictionaryError::corrupt(corrupt_key));
            }
            if (holds_place(places, k.key_offset.get(r), k.key_length.get(r))) keys_at_places.push_back(t);
            if (k.first_slot.get(r) > k.first_slot.get(index[t + 1])) {
                return err(DictionaryError::corrupt(corrupt_key_slots));
            }
        }
    } else {
        for (const SlotRecord& s : dict.slots_) {
            if (!tables::range_on_boundaries(text_arena, s.word_offset, s.word_length)) {
                return err(DictionaryError::corrupt(corrupt_slot));
            }
            total += s.frequency;
        }
        for (std::size_t t = 0; t < dict.index_.size(); ++t) {
            const IndexRecord& r = dict.index_[t];
            if (!tables::range_on_boundaries(key_arena, r.key_offset, r.key_length)) return err(DictionaryError::corrupt(corrupt_key));
            if (holds_place(places, r.key_offset, r.key_length)) keys_at_places.push_back(t);
            if (std::uint64_t{r.first_slot} + r.slot_count > slot_total) {
                return err(DictionaryError::corrupt(corrupt_key_slots));
            }
        }
    }

    dict.text_arena_ = Arena(std::move(*text));
    dict.key_arena_ = Arena(std::move(*keys));
    dict.tone_arena_ = Arena(std::move(tone_text));
    dict.tone_spills_ = std::move(spills);
    dict.total_frequency_ = total;

    for (const std::size_t t : keys_at_places) {
        if (has_old_syllable(dict.key_at(t))) return rebuild_legacy(dict);
    }

    // Lookups binary-search the keys and read each key's run without checks,
    // so a file used in place must have its keys in ascending byte order and
    // their slot runs disjoint and ascending. (The legacy rebuild above
    // re-sorts, so only the layout read in place is held to this.)
    for (std::size_t t = 1; t < dict.key_count(); ++t) {
        const bool disjoint = dict.compact_ || std::uint64_t{dict.index_[t - 1].first_slot} +
                                                       dict.index_[t - 1].slot_count <=
                                                   dict.index_[t].first_slot;
        if (!(dict.key_at(t - 1) < dict.key_at(t)) || !disjoint) {
            return err(DictionaryError::corrupt(corrupt_key_order));
        }
    }

    VLOG_DEBUG("veltrana_dictionary::dictionary", "词库已映射", log::field("entries", dict.slot_count()),
               log::field("keys", dict.key_count()), log::field("name", container->metadata().name));
    dict.metadata_ = container->metadata();
    dict.attach_polyphone_totals();
    dict.index_first_syllables();
    return dict;
}

}  // namespace veltrana::dictionary
