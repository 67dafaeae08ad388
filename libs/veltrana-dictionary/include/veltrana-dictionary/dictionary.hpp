#pragma once
// The main pinyin dictionary: words under keys of canonical syllables joined
// by single spaces ("zhong guo"), each with a frequency and its tones. Every
// pinyin keystroke of the engine asks it, so a mapped dictionary is read in
// place from its container and checked once when opened; lookups afterwards
// do no checks, copy no text and hand out views into the dictionary.
//
// Container kind 1 sections: TEXT (words), KEYS (keys), INDX (IndexRecord,
// sorted by key bytes, one per key), SLOT (SlotRecord, the runs of the keys in
// index order, each run by frequency, highest first), and optionally TSPL
// (ToneSpillRecord, sorted by slot) with TONE (ASCII tone digits) for entries
// whose tones do not fit the 16-bit field of their slot.
//
// The compact form of the same container (what the data build writes for the
// shipped dictionaries) replaces INDX and SLOT by KIDX (CompactIndexRecord),
// KSLT (CompactSlotRecord) and FREQ (the distinct frequencies, ascending, as
// u32); TEXT and KEYS hold each distinct word and key once, a word or key that
// begins the next one in byte order sharing its bytes. TSPL and TONE are as
// above. A reader that knows only INDX and SLOT refuses it (missing section
// INDX) instead of misreading it.
//
// The packed form holds the same records
// as the compact one in PIDX and PSLT instead of KIDX and KSLT, each record
// only as many bytes as its fields need (the compact records keep 24-bit
// offsets, 8-bit lengths and 32-bit slot numbers whatever the dictionary
// holds; the shipped one needs 6 bytes of index and 7 of slot instead of 8
// each). Each section begins with its layout (PackedLayout), then its
// record count (u64), then the records, then 8 zero bytes, so that every
// record is read with one 8-byte load. Readers that know only the compact
// form refuse it as they refuse the compact one (missing section INDX).
//
// The shaped form (what the data build writes now) is the packed form with
// SSLT instead of PSLT: a slot's word length and tone field, which together
// take a few thousand distinct values in a dictionary of hundreds of
// thousands of slots, are one entry of SHAP (SlotShape, the most used
// first) and the slot holds that entry's index in their place, so that the
// shipped dictionary's slots take 6 bytes instead of 7. Readers that know
// only the packed form refuse it (missing section PSLT).
//
// Any form may hold MWRD, what one language model file knows of the words:
// u64 the model file's size, u64 its XXH64 checksum, u64 the slot count,
// then one bit per slot (bit s % 64 of u64 number s / 64, the rest zero),
// set when the model knows the slot's word. Readers that do not know it
// read the rest as before.

#include "veltrana-dictionary/error.hpp"
#include "veltrana-dictionary/text_hash.hpp"
#include "veltrana-dictionary/tones.hpp"

#include "veltrana-format/file.hpp"

#include "veltrana-base/function_ref.hpp"
#include "veltrana-base/result.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::dictionary {

inline constexpr format::file::Tag text_tag = format::file::tag("TEXT");
inline constexpr format::file::Tag keys_tag = format::file::tag("KEYS");
inline constexpr format::file::Tag index_tag = format::file::tag("INDX");
inline constexpr format::file::Tag slot_tag = format::file::tag("SLOT");
inline constexpr format::file::Tag tone_spill_tag = format::file::tag("TSPL");
inline constexpr format::file::Tag tone_tag = format::file::tag("TONE");
inline constexpr format::file::Tag compact_index_tag = format::file::tag("KIDX");
inline constexpr format::file::Tag compact_slot_tag = format::file::tag("KSLT");
inline constexpr format::file::Tag frequency_tag = format::file::tag("FREQ");
inline constexpr format::file::Tag packed_index_tag = format::file::tag("PIDX");
inline constexpr format::file::Tag packed_slot_tag = format::file::tag("PSLT");
inline constexpr format::file::Tag shaped_slot_tag = format::file::tag("SSLT");
inline constexpr format::file::Tag slot_shape_tag = format::file::tag("SHAP");
inline constexpr format::file::Tag model_words_tag = format::file::tag("MWRD");

// A language model file as the data build's manifest names it.
struct ModelFile {
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    friend bool operator==(const ModelFile&, const ModelFile&) = default;
};

// Which words of a dictionary one model file knows: bit s % 64 of
// known[s / 64] for slot s, in the slot order the dictionary is written in.
struct ModelWordMarks {
    ModelFile model;
    std::vector<std::uint64_t> known;
};

// One distinct key: its bytes in KEYS and its run of slots.
struct IndexRecord {
    std::uint32_t key_offset = 0;
    std::uint32_t first_slot = 0;
    std::uint32_t slot_count = 0;
    std::uint16_t key_length = 0;
    std::uint16_t reserved = 0;
};
static_assert(sizeof(IndexRecord) == 16);

// Bit 15 of a slot's tone field marks tones spilled to a ToneSpillRecord.
inline constexpr std::uint16_t tone_spill_mark = 0x8000;

// One word entry.
struct SlotRecord {
    std::uint32_t word_offset = 0;
    std::uint32_t frequency = 0;
    std::uint16_t word_length = 0;
    // Bit 15 clear: tone i in bits 3i to 3i+2 (0: no tone known).
    // Bit 15 set: the tones are in the spill record of this slot.
    std::uint16_t tone_field = 0;
};
static_assert(sizeof(SlotRecord) == 12);

// The tones of one slot as ASCII digits in TONE.
struct ToneSpillRecord {
    std::uint32_t slot_index = 0;
    std::uint32_t tone_offset = 0;
    std::uint16_t tone_length = 0;
    std::uint16_t reserved = 0;
};
static_assert(sizeof(ToneSpillRecord) == 12);

// An arena run of the compact form: the offset in bits 8 to 31, the length in
// bits 0 to 7.
inline constexpr std::uint32_t compact_max_length = 0xFF;
inline constexpr std::uint32_t compact_max_offset = 0xFFFFFF;
inline constexpr std::uint32_t compact_ref(std::uint32_t offset, std::uint32_t length) { return offset << 8 | length; }
inline constexpr std::uint32_t compact_ref_offset(std::uint32_t ref) { return ref >> 8; }
inline constexpr std::uint32_t compact_ref_length(std::uint32_t ref) { return ref & compact_max_length; }

// One distinct key of the compact form. Its run of slots ends where the next
// record's begins, so the table holds one record more than there are keys:
// the last one closes the final run (first slot = slot count, key ref 0).
struct CompactIndexRecord {
    std::uint32_t key_ref = 0;
    std::uint32_t first_slot = 0;
};
static_assert(sizeof(CompactIndexRecord) == 8);

// One word entry of the compact form; the frequency is FREQ's entry at the
// index, the tone field as in SlotRecord.
struct CompactSlotRecord {
    std::uint32_t word_ref = 0;
    std::uint16_t frequency_index = 0;
    std::uint16_t tone_field = 0;
};
static_assert(sizeof(CompactSlotRecord) == 8);

// A word length and tone field shared by the slots of the shaped form.
struct SlotShape {
    std::uint16_t word_length = 0;
    std::uint16_t tone_field = 0;
};
static_assert(sizeof(SlotShape) == 4);

// The first 8 bytes of a packed section: the bytes of one record (1 to 8),
// then the bits of each field (at most 32), fields laid out from bit 0 up in
// the order of PackedIndexFields or PackedSlotFields; unused fields and the
// rest are zero. The compact records are this layout with 8-byte records
// and the fields' fixed widths.
struct PackedLayout {
    std::uint8_t record_bytes = 0;
    std::uint8_t field_bits[4] = {};
    std::uint8_t reserved[3] = {};
};
static_assert(sizeof(PackedLayout) == 8);
// What precedes a packed section's records (layout, count) and follows them.
inline constexpr std::size_t packed_head_bytes = 16;
inline constexpr std::size_t packed_tail_bytes = 8;

// One field of a packed record.
struct PackedField {
    std::uint8_t shift = 0;
    std::uint64_t mask = 0;
    std::uint32_t get(std::uint64_t record) const { return static_cast<std::uint32_t>((record >> shift) & mask); }
};
// The first field, which starts at bit 0: one operation less on every read.
struct PackedLowField {
    std::uint64_t mask = 0;
    std::uint32_t get(std::uint64_t record) const { return static_cast<std::uint32_t>(record & mask); }
};

// Records of a packed or compact table, each read as one unaligned
// little-endian 8-byte load (the table holds at least 8 bytes from every
// record's start on).
class PackedRecords {
public:
    PackedRecords() = default;
    PackedRecords(const std::byte* data, std::size_t record_bytes, std::size_t size)
        : data_(data), record_bytes_(record_bytes), size_(size) {}
    std::uint64_t operator[](std::size_t i) const { return load(data_ + i * record_bytes_); }
    // Record i's bytes, and the record at such bytes, for walks that step
    // from one record to the next.
    const std::byte* bytes_at(std::size_t i) const { return data_ + i * record_bytes_; }
    static std::uint64_t load(const std::byte* bytes) {
        std::uint64_t record;
        std::memcpy(&record, bytes, sizeof record);
        return record;
    }
    std::size_t record_bytes() const { return record_bytes_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    const std::byte* data_ = nullptr;
    std::size_t record_bytes_ = 0;
    std::size_t size_ = 0;
};

// The fields of a packed index record (a key's bytes and its first slot)
// and of a packed slot record, as CompactIndexRecord and CompactSlotRecord.
// A shaped slot holds its shape's index in word_length and no tone field.
struct PackedIndexFields {
    PackedLowField key_length;
    PackedField key_offset;
    PackedField first_slot;
};
struct PackedSlotFields {
    PackedLowField word_length;
    PackedField word_offset;
    PackedField frequency_index;
    PackedField tone_field;
};

// A key's run of slots.
struct KeyRun {
    std::size_t first = 0;
    std::size_t count = 0;
};

// One key a lookup finds: its index and whether it has exactly as many
// syllables as the lookup has positions (the results' `complete`).
struct KeyMatch {
    std::uint32_t key = 0;
    bool complete = false;

    friend bool operator==(const KeyMatch&, const KeyMatch&) = default;
};

// A staged entry for Dictionary::finish_load: its key in the staging key
// arena, its tones (one byte per syllable of the key, 0 to 5) in the staging
// tone buffer and its word in the word arena.
struct BuildEntry {
    std::uint32_t key_offset = 0;
    std::uint32_t tone_offset = 0;
    std::uint32_t word_offset = 0;
    std::uint32_t frequency = 0;
    std::uint16_t word_length = 0;
    std::uint16_t key_length = 0;
};

// One alternative for one position of a query. The text may use any spelling
// (it is compared in canonical spelling) and must outlive the lookup.
struct SyllablePattern {
    std::string_view syllable;
    // Set: the key's syllable equals this one. Clear: this one is a prefix
    // of the key's syllable.
    bool exact = true;
};

// The syllables of a key: the key split at each single space (two spaces
// in a row give an empty syllable).
class SyllableRange {
public:
    class iterator {
    public:
        using value_type = std::string_view;
        using reference = std::string_view;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        iterator() = default;
        std::string_view operator*() const { return {rest_, piece_}; }
        iterator& operator++() {
            if (piece_ == left_) {
                rest_ = nullptr;
                left_ = piece_ = 0;
            } else {
                rest_ += piece_ + 1;
                left_ -= piece_ + 1;
                piece_ = piece_length();
            }
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.rest_ == b.rest_; }

    private:
        friend class SyllableRange;
        // Keys are short: a plain loop beats a call to memchr.
        std::size_t piece_length() const {
            std::size_t n = 0;
            while (n < left_ && rest_[n] != ' ') ++n;
            return n;
        }
        explicit iterator(std::string_view key)
            : rest_(key.data() != nullptr ? key.data() : ""), left_(key.size()), piece_(piece_length()) {}

        // Null at the end.
        const char* rest_ = nullptr;
        std::size_t left_ = 0;
        std::size_t piece_ = 0;
    };

    explicit SyllableRange(std::string_view key) : key_(key) {}
    iterator begin() const { return iterator(key_); }
    iterator end() const { return {}; }

private:
    std::string_view key_;
};

// One lookup result. The texts view the dictionary's arenas and must not
// outlive it.
struct EntryRef {
    EntryTones tones;
    std::string_view word;
    // Canonical syllables joined by single spaces.
    std::string_view key;
    std::uint32_t frequency = 0;
    // For a one-syllable key: the sum of the word's frequencies over all its
    // readings when it has several, else 0.
    std::uint32_t polyphone_total = 0;
    bool exact_only = false;
    // The key has exactly as many syllables as the query has positions.
    bool complete = false;
    // The dictionary's marks say that the model they were matched to
    // (Dictionary::marked_model) does not know the word; false without marks.
    bool model_lacks = false;

    SyllableRange syllables() const { return SyllableRange(key); }

    friend bool operator==(const EntryRef&, const EntryRef&) = default;
};

// One slot as Dictionary::entries walks them.
struct DictionaryEntry {
    std::string_view key;
    std::uint32_t slot_index = 0;
    SlotRecord slot;
};

// Word text → sum of its frequencies over its one-syllable keys, for words of
// one character listed under at least two such keys.
using PolyphoneTotals = TextMap<std::uint32_t>;

// Where a walk of leading runs, or a lookup's walk (which goes as the walk of
// its longest run does), stood after its first `depth` positions: the
// ranges it would narrow further and the keys of small ranges that go on
// after them, in the order it met them. Typing a syllable more leaves the
// rows before it as they were, so the next walk over the same rows goes on
// from here instead of narrowing them again.
struct RunsFrontier {
    struct Step {
        // A range [lo, hi) at a place of the syllable table (level, group),
        // whose keys begin with texts[at, at + length); or, scanned, the key
        // lo whose next syllable begins at byte `at`.
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        std::uint32_t at = 0;
        std::uint32_t length = 0;
        std::uint32_t group = 0;
        std::uint8_t level = 0;
        bool scanned = false;
    };
    // Steps beyond this make the frontier overflow: the walk it spares is
    // then no dearer than going through the steps.
    static constexpr std::size_t max_steps = 1024;

    std::size_t depth = 0;
    bool overflowed = false;
    std::vector<Step> steps;
    std::string texts;

    std::size_t bytes() const { return steps.capacity() * sizeof(Step) + texts.capacity() + sizeof(*this); }
};

class Dictionary {
public:
    // An empty dictionary (no keys, no slots).
    Dictionary();

    // Maps a kind-1 container of either form and checks every record once:
    // tone spills in order and inside TONE, slots inside TEXT (and, compact,
    // their frequencies inside FREQ), keys inside KEYS and their runs inside
    // the slot table (Corrupt), after the container and section checks
    // (Format). A file whose keys use old spellings (lue, jv) is rebuilt in
    // memory with canonical keys and then holds no metadata.
    static base::Result<Dictionary, DictionaryError> open_mapped(const std::filesystem::path& path);

    // The building step: sorts the entries by key bytes and, within a key, by
    // frequency (highest first, stable), merges equal keys into one index
    // record, packs or spills the tones and computes the totals. The result
    // owns its sections, has no metadata and both flags cleared.
    static Dictionary finish_load(std::string words, std::string keys, std::vector<BuildEntry> entries,
                                  std::vector<std::uint8_t> tones);

    // Reads the text form: rows "word⇥pinyin[⇥frequency]", pinyin syllables
    // separated by white space, each with an optional tone digit (0 or 5
    // neutral). Fails with Parse and the line number at the first bad row.
    static base::Result<Dictionary, DictionaryError> parse_text(std::string_view text);

    // Opens `path` as a container when it starts with the container magic and
    // parses it as the text form otherwise (Io when it cannot be read).
    static base::Result<Dictionary, DictionaryError> load(const std::filesystem::path& path);

    // The container forms write_container can write. Wide is what every
    // version reads; Compact is smaller and read only by versions that know
    // it, Packed smaller still and Shaped smaller again, each read only by
    // versions that know it, so they are for the data that ships with the
    // program. A dictionary whose shape indexes would take more bits than the
    // word lengths and tone fields they replace is written packed instead.
    enum class Form { Wide, Compact, Packed, Shaped };

    // Writes this dictionary as a kind-1 container, atomically; `metadata`'s
    // entries becomes the slot count. TSPL and TONE are written only when
    // some tones are spilled. A dictionary whose arenas, word or key lengths
    // or distinct frequencies exceed the compact records is written wide.
    // With `marks`, MWRD is written too: they must hold a bit for every slot
    // (Corrupt otherwise), in the slot order of the written form.
    base::Result<void, DictionaryError> write_container(const std::filesystem::path& path,
                                                        const format::file::Metadata& metadata,
                                                        Form form = Form::Wide,
                                                        const ModelWordMarks* marks = nullptr) const;

    // Whether any key holds a syllable whose spelling is not canonical.
    bool keys_need_normalising() const;

    // ---- Lookups (no copies of text; offsets cut to their tables) ----

    // Positions, each a non-empty list of alternatives. With `exact_length`
    // only keys of exactly as many syllables as positions are returned;
    // otherwise longer keys beginning with matching syllables too, with
    // `complete` clear. Results: alternatives in the given order, depth first
    // over positions, keys in index order, slots by frequency.
    std::vector<EntryRef> lookup(const std::vector<std::vector<SyllablePattern>>& positions,
                                 bool exact_length) const;
    std::vector<EntryRef> lookup_slices(std::span<const std::span<const SyllablePattern>> positions,
                                        bool exact_length) const;
    // The same, appending to `out` so that a caller can reuse its buffer.
    void lookup_into(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                     std::vector<EntryRef>& out) const;
    void lookup_slices_into(std::span<const std::span<const SyllablePattern>> positions, bool exact_length,
                            std::vector<EntryRef>& out) const;
    // lookup_into's results in the same order, handed to `take` in batches of
    // about `batch` through `buffer`: a caller that keeps only a few of tens
    // of thousands never holds them all at once.
    void lookup_in_batches(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                           std::size_t batch, std::vector<EntryRef>& buffer,
                           base::FunctionRef<void(std::span<const EntryRef>)> take) const;
    // The same two walks going on from `from`, when given, instead of from
    // the first position: `from` was kept by this dictionary over positions
    // equal to the first from->depth of these, fewer than they are (one
    // that cannot serve them is not used). keep[d - 1], when not null,
    // receives the frontier after the first d positions, for d below their
    // count, or one that overflowed.
    void lookup_into(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                     std::vector<EntryRef>& out, const RunsFrontier* from,
                     std::span<RunsFrontier* const> keep) const;
    void lookup_in_batches(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                           std::size_t batch, std::vector<EntryRef>& buffer,
                           base::FunctionRef<void(std::span<const EntryRef>)> take, const RunsFrontier* from,
                           std::span<RunsFrontier* const> keep) const;
    // The keys lookup_into would take its results from, in the same order:
    // key_entries(key, complete) of each appends what it would.
    void lookup_keys_into(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                          std::vector<KeyMatch>& out) const;
    // The highest frequency key_entries gives among the slots of a key's
    // run (run_at); 0 for none.
    std::uint32_t best_frequency(const KeyRun& run) const;
    // The exact-length lookups of the leading runs of `positions` in one
    // walk: outs[L - 1], when not null, receives what lookup_into of the
    // first L positions would append. Cheaper than one lookup per run, which
    // would narrow the shared leading syllables again each time.
    void lookup_runs_into(const std::vector<std::vector<SyllablePattern>>& positions,
                          std::span<std::vector<EntryRef>* const> outs) const;
    // The same walk going on from `from`, when given, instead of from the
    // first position: `from` was kept by this dictionary over positions
    // equal to the first from->depth of these, and only runs longer than
    // that are found. keep[d - 1], when not null, receives the frontier
    // after the first d positions (d deeper than `from`'s), or one that
    // overflowed when it would be too large to be worth keeping.
    void lookup_runs_into(const std::vector<std::vector<SyllablePattern>>& positions,
                          std::span<std::vector<EntryRef>* const> outs, const RunsFrontier* from,
                          std::span<RunsFrontier* const> keep) const;
    // The same walk handing over the keys instead of their entries, in the
    // same order: key_entries(key, true) of each appends what the entry
    // walk would, so that a caller wanting only some slots of long runs
    // reads only those.
    void lookup_run_keys_into(const std::vector<std::vector<SyllablePattern>>& positions,
                              std::span<std::vector<KeyMatch>* const> outs, const RunsFrontier* from,
                              std::span<RunsFrontier* const> keep) const;
    // One alternative per position, exact length.
    std::vector<EntryRef> entry_refs(std::span<const SyllablePattern> patterns) const;
    // Exact syllables, the last one a prefix when `last_is_prefix`; longer
    // keys included.
    std::vector<EntryRef> lookup_syllables(std::span<const std::string_view> syllables, bool last_is_prefix) const;

    // The index records in [lo, hi) whose key starts with `prefix` (bytes);
    // an empty range at the insertion point when none does.
    std::pair<std::size_t, std::size_t> prefix_range(std::string_view prefix, std::size_t lo, std::size_t hi) const;
    // The same for a range whose keys all begin with the prefix's first
    // `shared` bytes: only the bytes after them are compared.
    std::pair<std::size_t, std::size_t> prefix_range_sharing(std::string_view prefix, std::size_t shared,
                                                             std::size_t lo, std::size_t hi) const;
    // Appends one result per slot of the record's run, unless the base
    // dictionary is disabled and the key has several syllables.
    void key_entries(std::size_t key_index, bool complete, std::vector<EntryRef>& out) const {
        key_entries(key_index, complete, 0, std::numeric_limits<std::size_t>::max(), out);
    }
    // The same for the `count` slots of the run from its `from`th on (fewer
    // past its end): a caller wanting a few slots of a long run reads only
    // those.
    void key_entries(std::size_t key_index, bool complete, std::size_t from, std::size_t count,
                     std::vector<EntryRef>& out) const;

    // Cut to their arenas and tables: a mapped file rewritten in place
    // changes its records without a new check. Indexes must be below
    // key_count() and slot_count().
    std::string_view key_at(std::size_t key_index) const {
        if (compact_) {
            const std::uint64_t r = packed_index_[key_index];
            return format::view::clamped_slice(key_arena_.text(), index_fields_.key_offset.get(r),
                                               index_fields_.key_length.get(r));
        }
        const IndexRecord& r = index_[key_index];
        return format::view::clamped_slice(key_arena_.text(), r.key_offset, r.key_length);
    }
    // The slots of the key's run that lie inside the slot table.
    KeyRun run_at(std::size_t key_index) const {
        const std::size_t all = slot_count();
        std::size_t first = 0;
        std::size_t count = 0;
        if (compact_) {
            first = index_fields_.first_slot.get(packed_index_[key_index]);
            const std::size_t next = index_fields_.first_slot.get(packed_index_[key_index + 1]);
            count = next > first ? next - first : 0;
        } else {
            first = index_[key_index].first_slot;
            count = index_[key_index].slot_count;
        }
        first = std::min(first, all);
        return {first, std::min(count, all - first)};
    }
    // The sum of run_at(t).count over the keys [lo, hi), lo <= hi <= key_count():
    // a packed index's runs end where the next begins, so that its sum is
    // one difference (none for a file rewritten under its mapping whose
    // runs reach back).
    std::size_t run_slots(std::size_t lo, std::size_t hi) const {
        if (lo >= hi) return 0;
        if (compact_) {
            const std::size_t all = slot_count();
            const std::size_t first = std::min<std::size_t>(index_fields_.first_slot.get(packed_index_[lo]), all);
            const std::size_t end = std::min<std::size_t>(index_fields_.first_slot.get(packed_index_[hi]), all);
            return end > first ? end - first : 0;
        }
        std::size_t sum = 0;
        for (std::size_t t = lo; t < hi; ++t) sum += run_at(t).count;
        return sum;
    }
    // The slot as a wide record; a compact slot's frequency index is resolved
    // (0 past the frequency table).
    SlotRecord slot_at(std::size_t slot_index) const {
        if (!compact_) return slots_[slot_index];
        const std::uint64_t r = packed_slots_[slot_index];
        const std::uint32_t f = slot_fields_.frequency_index.get(r);
        const std::uint32_t frequency = f < frequencies_.size() ? frequencies_[f] : 0;
        const SlotShape shape = shape_of(r);
        return {slot_fields_.word_offset.get(r), frequency, shape.word_length, shape.tone_field};
    }
    // A packed slot record's word length and tone field (an empty shape for
    // a shaped slot whose index lies past the shapes).
    SlotShape shape_of(std::uint64_t record) const {
        if (!shaped_) {
            return {static_cast<std::uint16_t>(slot_fields_.word_length.get(record)),
                    static_cast<std::uint16_t>(slot_fields_.tone_field.get(record))};
        }
        const std::uint32_t i = slot_fields_.word_length.get(record);
        return i < shapes_.size() ? shapes_[i] : SlotShape{};
    }
    std::string_view word_text(const SlotRecord& slot) const {
        return format::view::clamped_slice(text_arena_.text(), slot.word_offset, slot.word_length);
    }
    EntryTones slot_tones(std::size_t slot_index, const SlotRecord& slot) const;
    // 0 for a key with a space or when no word has several readings.
    std::uint32_t polyphone_total(std::string_view key, std::string_view word) const;

    // Every (key, slot index, slot) in index order, each key's slots in order.
    class EntryIterator {
    public:
        using value_type = DictionaryEntry;
        using reference = DictionaryEntry;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        EntryIterator() = default;
        DictionaryEntry operator*() const;
        EntryIterator& operator++();
        EntryIterator operator++(int) {
            EntryIterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const EntryIterator& a, const EntryIterator& b) {
            return a.record_ == b.record_ && a.offset_ == b.offset_;
        }

    private:
        friend class Dictionary;
        EntryIterator(const Dictionary* dict, std::size_t record);
        void skip_empty();

        const Dictionary* dict_ = nullptr;
        std::size_t record_ = 0;
        std::size_t offset_ = 0;
        // The slot after the last one walked.
        std::size_t floor_ = 0;
    };
    struct EntryRange {
        EntryIterator first;
        EntryIterator last;
        EntryIterator begin() const { return first; }
        EntryIterator end() const { return last; }
    };
    EntryRange entries() const;

    // ---- Parts and counters ----

    std::span<const ToneSpillRecord> tone_spills() const { return tone_spills_.records(); }
    std::string_view text_arena() const { return text_arena_.text(); }
    // Keeps the word and key arenas where they are for as long as it is
    // held, this dictionary replaced or gone: for views of its words that
    // outlive a lookup.
    std::shared_ptr<const void> hold_arenas() const {
        struct Held {
            Arena text;
            Arena key;
        };
        return std::make_shared<const Held>(Held{text_arena_, key_arena_});
    }
    std::string_view key_arena() const { return key_arena_.text(); }
    std::string_view tone_arena() const { return tone_arena_.text(); }
    // Whether the sections are views into a file mapping.
    // (The compact and packed forms are only ever read from a file.)
    bool is_mapped() const { return compact_ || index_.is_mapped(); }
    // Whether the records are the compact or the packed form's.
    bool is_compact() const { return compact_; }
    // Whether they are the packed form's (or the shaped form's).
    bool is_packed() const { return packed_; }
    // Whether they are the shaped form's.
    bool is_shaped() const { return shaped_; }

    std::size_t slot_count() const { return compact_ ? packed_slots_.size() : slots_.size(); }
    std::size_t key_count() const { return compact_ ? compact_key_count_ : index_.size(); }
    std::uint64_t total_frequency() const { return total_frequency_; }
    // The container's metadata when mapped; none when built.
    const std::optional<format::file::Metadata>& metadata() const { return metadata_; }
    // Worked out afresh from the entries on each call (lookups keep only a
    // packed table of them).
    PolyphoneTotals polyphone_totals() const;
    // Computes the polyphone totals of this dictionary and keeps them.
    void attach_polyphone_totals();

    // Set on the extra dictionary "general": the engine asks it for keys of
    // exactly the query's length. Copied into every result.
    bool exact_only() const { return exact_only_; }
    void set_exact_only(bool on) { exact_only_ = on; }
    // While set, keys of more than one syllable give no results.
    bool base_disabled() const { return base_disabled_; }
    void set_base_disabled(bool on) { base_disabled_ = on; }

    // The model file the file's word marks were made for; none without them.
    std::optional<ModelFile> marks_model_file() const;
    // Whether the marks say that model knows slot s's word (true without
    // marks).
    bool marks_know(std::size_t slot_index) const {
        return model_words_.empty() || (model_words_[slot_index / 64] >> (slot_index % 64) & 1) != 0;
    }
    // Puts the marks to use for the model mapping `model` (its process-unique
    // identity), which the caller found to be the file marks_model_file()
    // names: results then carry EntryRef::model_lacks. Nothing without marks
    // or for model 0.
    void use_marks_for(std::uint64_t model);
    // The model the marks are in use for; 0 when they are not.
    std::uint64_t marked_model() const { return marked_model_; }

private:
    // A text section held in memory or viewed in a mapping; built arenas are
    // not checked as UTF-8 because their bytes come from checked text.
    class Arena {
    public:
        Arena() = default;
        explicit Arena(format::view::SectionBytes mapped) : mapped_(std::move(mapped)), text_(mapped_.text()) {}
        explicit Arena(std::string owned)
            : owned_(std::make_shared<const std::string>(std::move(owned))), text_(*owned_) {}
        std::string_view text() const { return text_; }

    private:
        format::view::SectionBytes mapped_;
        std::shared_ptr<const std::string> owned_;
        std::string_view text_;
    };

    Arena text_arena_;
    Arena key_arena_;
    Arena tone_arena_;
    format::view::Table<IndexRecord> index_;
    format::view::Table<SlotRecord> slots_;
    format::view::Table<ToneSpillRecord> tone_spills_;
    // The compact or packed form's tables, used instead of index_ and slots_
    // when compact_ is set: the mapped sections that hold them, and their
    // records read through one layout for both forms.
    base::mmap::MappedView index_section_;
    base::mmap::MappedView slot_section_;
    PackedRecords packed_index_;
    PackedRecords packed_slots_;
    PackedIndexFields index_fields_;
    PackedSlotFields slot_fields_;
    format::view::Table<std::uint32_t> frequencies_;
    // The shaped form's shapes; empty in every other form.
    format::view::Table<SlotShape> shapes_;
    std::size_t compact_key_count_ = 0;
    bool compact_ = false;
    bool packed_ = false;
    bool shaped_ = false;
    std::optional<format::file::Metadata> metadata_;
    // The totals with a compact index for lookups; shared so that copies of
    // a dictionary stay cheap.
    struct Polyphones;
    std::shared_ptr<const Polyphones> polyphones_;
    // The index range of each first syllable, so that a lookup's first
    // position costs a search among a few hundred syllables instead of one
    // over every key; none for an empty dictionary.
    struct FirstSyllables;
    std::shared_ptr<const FirstSyllables> first_syllables_;
    void index_first_syllables();
    std::uint64_t total_frequency_ = 0;
    // MWRD: the model file, and the bits by slot (empty without the section).
    ModelFile marks_model_;
    base::mmap::MappedView model_words_section_;
    std::span<const std::uint64_t> model_words_;
    std::uint64_t marked_model_ = 0;
    bool exact_only_ = false;
    bool base_disabled_ = false;
};

}  // namespace veltrana::dictionary
