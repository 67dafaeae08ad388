/*
 * Reads glossaries that map a word to its senses, from tab-separated text parsed into a map or
 * from a container file whose tables are searched in place, and layers the user's own entries over
 * the shipped ones. Glossary::open_file picks the form, and lookup then follows mapped_ when it is
 * set and entries_ otherwise. Shipped and personal text share one line walker and one field
 * parser, and to_text writes the same line form back. Personal entries change in memory through
 * set, which marks them dirty; they reach the disk only when save is called.
 */
#include "dispatch/vietnamese_data.hpp"

#include "assembly/glossary.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-format/glossary_records.hpp"
#include "veltrana-format/hash/index.hpp"
#include "veltrana-platform/fs_util.hpp"

#include <algorithm>

namespace veltrana::server::dispatch {

namespace fs = std::filesystem;
namespace log = base::log;
using base::text::trim;

std::string GlossaryError::to_string() const {
    switch (kind_) {
        case Kind::Io: return "failed to read glossary: " + message_;
        case Kind::Line: return "line " + std::to_string(line_) + ": " + message_;
        case Kind::Format: return "glossary file: " + message_;
        case Kind::Corrupt: return "corrupt glossary file: " + message_;
    }
    // Reached only for a kind outside the four above; it keeps every path returning a string.
    return message_;
}

namespace glossary {

// Splits one field of the form `[label. ]text[|reading]`. The reading is cut off first, so that
// neither the label nor the text can contain it: "n. abc|xyz" gives the reading "xyz", then, if
// "n." is a known label, that part of speech and the text "abc". Only the first bar splits; later
// ones stay in the reading.
core::Sense parse_sense_field(std::string_view field) {
    core::Sense sense;
    std::string_view main = field;
    if (std::size_t bar = field.find('|'); bar != std::string_view::npos) {
        std::string_view reading = trim(field.substr(bar + 1));
        // With nothing after the bar, `main` stays the whole field and no reading is set.
        if (!reading.empty()) {
            sense.reading = std::string(reading);
            main = trim(field.substr(0, bar));
        }
    }
    if (std::size_t space = main.find(' '); space != std::string_view::npos) {
        std::string_view label = main.substr(0, space);
        // A first word is taken as a label only when it ends in a dot and names a known part of
        // speech. Otherwise, as in "ice cream", the whole of `main` is the text.
        if (!label.empty() && label.ends_with('.')) {
            if (auto part = core::language::parse_part_of_speech(label)) {
                sense.part_of_speech = *part;
                sense.text = std::string(trim(main.substr(space + 1)));
                return sense;
            }
        }
    }
    sense.text = std::string(main);
    return sense;
}

// Keeps the first max_senses senses and drops the rest. Parsed, mapped and newly set entries all
// pass through here, so the limit holds whichever way a translation came in.
Translation make_translation(Language language, std::vector<core::Sense> senses) {
    if (senses.size() > max_senses) senses.resize(max_senses);
    return Translation{language, std::move(senses)};
}

}  // namespace glossary

namespace {

// Walks the data lines of a glossary text: f(number, word, senses) for each,
// with the senses possibly empty. f returns false to stop.
template <class F>
void for_each_entry(std::string_view text, F&& f) {
    base::text::for_each_line(text, [&](std::size_t number, std::string_view raw) -> bool {
        std::string_view line = trim(raw);
        if (line.empty() || line.starts_with('#')) return true;
        std::size_t tab = line.find('\t');
        // Without a tab, `tab` is npos and the whole line is the word; the loop below is then
        // skipped and the senses stay empty, which each caller judges for itself.
        std::string_view word = trim(line.substr(0, tab));
        std::vector<core::Sense> senses;
        // Each round takes the field between `tab` and the next tab. An empty field is skipped and
        // does not count towards the limit: after the word, the fields "a", "" and "b" give two
        // senses, a and b.
        while (tab != std::string_view::npos && senses.size() < glossary::max_senses) {
            std::size_t next = line.find('\t', tab + 1);
            std::string_view field =
                trim(line.substr(tab + 1, next == std::string_view::npos ? std::string_view::npos : next - tab - 1));
            if (!field.empty()) senses.push_back(glossary::parse_sense_field(field));
            tab = next;
        }
        return f(number, word, std::move(senses));
    });
}

}  // namespace

// The strict reader: the first word without senses stops the walk and fails the whole load with
// its line number, and the entries gathered so far are discarded. PersonalGlossary::load skips
// such a line instead.
base::Result<Glossary, GlossaryError> Glossary::from_tsv(Language language, std::string_view text) {
    Glossary out(language);
    std::optional<GlossaryError> failure;
    for_each_entry(text, [&](std::size_t number, std::string_view word, std::vector<core::Sense> senses) {
        if (senses.empty()) {
            failure = GlossaryError::line(number, "missing senses");
            return false;
        }
        // A word given twice keeps the senses of its last line.
        out.entries_.insert_or_assign(std::string(word), glossary::make_translation(language, std::move(senses)));
        return true;
    });
    if (failure) return base::err(std::move(*failure));
    VLOG_DEBUG("veltrana_translate::glossary", "释义表加载完成",
               log::field("language", std::string(assembly::language_code(language))),
               log::field("entries", out.entries_.size()));
    return out;
}

// ---- The container form ----

namespace {

using format::glossary::EntryRecord;
using format::glossary::SenseRecord;
using format::glossary::entries_tag;
using format::glossary::hash_tag;
using format::glossary::senses_tag;
using format::glossary::text_tag;

// Tells whether `at` could start or end a span of UTF-8 text. Continuation bytes have the form
// 10xxxxxx, so in the three bytes E4 B8 AD offsets 1 and 2 are refused, while 0 and 3 are
// accepted, 3 being the end of the arena.
bool on_boundary(std::string_view arena, std::uint64_t at) {
    if (at > arena.size()) return false;
    if (at == arena.size()) return true;
    return (static_cast<unsigned char>(arena[at]) & 0xC0) != 0x80;
}

// The span inside the arena with both ends on character boundaries.
std::optional<std::string_view> span_of(std::string_view arena, std::uint32_t offset, std::uint16_t length) {
    // Added in 64 bits because a 32-bit sum could wrap and pass the check: offset 4294967290 with
    // length 10 would end at 4.
    const std::uint64_t end = std::uint64_t{offset} + length;
    if (!on_boundary(arena, offset) || !on_boundary(arena, end)) return std::nullopt;
    return arena.substr(offset, length);
}

}  // namespace

// The tables of an opened container. Records hold offsets and lengths into `text` instead of
// strings, and an entry owns the run of sense records starting at first_sense. It is kept behind a
// pointer to const, so lookups never change it.
struct Glossary::Mapped {
    format::view::SectionBytes text;
    format::view::Table<EntryRecord> entries;
    format::view::Table<SenseRecord> senses;
    format::view::Table<std::uint32_t> slots;

    // Does not check `entry` against the table; the numbers come from the slots, which open_mapped
    // has validated against the entry count.
    std::string_view word_of(std::uint32_t entry) const {
        const EntryRecord& e = entries.records()[entry];
        return span_of(text.as_slice(), e.text_offset, e.text_len).value_or(std::string_view());
    }

    // Copies the spans into owned strings, so the sense does not depend on the container's bytes.
    // An empty reading, or a label that is empty or unknown, leaves its field unset; a span
    // outside the arena gives none.
    std::optional<core::Sense> decode(const SenseRecord& r) const {
        const std::string_view arena = text.as_slice();
        auto body = span_of(arena, r.text_offset, r.text_len);
        auto reading = span_of(arena, r.reading_offset, r.reading_len);
        auto label = span_of(arena, r.pos_offset, r.pos_len);
        if (!body || !reading || !label) return std::nullopt;
        core::Sense sense;
        sense.text = std::string(*body);
        if (!reading->empty()) sense.reading = std::string(*reading);
        if (auto part = core::language::parse_part_of_speech(*label); part && !label->empty()) {
            sense.part_of_speech = *part;
        }
        return sense;
    }
};

// Fetches the four sections, checks every record against the arena and the tables, then the hash
// index, and only then builds the glossary. A damaged file is therefore refused at opening and not
// met later in the middle of a lookup.
base::Result<Glossary, GlossaryError> Glossary::open_mapped(Language language, const fs::path& path) {
    auto container = format::file::Container::open(path, format::file::DataKind::Glossary);
    if (!container) return base::err(GlossaryError::format(container.error().to_string()));
    auto text = container->section(text_tag);
    if (!text) return base::err(GlossaryError::format(text.error().to_string()));
    auto entries = container->table<EntryRecord>(entries_tag);
    if (!entries) return base::err(GlossaryError::format(entries.error().to_string()));
    auto senses = container->table<SenseRecord>(senses_tag);
    if (!senses) return base::err(GlossaryError::format(senses.error().to_string()));
    auto slots = container->table<std::uint32_t>(hash_tag);
    if (!slots) return base::err(GlossaryError::format(slots.error().to_string()));

    const std::string_view arena = text->as_slice();
    const std::size_t sense_count = senses->size();
    for (const EntryRecord& e : entries->records()) {
        // The sum is taken in 64 bits so it cannot wrap. With 10 senses, a run of 2 from index 8
        // ends at 10 and passes; a run of 3 would need index 10 and is refused.
        if (!span_of(arena, e.text_offset, e.text_len) ||
            std::uint64_t{e.first_sense} + e.sense_count > sense_count) {
            return base::err(GlossaryError::corrupt("entry points outside the arena or sense table"));
        }
    }
    for (const SenseRecord& r : senses->records()) {
        if (!span_of(arena, r.text_offset, r.text_len) || !span_of(arena, r.reading_offset, r.reading_len) ||
            !span_of(arena, r.pos_offset, r.pos_len)) {
            return base::err(GlossaryError::corrupt("sense points outside the arena"));
        }
    }
    if (!format::hash::validate(slots->records(), entries->size())) {
        return base::err(GlossaryError::corrupt("hash index does not match the entry table"));
    }
    VLOG_DEBUG("veltrana_translate::glossary", "释义表已映射",
               log::field("language", std::string(assembly::language_code(language))),
               log::field("entries", entries->size()), log::field("name", container->metadata().name));

    Glossary out(language);
    // `container` ends with this call, so the sections moved in here have to keep their bytes
    // valid without it.
    out.mapped_ = std::make_shared<const Mapped>(
        Mapped{std::move(*text), std::move(*entries), std::move(*senses), std::move(*slots)});
    return out;
}

// Tries the container form first; any other file is read as text.
base::Result<Glossary, GlossaryError> Glossary::open_file(Language language, const fs::path& path) {
    if (format::file::is_container_file(path)) return open_mapped(language, path);
    // The installation's text glossaries are a few megabytes; the shared
    // reader refuses a FIFO or a device at once instead of blocking start-up.
    constexpr std::size_t max_text_bytes = std::size_t{256} << 20;
    auto bytes = base::file::read_regular(path, max_text_bytes);
    if (!bytes) return base::err(GlossaryError::io(bytes.error().describe()));
    // Invalid UTF-8 is converted with replacements rather than refused, so one bad byte does not
    // cost the whole glossary.
    if (!base::text::is_valid_utf8(*bytes)) return from_tsv(language, base::text::from_utf8_lossy(*bytes));
    return from_tsv(language, *bytes);
}

std::size_t Glossary::entry_count() const { return mapped_ ? mapped_->entries.size() : entries_.size(); }

std::optional<Translation> Glossary::lookup(std::string_view word) const {
    if (mapped_) {
        const Mapped& m = *mapped_;
        // The index proposes entry numbers and the callback supplies each one's word for
        // comparison with the one sought.
        auto entry = format::hash::lookup(m.slots.records(), word, [&](std::uint32_t i) { return m.word_of(i); });
        if (!entry || *entry >= m.entries.size()) return std::nullopt;
        const EntryRecord& e = m.entries.records()[*entry];
        if (std::uint64_t{e.first_sense} + e.sense_count > m.senses.size()) return std::nullopt;
        std::vector<core::Sense> senses;
        // An entry with first_sense 4 and sense_count 3 reads records 4, 5 and 6. A sense that
        // does not decode is left out and the others are kept.
        for (std::uint32_t i = 0; i < e.sense_count; ++i) {
            if (auto sense = m.decode(m.senses.records()[e.first_sense + i])) senses.push_back(std::move(*sense));
        }
        return glossary::make_translation(language_, std::move(senses));
    }
    auto it = entries_.find(std::string(word));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

// The lenient reader, for a file the user may edit by hand: a word without senses is logged and
// skipped, so one bad line does not lose the others.
PersonalGlossary PersonalGlossary::load(Language language, std::string_view text) {
    PersonalGlossary out(language);
    for_each_entry(text, [&](std::size_t number, std::string_view word, std::vector<core::Sense> senses) {
        if (senses.empty()) {
            VLOG_WARN("veltrana_translate::personal_glossary", "个人释义表有坏行，跳过", log::field("line", number));
            return true;
        }
        out.entries_.insert_or_assign(std::string(word), glossary::make_translation(language, std::move(senses)));
        return true;
    });
    return out;
}

// A read error returns before path_ is set, so a later save() cannot overwrite a file that was
// never read. When the read succeeds without any text, the glossary starts empty but has its path,
// and the first save after a set() creates the content.
PersonalGlossary PersonalGlossary::open(Language language, const fs::path& path) {
    // The user's own file, filled from cloud replies: far below this, and a
    // pipe or a device in its place is refused rather than waited on.
    constexpr std::size_t max_bytes = std::size_t{16} << 20;
    auto text = platform::fs_util::read_bounded(path, max_bytes);
    if (!text) {
        VLOG_WARN("veltrana_server::assembly", "个人释义表读不了，本次只在内存里记", log::field("path", path.string()),
                  log::field("error", text.error().to_string()));
        return PersonalGlossary(language);
    }
    PersonalGlossary out = *text ? load(language, **text) : PersonalGlossary(language);
    out.path_ = path;
    return out;
}

std::optional<Translation> PersonalGlossary::get(std::string_view word) const {
    auto it = entries_.find(std::string(word));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void PersonalGlossary::set(std::string_view word, Translation translation) {
    // Ignored without an error. An entry without senses would be written as a bare word, which
    // load skips as a bad line.
    if (translation.language != language_ || translation.senses.empty()) return;
    entries_.insert_or_assign(std::string(word),
                              glossary::make_translation(language_, std::move(translation.senses)));
    dirty_ = true;
}

// Writes one line for each word, in the form for_each_entry reads, under a heading whose leading #
// makes the reader skip it. The words are sorted by bytes, so the same entries give the same file
// whatever order the map holds them in.
std::string PersonalGlossary::to_text() const {
    std::string out = "# 岚栖个人释义表（";
    out += assembly::language_code(language_);
    out += "）：释义兜底从云端写来的，格式同随包释义表，可手改。词\\t[词性. ]译词[|读音]\n";
    std::vector<const glossary::Entries::value_type*> sorted;
    sorted.reserve(entries_.size());
    for (const auto& entry : entries_) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* entry : sorted) {
        out += entry->first;
        for (const core::Sense& sense : entry->second.senses) {
            out += '\t';
            if (sense.part_of_speech) {
                // The label has to end in a dot, and a space has to follow, for parse_sense_field
                // to read it back as a label.
                out += core::language::label(*sense.part_of_speech);
                out += ' ';
            }
            out += sense.text;
            if (sense.reading) {
                out += '|';
                out += *sense.reading;
            }
        }
        out += '\n';
    }
    return out;
}

// Having no path or no change counts as success. The dirty mark is cleared only after the write
// has succeeded, so a failed save is tried again on the next call.
base::Result<void, GlossaryError> PersonalGlossary::save() {
    if (!path_ || !dirty_) return {};
    if (auto written = platform::fs_util::write_atomically(*path_, to_text()); !written) {
        return base::err(GlossaryError::io(written.error().to_string()));
    }
    dirty_ = false;
    return {};
}

// A personal entry hides the shipped one entirely; their senses are not merged.
std::optional<Translation> LayeredTranslator::lookup(std::string_view word) const {
    if (auto personal = personal_.get(word)) return personal;
    return glossary_.lookup(word);
}

// The result can be dropped because save_personal_entries has already logged a failure.
void LayeredTranslator::save_personal() { (void)save_personal_entries(); }

bool LayeredTranslator::save_personal_entries() {
    auto saved = personal_.save();
    if (!saved) {
        VLOG_WARN("veltrana_translate::layered_translator", "个人释义表保存失败",
                  log::field("error", saved.error().to_string()));
        return false;
    }
    return true;
}

}  // namespace veltrana::server::dispatch
