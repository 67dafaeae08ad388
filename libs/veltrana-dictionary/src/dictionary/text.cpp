// The text form of the main dictionary and writing any dictionary as a
// container.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/spelling.hpp"

#include "detail/text_lines.hpp"
#include "tables/containers.hpp"
#include "tables/text_rows.hpp"

#include "veltrana-base/text/trim.hpp"

#include <limits>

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

base::Result<void, DictionaryError> Dictionary::write_container(const std::filesystem::path& path,
                                                                const file::Metadata& metadata) const {
    file::Metadata meta = metadata;
    meta.entries = slot_count();
    return tables::write_container(path, file::DataKind::Dictionary, meta, [&](file::ContainerWriter& writer) {
        writer.add_section(text_tag, text_arena())
            .add_section(keys_tag, key_arena())
            .add_records(index_tag, index())
            .add_records(slot_tag, slots());
        if (!tone_spills().empty()) writer.add_records(tone_spill_tag, tone_spills()).add_section(tone_tag, tone_arena());
    });
}

}  // namespace veltrana::dictionary
