// The container form of a glossary: validated once when opened, then read
// in place; lookups re-check what they index so that a damaged file that
// passed validation can never make a read leave the arena.

#include "veltrana-translate/glossary.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-format/glossary_records.hpp"
#include "veltrana-format/hash/index.hpp"

namespace veltrana::translate {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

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

}  // namespace

struct Glossary::Mapped {
    format::view::SectionBytes text;
    format::view::Table<EntryRecord> entries;
    format::view::Table<SenseRecord> senses;
    format::view::Table<std::uint32_t> slots;

    std::string_view word_of(std::uint32_t entry) const {
        const EntryRecord& e = entries.records()[entry];
        return span_of(text.as_slice(), e.text_offset, e.text_len).value_or(std::string_view());
    }

    std::optional<Sense> decode(const SenseRecord& r) const {
        const std::string_view arena = text.as_slice();
        auto body = span_of(arena, r.text_offset, r.text_len);
        auto reading = span_of(arena, r.reading_offset, r.reading_len);
        auto label = span_of(arena, r.pos_offset, r.pos_len);
        if (!body || !reading || !label) return std::nullopt;
        Sense sense;
        sense.text = std::string(*body);
        if (!reading->empty()) sense.reading = std::string(*reading);
        if (auto part = core::language::parse_part_of_speech(*label); part && !label->empty()) {
            sense.part_of_speech = *part;
        }
        return sense;
    }
};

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
               log::field("language", std::string(glossary::language_code(language))),
               log::field("entries", entries->size()), log::field("name", container->metadata().name));

    Glossary out(language);
    out.mapped_ = std::make_shared<const Mapped>(
        Mapped{std::move(*text), std::move(*entries), std::move(*senses), std::move(*slots)});
    return out;
}

std::size_t Glossary::entry_count() const { return mapped_ ? mapped_->entries.size() : entries_.size(); }

std::optional<Translation> Glossary::lookup(std::string_view word) const {
    if (mapped_) {
        const Mapped& m = *mapped_;
        auto entry = format::hash::lookup(m.slots.records(), word, [&](std::uint32_t i) { return m.word_of(i); });
        if (!entry || *entry >= m.entries.size()) return std::nullopt;
        const EntryRecord& e = m.entries.records()[*entry];
        if (std::uint64_t{e.first_sense} + e.sense_count > m.senses.size()) return std::nullopt;
        std::vector<Sense> senses;
        for (std::uint32_t i = 0; i < e.sense_count; ++i) {
            if (auto sense = m.decode(m.senses.records()[e.first_sense + i])) senses.push_back(std::move(*sense));
        }
        return glossary::make_translation(language_, std::move(senses));
    }
    auto it = entries_.find(std::string(word));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

}  // namespace veltrana::translate
