// The text form of the main dictionary and writing any dictionary as a
// container.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/spelling.hpp"

#include "detail/text_lines.hpp"
#include "dictionary/internal.hpp"
#include "tables/containers.hpp"
#include "tables/text_rows.hpp"

#include "veltrana-base/text/trim.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

namespace veltrana::dictionary {
namespace {

namespace file = format::file;
using base::err;

// Word and pinyin lengths are stored in 16 bits.
constexpr std::size_t max_field_length = 65535;
// Offsets into the arenas are stored in 32 bits.
constexpr std::size_t max_arena_length = std::numeric_limits<std::uint32_t>::max();

// A syllable's tone from its last character: 1 to 5 as written, 0 for the
// neutral tone 5, and 0 (unknown) without a digit; the digit is removed.
std::uint8_t take_tone(std::string_view& syllable) {
    if (syllable.empty()) return 0;
    char last = syllable.back();
    if (last < '0' || last > '5') return 0;
    syllable.remove_suffix(1);
    return last == '0' ? 5 : static_cast<std::uint8_t>(last - '0');
}

}  // namespace

base::Result<Dictionary, DictionaryError> Dictionary::parse_text(std::string_view text) {
    text = tables::strip_byte_order_mark(text);
    // The arenas become text sections, which must be UTF-8.
    if (auto utf8 = tables::require_utf8(text); !utf8) return err(std::move(utf8).error());

    std::string words;
    std::string keys;
    std::vector<std::uint8_t> tones;
    std::vector<BuildEntry> entries;

    auto rows = tables::for_each_row(text, [&](std::size_t line, std::string_view row) -> base::Result<void, DictionaryError> {
        auto fail = [&](std::string_view message) { return err(DictionaryError::parse(line, message)); };
        auto fields = tables::split_fields<3>(row);
        std::string_view word = fields[0];
        if (word.empty()) return fail(tables::missing_word_message);
        // A field of white space alone (a space between two tabs) holds no
        // syllable, and a key without syllables has no tone to carry.
        if (!fields.has(1) || base::text::trim(fields[1]).empty()) return fail("missing pinyin");
        std::string_view pinyin = fields[1];
        std::uint32_t frequency = 1;
        if (fields.has(2)) {
            auto parsed = tables::parse_frequency(fields[2]);
            if (!parsed) return fail(tables::bad_frequency_message);
            frequency = *parsed;
        }
        if (word.size() > max_field_length) return fail("word too long");
        if (pinyin.size() > max_field_length) return fail("pinyin too long");
        if (words.size() + word.size() > max_arena_length || keys.size() + pinyin.size() > max_arena_length) {
            return err(DictionaryError::corrupt("dictionary text is too large"));
        }

        BuildEntry entry;
        entry.key_offset = static_cast<std::uint32_t>(keys.size());
        entry.tone_offset = static_cast<std::uint32_t>(tones.size());
        entry.word_offset = static_cast<std::uint32_t>(words.size());
        entry.word_length = static_cast<std::uint16_t>(word.size());
        entry.frequency = frequency;
        words += word;
        bool first = true;
        detail::for_each_word(pinyin, [&](std::string_view syllable) {
            if (!first) keys += ' ';
            first = false;
            std::uint8_t tone = take_tone(syllable);
            keys += pinyin::normalize_syllable(syllable);
            tones.push_back(tone);
        });
        entry.key_length = static_cast<std::uint16_t>(keys.size() - entry.key_offset);
        entries.push_back(entry);
        return {};
    });
    if (!rows) return err(std::move(rows).error());
    return finish_load(std::move(words), std::move(keys), std::move(entries), std::move(tones));
}

base::Result<Dictionary, DictionaryError> Dictionary::load(const std::filesystem::path& path) {
    return tables::load_table_file(path, open_mapped, parse_text);
}

namespace {

// The sections of the compact form.
struct CompactSections {
    std::string text;
    std::string keys;
    std::vector<CompactIndexRecord> index;
    std::vector<CompactSlotRecord> slots;
    std::vector<std::uint32_t> frequencies;
};

// An arena holding distinct texts, and each one's offset in it. A text found
// inside a longer one, from one of the start `cuts` to one of the end cuts,
// takes those bytes instead of its own (a key is a run of another key's
// syllables, a word a run of another word's characters), so the longest texts
// are laid down first. The texts left are then chained where one ends with
// what another begins with (zhong guo, guo jia: zhong guo jia), the longest
// overlaps first, and each chain laid down once. None when the arena
// outgrows a compact reference or a text its length.
template <class Cuts>
std::optional<std::string> share_texts(std::span<const std::string_view> texts, std::vector<std::uint32_t>& offsets,
                                       Cuts cuts) {
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (texts[a].size() != texts[b].size()) return texts[a].size() > texts[b].size();
        return texts[a] < texts[b];
    });
    // The texts that lie inside no other (roots), and for every other text
    // the root holding it and where.
    struct Inside {
        std::uint32_t root = 0;
        std::uint32_t at = 0;
    };
    std::vector<std::string_view> roots;
    std::vector<Inside> inside(texts.size());
    // Views into the texts themselves, which outlive this.
    std::unordered_map<std::string_view, Inside> placed;
    std::vector<std::size_t> starts;
    std::vector<std::size_t> ends;
    // Per root, its proper suffixes that begin on a cut, as their lengths.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> suffixes;  // (length, root)
    std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_prefix;
    for (const std::size_t i : order) {
        const std::string_view text = texts[i];
        if (text.size() > compact_max_length) return std::nullopt;
        if (auto found = placed.find(text); found != placed.end()) {
            inside[i] = found->second;
            continue;
        }
        const auto root = static_cast<std::uint32_t>(roots.size());
        roots.push_back(text);
        inside[i] = {root, 0};
        starts.clear();
        ends.clear();
        cuts(text, starts, ends);
        for (const std::size_t b : starts) {
            for (const std::size_t e : ends) {
                if (e > b) placed.emplace(text.substr(b, e - b), Inside{root, static_cast<std::uint32_t>(b)});
            }
            if (b > 0) suffixes.emplace_back(static_cast<std::uint32_t>(text.size() - b), root);
        }
        for (const std::size_t e : ends) {
            if (e < text.size()) by_prefix[text.substr(0, e)].push_back(root);
        }
    }

    // Greedy chaining: each root gets at most one follower and one leader,
    // and no chain closes on itself.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    const std::size_t n = roots.size();
    std::vector<std::uint32_t> next(n, none);
    std::vector<std::uint32_t> overlap(n, 0);  // with the follower
    std::vector<bool> led(n, false);
    std::vector<std::uint32_t> chain(n);  // union-find over chains
    for (std::size_t r = 0; r < n; ++r) chain[r] = static_cast<std::uint32_t>(r);
    auto chain_of = [&](std::uint32_t r) {
        while (chain[r] != r) r = chain[r] = chain[chain[r]];
        return r;
    };
    std::stable_sort(suffixes.begin(), suffixes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Roots already led are dropped from the front of each list for good.
    std::unordered_map<std::string_view, std::size_t> skipped;
    for (const auto& [length, root] : suffixes) {
        if (next[root] != none) continue;
        const std::string_view suffix = roots[root].substr(roots[root].size() - length);
        const auto list = by_prefix.find(suffix);
        if (list == by_prefix.end()) continue;
        std::size_t& from = skipped[suffix];
        while (from < list->second.size() && led[list->second[from]]) ++from;
        for (std::size_t k = from; k < list->second.size(); ++k) {
            const std::uint32_t follower = list->second[k];
            if (led[follower] || chain_of(follower) == chain_of(root)) continue;
            next[root] = follower;
            overlap[root] = length;
            led[follower] = true;
            chain[chain_of(follower)] = chain_of(root);
            break;
        }
    }

    std::string arena;
    std::vector<std::uint32_t> root_offsets(n, 0);
    for (std::uint32_t head = 0; head < n; ++head) {
        if (led[head]) continue;
        std::uint32_t shared = 0;
        for (std::uint32_t r = head; r != none; r = next[r]) {
            const std::string_view text = roots[r];
            if (arena.size() + text.size() - shared > std::size_t{compact_max_offset} + 1) return std::nullopt;
            root_offsets[r] = static_cast<std::uint32_t>(arena.size() - shared);
            arena += text.substr(shared);
            shared = overlap[r];
        }
    }
    offsets.assign(texts.size(), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) offsets[i] = root_offsets[inside[i].root] + inside[i].at;
    return arena;
}

// Where a key's syllables begin and end.
void syllable_cuts(std::string_view key, std::vector<std::size_t>& starts, std::vector<std::size_t>& ends) {
    starts.push_back(0);
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] != ' ') continue;
        ends.push_back(i);
        starts.push_back(i + 1);
    }
    ends.push_back(key.size());
}

// Where a word's characters begin and end.
void character_cuts(std::string_view word, std::vector<std::size_t>& starts, std::vector<std::size_t>& ends) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        if ((static_cast<unsigned char>(word[i]) & 0xC0) == 0x80) continue;
        starts.push_back(i);
        if (i > 0) ends.push_back(i);
    }
    ends.push_back(word.size());
}

std::optional<CompactSections> compact_sections(const Dictionary& dict) {
    CompactSections out;
    if (dict.slot_count() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

    // Keys come each once.
    std::vector<std::string_view> keys(dict.key_count());
    for (std::size_t t = 0; t < keys.size(); ++t) keys[t] = dict.key_at(t);
    std::vector<std::uint32_t> key_offsets;
    auto key_arena = share_texts(keys, key_offsets, syllable_cuts);
    if (!key_arena) return std::nullopt;
    out.keys = std::move(*key_arena);

    std::vector<std::string_view> words;
    std::vector<std::uint32_t> frequencies;
    words.reserve(dict.slot_count());
    frequencies.reserve(dict.slot_count());
    for (std::size_t s = 0; s < dict.slot_count(); ++s) {
        const SlotRecord slot = dict.slot_at(s);
        words.push_back(dict.word_text(slot));
        frequencies.push_back(slot.frequency);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::vector<std::uint32_t> word_offsets;
    auto text_arena = share_texts(words, word_offsets, character_cuts);
    if (!text_arena) return std::nullopt;
    out.text = std::move(*text_arena);
    std::sort(frequencies.begin(), frequencies.end());
    frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
    if (frequencies.size() > std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1) return std::nullopt;
    out.frequencies = std::move(frequencies);

    out.index.reserve(keys.size() + 1);
    for (std::size_t t = 0; t < keys.size(); ++t) {
        out.index.push_back({compact_ref(key_offsets[t], static_cast<std::uint32_t>(keys[t].size())),
                             static_cast<std::uint32_t>(dict.run_at(t).first)});
    }
    out.index.push_back({0, static_cast<std::uint32_t>(dict.slot_count())});

    out.slots.reserve(dict.slot_count());
    for (std::size_t s = 0; s < dict.slot_count(); ++s) {
        const SlotRecord slot = dict.slot_at(s);
        const std::string_view word = dict.word_text(slot);
        const auto w = static_cast<std::size_t>(std::lower_bound(words.begin(), words.end(), word) - words.begin());
        const auto f = static_cast<std::size_t>(
            std::lower_bound(out.frequencies.begin(), out.frequencies.end(), slot.frequency) - out.frequencies.begin());
        out.slots.push_back({compact_ref(word_offsets[w], static_cast<std::uint32_t>(word.size())),
                             static_cast<std::uint16_t>(f), slot.tone_field});
    }
    return out;
}

// A packed section of `records`, each record's fields (from bit 0 up, as
// many as `layout` gives bits) taken from `fields(record)`; the layout's
// field bits are set here to what the largest values need.
template <class R, std::size_t N, class Fields>
std::string packed_bytes(std::span<const R> records, Fields fields) {
    std::array<unsigned, N> bits{};
    for (const R& r : records) {
        const std::array<std::uint32_t, N> values = fields(r);
        for (std::size_t i = 0; i < N; ++i) bits[i] = std::max(bits[i], unsigned(std::bit_width(values[i])));
    }
    PackedLayout layout;
    unsigned total = 0;
    for (std::size_t i = 0; i < N; ++i) {
        layout.field_bits[i] = static_cast<std::uint8_t>(bits[i]);
        total += bits[i];
    }
    layout.record_bytes = static_cast<std::uint8_t>(std::max(1u, (total + 7) / 8));
    std::string out(packed_head_bytes + records.size() * layout.record_bytes + packed_tail_bytes, '\0');
    std::memcpy(out.data(), &layout, sizeof layout);
    const std::uint64_t count = records.size();
    std::memcpy(out.data() + sizeof layout, &count, sizeof count);
    char* at = out.data() + packed_head_bytes;
    for (const R& r : records) {
        const std::array<std::uint32_t, N> values = fields(r);
        std::uint64_t word = 0;
        unsigned shift = 0;
        for (std::size_t i = 0; i < N; ++i) {
            word |= std::uint64_t{values[i]} << shift;
            shift += bits[i];
        }
        std::memcpy(at, &word, layout.record_bytes);
        at += layout.record_bytes;
    }
    return out;
}

// The compact records as packed sections (index, slots). Every field fits
// in 64 bits together, as it does in the compact records.
std::pair<std::string, std::string> packed_sections(const CompactSections& compact) {
    return {packed_bytes<CompactIndexRecord, 3>(std::span<const CompactIndexRecord>(compact.index),
                                                [](const CompactIndexRecord& r) {
                                                    return std::array<std::uint32_t, 3>{
                                                        compact_ref_length(r.key_ref), compact_ref_offset(r.key_ref),
                                                        r.first_slot};
                                                }),
            packed_bytes<CompactSlotRecord, 4>(std::span<const CompactSlotRecord>(compact.slots),
                                               [](const CompactSlotRecord& r) {
                                                   return std::array<std::uint32_t, 4>{
                                                       compact_ref_length(r.word_ref), compact_ref_offset(r.word_ref),
                                                       r.frequency_index, r.tone_field};
                                               })};
}

// The shaped form's slots and shapes: each distinct (word length, tone
// field) once, the most used first (equals by value), and each slot with its
// shape's index in place of both; none when the indexes would take more
// bits than the fields they replace.
struct ShapedSlots {
    std::string slots;
    std::vector<SlotShape> shapes;
};

std::optional<ShapedSlots> shaped_slots(const CompactSections& compact) {
    auto shape_key = [](const CompactSlotRecord& r) {
        return compact_ref_length(r.word_ref) << 16 | r.tone_field;
    };
    std::unordered_map<std::uint32_t, std::uint32_t> uses;
    unsigned length_bits = 0;
    unsigned tone_bits = 0;
    for (const CompactSlotRecord& r : compact.slots) {
        ++uses[shape_key(r)];
        length_bits = std::max(length_bits, unsigned(std::bit_width(compact_ref_length(r.word_ref))));
        tone_bits = std::max(tone_bits, unsigned(std::bit_width(unsigned{r.tone_field})));
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_use(uses.begin(), uses.end());
    std::sort(by_use.begin(), by_use.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    if (!by_use.empty() && unsigned(std::bit_width(by_use.size() - 1)) > length_bits + tone_bits) return std::nullopt;
    ShapedSlots out;
    std::unordered_map<std::uint32_t, std::uint32_t> index_of;
    for (const auto& [key, count] : by_use) {
        index_of.emplace(key, static_cast<std::uint32_t>(out.shapes.size()));
        out.shapes.push_back({static_cast<std::uint16_t>(key >> 16), static_cast<std::uint16_t>(key & 0xFFFF)});
    }
    out.slots = packed_bytes<CompactSlotRecord, 3>(std::span<const CompactSlotRecord>(compact.slots),
                                                   [&](const CompactSlotRecord& r) {
                                                       return std::array<std::uint32_t, 3>{
                                                           index_of.at(shape_key(r)), compact_ref_offset(r.word_ref),
                                                           r.frequency_index};
                                                   });
    return out;
}

}  // namespace

base::Result<void, DictionaryError> Dictionary::write_container(const std::filesystem::path& path,
                                                                const file::Metadata& metadata, Form form,
                                                                const ModelWordMarks* marks) const {
    if (marks != nullptr && marks->known.size() != (slot_count() + 63) / 64) {
        return base::err(DictionaryError::corrupt(detail::corrupt_model_words));
    }
    file::Metadata meta = metadata;
    meta.entries = slot_count();
    // A run is stored by its first slot alone in the compact form, so the
    // runs must follow one another (as the building step and every checked
    // file lay them out).
    bool runs_adjacent = true;
    for (std::size_t t = 0; t < key_count() && runs_adjacent; ++t) {
        const std::size_t next = t + 1 < key_count() ? run_at(t + 1).first : slot_count();
        const KeyRun run = run_at(t);
        runs_adjacent = run.first + run.count == next;
    }
    std::optional<CompactSections> compact;
    if (form != Form::Wide && runs_adjacent) compact = compact_sections(*this);
    std::optional<std::pair<std::string, std::string>> packed;
    std::optional<ShapedSlots> shaped;
    if (compact && form == Form::Shaped) shaped = shaped_slots(*compact);
    if (compact && (form == Form::Packed || form == Form::Shaped)) packed = packed_sections(*compact);

    // Wide records of a compact dictionary are made from its accessors.
    std::vector<IndexRecord> wide_index;
    std::vector<SlotRecord> wide_slots;
    if (!compact && compact_) {
        wide_index.reserve(key_count());
        for (std::size_t t = 0; t < key_count(); ++t) {
            const std::string_view key = key_at(t);
            const KeyRun run = run_at(t);
            wide_index.push_back({static_cast<std::uint32_t>(key.data() - key_arena().data()),
                                  static_cast<std::uint32_t>(run.first), static_cast<std::uint32_t>(run.count),
                                  static_cast<std::uint16_t>(key.size()), 0});
        }
        wide_slots.reserve(slot_count());
        for (std::size_t s = 0; s < slot_count(); ++s) wide_slots.push_back(slot_at(s));
    }

    return tables::write_container(path, file::DataKind::Dictionary, meta, [&](file::ContainerWriter& writer) {
        if (shaped) {
            writer.add_section(text_tag, compact->text)
                .add_section(keys_tag, compact->keys)
                .add_section(packed_index_tag, packed->first)
                .add_section(shaped_slot_tag, shaped->slots)
                .add_records(slot_shape_tag, std::span<const SlotShape>(shaped->shapes))
                .add_records(frequency_tag, std::span<const std::uint32_t>(compact->frequencies));
        } else if (packed) {
            writer.add_section(text_tag, compact->text)
                .add_section(keys_tag, compact->keys)
                .add_section(packed_index_tag, packed->first)
                .add_section(packed_slot_tag, packed->second)
                .add_records(frequency_tag, std::span<const std::uint32_t>(compact->frequencies));
        } else if (compact) {
            writer.add_section(text_tag, compact->text)
                .add_section(keys_tag, compact->keys)
                .add_records(compact_index_tag, std::span<const CompactIndexRecord>(compact->index))
                .add_records(compact_slot_tag, std::span<const CompactSlotRecord>(compact->slots))
                .add_records(frequency_tag, std::span<const std::uint32_t>(compact->frequencies));
        } else if (compact_) {
            writer.add_section(text_tag, text_arena())
                .add_section(keys_tag, key_arena())
                .add_records(index_tag, std::span<const IndexRecord>(wide_index))
                .add_records(slot_tag, std::span<const SlotRecord>(wide_slots));
        } else {
            writer.add_section(text_tag, text_arena())
                .add_section(keys_tag, key_arena())
                .add_records(index_tag, index_.records())
                .add_records(slot_tag, slots_.records());
        }
        if (!tone_spills().empty()) writer.add_records(tone_spill_tag, tone_spills()).add_section(tone_tag, tone_arena());
        if (marks != nullptr) {
            std::vector<std::uint64_t> section{marks->model.size, marks->model.digest, slot_count()};
            section.insert(section.end(), marks->known.begin(), marks->known.end());
            // Bits past the last slot stay clear, as the reader checks.
            if (slot_count() % 64 != 0) section.back() &= (std::uint64_t{1} << (slot_count() % 64)) - 1;
            writer.add_section(model_words_tag, std::as_bytes(std::span<const std::uint64_t>(section)));
        }
    });
}

}  // namespace veltrana::dictionary
