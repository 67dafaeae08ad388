// The container form of a glossary: validated once when opened, then read
// with positional reads of just the records a lookup needs. Only the words
// of shown candidates are looked up, a few hundred bytes each, so the file's
// pages need not stay in the engine's memory as a mapping's would (the
// system's read-ahead around each touch of a mapping would soon hold the
// whole file there). Lookups re-check what they read, so that a file
// damaged after validation can never make a read leave its section.

#include "veltrana-translate/glossary.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-format/glossary_records.hpp"
#include "veltrana-format/hash/index.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <list>
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>

namespace veltrana::translate {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

using format::file::SectionRange;
using format::glossary::EntryRecord;
using format::glossary::SenseRecord;
using format::glossary::entries_tag;
using format::glossary::hash_tag;
using format::glossary::senses_tag;
using format::glossary::text_tag;

bool on_boundary(std::string_view arena, std::uint64_t at) {
    if (at > arena.size()) return false;
    if (at == arena.size()) return true;
    return (static_cast<unsigned char>(arena[at]) & 0xC0) != 0x80;
}

// The span inside the arena with both ends on character boundaries.
std::optional<std::string_view> span_of(std::string_view arena, std::uint32_t offset, std::uint16_t length) {
    const std::uint64_t end = std::uint64_t{offset} + length;
    if (!on_boundary(arena, offset) || !on_boundary(arena, end)) return std::nullopt;
    return arena.substr(offset, length);
}

// Senses whose texts lie this close together are read in one go.
constexpr std::size_t one_read_bytes = 2048;

}  // namespace

struct Glossary::Stored {
    Stored(base::file::PositionalReader reader, SectionRange text_range, SectionRange entry_range,
           SectionRange sense_range, SectionRange slot_range)
        : file(std::move(reader)), text(text_range), entries(entry_range), senses(sense_range), slots(slot_range) {
        recent_by_word.reserve(glossary::remembered_words);
    }

    base::file::PositionalReader file;
    SectionRange text;
    SectionRange entries;
    SectionRange senses;
    SectionRange slots;
    // One bit per slot of the hash index, set where the slot holds an entry:
    // most words looked up are in no glossary, and a probe path that starts
    // or goes on at an empty slot ends without a read. A bit per slot is a
    // few tens of kilobytes where the slots themselves are a megabyte.
    std::vector<std::uint64_t> taken;

    bool slot_taken(std::uint64_t slot) const {
        return slot / 64 < taken.size() && (taken[slot / 64] >> (slot % 64) & 1) != 0;
    }

    // Fills `taken` from the file, a block of slots at a time: the slots are
    // read once and not kept, mapped or not.
    bool note_taken_slots() {
        const std::uint64_t count = slot_count();
        taken.assign(static_cast<std::size_t>((count + 63) / 64), 0);
        std::vector<std::uint32_t> block(4096);
        for (std::uint64_t first = 0; first < count; first += block.size()) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), count - first));
            if (!read_records(slots, first, std::span<std::uint32_t>(block.data(), n))) return false;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t slot = first + i;
                if (block[i] != format::hash::empty_slot) taken[slot / 64] |= std::uint64_t{1} << (slot % 64);
            }
        }
        return true;
    }

    // Where a character's records are. A line's first letter shows the
    // commonest characters of that letter, whose translations the words
    // remembered have let go by the end of a line; knowing their records
    // leaves one read of the arena instead of four (slots, entry, senses,
    // arena). A few bytes each where a translation is a few hundred.
    struct Placed {
        std::uint32_t bytes = 0;  // the word's bytes, from the first
        std::uint8_t length = 0;  // 0: the way is free
        std::uint8_t together = 0;
        std::uint32_t used = 0;  // when last asked, to free the least lately asked way
        EntryRecord entry{};
        std::array<SenseRecord, glossary::max_senses> senses{};
    };
    static constexpr std::size_t placed_ways = 4;
    static constexpr std::size_t placed_sets = 64;
    // Made at the first character asked for: a glossary of English words
    // is never asked for one.
    mutable std::vector<Placed> placed;
    mutable std::uint32_t placed_clock = 0;

    // One character other than ASCII, by the length its first byte gives.
    static bool one_character(std::string_view word) {
        if (word.empty()) return false;
        const auto lead = static_cast<unsigned char>(word[0]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        return length != 0 && word.size() == length;
    }

    static std::uint32_t packed(std::string_view word) {
        std::uint32_t v = 0;
        std::memcpy(&v, word.data(), word.size());
        return v;
    }
    // The way holding `word`, else the way it may take; none for a word
    // that is not one character.
    Placed* place_of(std::string_view word, bool& held) const {
        held = false;
        if (!one_character(word)) return nullptr;
        if (placed.empty()) placed.resize(placed_ways * placed_sets);
        const std::uint32_t bytes = packed(word);
        static_assert(placed_sets == 64);
        const std::size_t set = (bytes * 0x9E3779B1u) >> 26;
        Placed* ways = placed.data() + set * placed_ways;
        Placed* oldest = ways;
        for (std::size_t i = 0; i < placed_ways; ++i) {
            Placed& w = ways[i];
            if (w.length == word.size() && w.bytes == bytes) {
                held = true;
                w.used = ++placed_clock;
                return &w;
            }
            if (w.length == 0 || (oldest->length != 0 && w.used < oldest->used)) oldest = &w;
        }
        return oldest;
    }

    // A word looked up lately, with what it gave.
    struct Remembered {
        std::string word;
        std::optional<Translation> translation;
    };
    using RecentList = std::list<Remembered>;

    mutable std::mutex mutex;
    // What a lookup read of the arena around its word, with the lock held.
    // Kept for the next lookup: a buffer of a read's size made and freed
    // on each would be split by the translations kept meanwhile, and the
    // heap would grow by the pieces.
    mutable std::string near_bytes;
    // The most lately asked first. The least lately asked gives its node to
    // a new word, so that no translation is moved and no node allocated once
    // the list is full.
    mutable RecentList recent;
    // Each remembered word's node, by the word the node holds.
    mutable std::unordered_map<std::string_view, RecentList::iterator> recent_by_word;

    std::uint64_t entry_count() const { return entries.length / sizeof(EntryRecord); }
    std::uint64_t sense_count() const { return senses.length / sizeof(SenseRecord); }
    std::uint64_t slot_count() const { return slots.length / sizeof(std::uint32_t); }

    template <class R>
    bool read_records(const SectionRange& section, std::uint64_t first, std::span<R> out) const {
        if (first > section.length / sizeof(R) || out.size() > section.length / sizeof(R) - first) return false;
        return file.read_exact(section.offset + first * sizeof(R),
                               std::span<char>(reinterpret_cast<char*>(out.data()), out.size_bytes()));
    }

    // The arena's bytes [offset, offset + length), when they lie inside it.
    bool read_text(std::uint64_t offset, std::uint64_t length, std::string& out) const {
        if (offset > text.length || length > text.length - offset) return false;
        out.resize(length);
        return length == 0 || file.read_exact(text.offset + offset, std::span<char>(out.data(), out.size()));
    }

    // The arena from `offset` on, at least `length` bytes and as many more
    // as one read takes, within the arena; only those `length` when the
    // longer read fails (a file cut short after it was opened).
    bool read_window(std::uint64_t offset, std::uint64_t length, std::string& out) const {
        if (offset > text.length || length > text.length - offset) return false;
        const std::uint64_t wide = std::min<std::uint64_t>(std::max<std::uint64_t>(length, one_read_bytes),
                                                           text.length - offset);
        return (wide > length && read_text(offset, wide, out)) || read_text(offset, length, out);
    }

    // The entry whose word is `word`, found as format::hash::lookup finds
    // it: the first on the probe path, at most one round of the slots. The
    // record is the one read to compare the word, not read again, and
    // `near` is left holding the arena from the word on: the data build
    // writes a word's senses right after it, so that the read which
    // compares the word mostly brings its senses' texts too.
    std::optional<EntryRecord> find(std::string_view word, std::string& near) const {
        const std::uint64_t count = slot_count();
        if (count == 0) return std::nullopt;
        const std::uint64_t mask = count - 1;
        std::uint64_t p = format::hash::hash(word) & mask;
        std::array<std::uint32_t, 16> block{};
        std::size_t have = 0;
        std::size_t at = 0;
        for (std::uint64_t probes = 0; probes < count; ++probes) {
            if (at == have) {
                if (!slot_taken(p)) return std::nullopt;
                // A block never runs past the table's end, so it is read
                // anew where the probe path wraps to slot 0.
                have = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), count - p));
                at = 0;
                if (!read_records(slots, p, std::span<std::uint32_t>(block.data(), have))) return std::nullopt;
            }
            const std::uint32_t entry = block[at++];
            if (entry == format::hash::empty_slot) return std::nullopt;
            EntryRecord e{};
            if (entry < entry_count() && read_records(entries, entry, std::span<EntryRecord>(&e, 1)) &&
                e.text_len == word.size() && read_window(e.text_offset, e.text_len, near) &&
                std::string_view(near).substr(0, e.text_len) == word) {
                return e;
            }
            p = (p + 1) & mask;
        }
        return std::nullopt;
    }

    // A field's text: empty for length 0, none when it leaves the arena or
    // cuts a character.
    static std::optional<std::string> field_of(const std::string& window, std::uint64_t window_at,
                                               std::uint32_t offset, std::uint16_t length) {
        if (length == 0) return std::string();
        if (offset < window_at || offset - window_at + length > window.size()) return std::nullopt;
        std::string out = window.substr(offset - window_at, length);
        // Whole characters only: a span starting or ending inside one is
        // not valid UTF-8 on its own.
        if (!base::text::is_valid_utf8(out)) return std::nullopt;
        return out;
    }

    // `near` holds the arena's bytes from `near_at` on.
    std::optional<Sense> decode(const SenseRecord& r, const std::string& near, std::uint64_t near_at) const {
        const std::array<std::pair<std::uint32_t, std::uint16_t>, 3> fields{
            {{r.text_offset, r.text_len}, {r.reading_offset, r.reading_len}, {r.pos_offset, r.pos_len}}};
        for (const auto& [offset, length] : fields) {
            if (std::uint64_t{offset} + length > text.length) return std::nullopt;
        }
        auto read_field = [&](std::uint32_t offset, std::uint16_t length) -> std::optional<std::string> {
            std::string bytes;
            if (length == 0) return std::string();
            if (!read_text(offset, length, bytes)) return std::nullopt;
            return field_of(bytes, offset, offset, length);
        };
        std::uint64_t low = text.length;
        std::uint64_t high = 0;
        for (const auto& [offset, length] : fields) {
            if (length == 0) continue;
            low = std::min<std::uint64_t>(low, offset);
            high = std::max<std::uint64_t>(high, std::uint64_t{offset} + length);
        }
        std::optional<std::string> body, reading, label;
        std::string window;
        if (high <= low || (low >= near_at && high - near_at <= near.size())) {
            body = field_of(near, near_at, r.text_offset, r.text_len);
            reading = field_of(near, near_at, r.reading_offset, r.reading_len);
            label = field_of(near, near_at, r.pos_offset, r.pos_len);
        } else if (high - low <= one_read_bytes && read_text(low, high - low, window)) {
            body = field_of(window, low, r.text_offset, r.text_len);
            reading = field_of(window, low, r.reading_offset, r.reading_len);
            label = field_of(window, low, r.pos_offset, r.pos_len);
        } else {
            body = read_field(r.text_offset, r.text_len);
            reading = read_field(r.reading_offset, r.reading_len);
            label = read_field(r.pos_offset, r.pos_len);
        }
        if (!body || !reading || !label) return std::nullopt;
        Sense sense;
        sense.text = std::move(*body);
        if (!reading->empty()) sense.reading = std::move(*reading);
        if (auto part = core::language::parse_part_of_speech(*label); part && !label->empty()) {
            sense.part_of_speech = *part;
        }
        return sense;
    }

    // Whether the way's entry still holds `word`: the arena is read anew
    // from the word on and compared, as find does.
    bool read_placed(const Placed& p, std::string_view word) const {
        const EntryRecord& e = p.entry;
        return read_window(e.text_offset, e.text_len, near_bytes) &&
               std::string_view(near_bytes).substr(0, e.text_len) == word;
    }

    std::optional<Translation> read(Language language, std::string_view word) const {
        bool held = false;
        Placed* place = place_of(word, held);
        std::optional<EntryRecord> entry;
        // The senses kept come first and lie side by side: one read for all
        // of them, and one more per sense only past a sense that is skipped.
        std::array<SenseRecord, glossary::max_senses> first{};
        std::size_t together = 0;
        const bool placed_read = held && read_placed(*place, word);
        if (placed_read) {
            entry = place->entry;
            together = place->together;
            first = place->senses;
        } else {
            entry = find(word, near_bytes);
            if (!entry) return std::nullopt;
        }
        const EntryRecord& e = *entry;
        if (std::uint64_t{e.first_sense} + e.sense_count > sense_count()) return std::nullopt;
        if (!placed_read) {
            together = std::min<std::size_t>(e.sense_count, first.size());
            if (together > 0 &&
                !read_records(senses, e.first_sense, std::span<SenseRecord>(first.data(), together))) {
                return std::nullopt;
            }
            if (place != nullptr) {
                *place = Placed{packed(word), static_cast<std::uint8_t>(word.size()),
                                static_cast<std::uint8_t>(together), ++placed_clock, e, first};
            }
        }
        std::vector<Sense> found;
        for (std::uint32_t i = 0; i < e.sense_count && found.size() < glossary::max_senses; ++i) {
            SenseRecord r{};
            if (i < together) {
                r = first[i];
            } else if (!read_records(senses, e.first_sense + i, std::span<SenseRecord>(&r, 1))) {
                return std::nullopt;
            }
            if (auto sense = decode(r, near_bytes, e.text_offset)) found.push_back(std::move(*sense));
        }
        return glossary::make_translation(language, std::move(found));
    }

    std::optional<Translation> lookup(Language language, std::string_view word) const {
        std::lock_guard lock(mutex);
        if (const auto found = recent_by_word.find(word); found != recent_by_word.end()) {
            recent.splice(recent.begin(), recent, found->second);
            return found->second->translation;
        }
        std::optional<Translation> translation = read(language, word);
        if (recent.size() < glossary::remembered_words) {
            recent.push_front(Remembered{std::string(word), std::move(translation)});
        } else {
            // The key views the word it is about to lose.
            recent_by_word.erase(recent.back().word);
            recent.splice(recent.begin(), recent, std::prev(recent.end()));
            recent.front().word.assign(word);
            recent.front().translation = std::move(translation);
        }
        recent_by_word.emplace(recent.front().word, recent.begin());
        return recent.front().translation;
    }
};

namespace {

// Every entry and sense span inside the arena, and the hash index the
// shape lookups rely on; the error otherwise.
std::optional<GlossaryError> check_records(const format::file::Container& container,
                                           const format::view::Table<EntryRecord>& entries,
                                           const format::view::Table<SenseRecord>& senses,
                                           const format::view::Table<std::uint32_t>& slots) {
    auto text = container.section(text_tag);
    if (!text) return GlossaryError::format(text.error().to_string());
    const std::string_view arena = text->as_slice();
    const std::size_t sense_count = senses.size();
    for (const EntryRecord& e : entries.records()) {
        if (!span_of(arena, e.text_offset, e.text_len) ||
            std::uint64_t{e.first_sense} + e.sense_count > sense_count) {
            return GlossaryError::corrupt("entry points outside the arena or sense table");
        }
    }
    for (const SenseRecord& r : senses.records()) {
        if (!span_of(arena, r.text_offset, r.text_len) || !span_of(arena, r.reading_offset, r.reading_len) ||
            !span_of(arena, r.pos_offset, r.pos_len)) {
            return GlossaryError::corrupt("sense points outside the arena");
        }
    }
    if (!format::hash::validate(slots.records(), entries.size())) {
        return GlossaryError::corrupt("hash index does not match the entry table");
    }
    return std::nullopt;
}

}  // namespace

base::Result<Glossary, GlossaryError> Glossary::open_mapped(Language language, const fs::path& path, Checks checks) {
    auto container = format::file::Container::open(path, format::file::DataKind::Glossary);
    if (!container) return base::err(GlossaryError::format(container.error().to_string()));
    // The text is checked as UTF-8 with the records; the tables' shapes
    // are checked here in any case.
    if (auto text = container->section_view(text_tag); !text) {
        return base::err(GlossaryError::format(text.error().to_string()));
    }
    auto entries = container->table<EntryRecord>(entries_tag);
    if (!entries) return base::err(GlossaryError::format(entries.error().to_string()));
    auto senses = container->table<SenseRecord>(senses_tag);
    if (!senses) return base::err(GlossaryError::format(senses.error().to_string()));
    auto slots = container->table<std::uint32_t>(hash_tag);
    if (!slots) return base::err(GlossaryError::format(slots.error().to_string()));
    if (checks == Checks::Records) {
        if (auto failure = check_records(*container, *entries, *senses, *slots)) return base::err(std::move(*failure));
    }
    // Lookups read this file: the one checked above unless another was
    // renamed over the path meanwhile, which its size tells in all but the
    // rarest case.
    auto file = base::file::PositionalReader::open(path);
    if (!file) return base::err(GlossaryError::io(file.error().describe()));
    if (file->size() != container->mapping().size()) {
        return base::err(GlossaryError::io(path.string() + " was replaced while it was opened"));
    }
    VLOG_DEBUG("veltrana_translate::glossary", "释义表已打开",
               log::field("language", std::string(glossary::language_code(language))),
               log::field("entries", entries->size()), log::field("name", container->metadata().name));

    Glossary out(language);
    // The mapping goes with the container: lookups read the file.
    auto stored = std::make_shared<Stored>(std::move(*file), *container->find(text_tag), *container->find(entries_tag),
                                           *container->find(senses_tag), *container->find(hash_tag));
    if (!stored->note_taken_slots()) return base::err(GlossaryError::io(path.string() + " could not be read"));
    out.stored_ = std::move(stored);
    return out;
}

std::size_t Glossary::entry_count() const {
    return stored_ ? static_cast<std::size_t>(stored_->entry_count()) : entries_.size();
}

std::optional<Translation> Glossary::lookup(std::string_view word) const {
    if (stored_) return stored_->lookup(language_, word);
    auto it = entries_.find(std::string(word));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

}  // namespace veltrana::translate
