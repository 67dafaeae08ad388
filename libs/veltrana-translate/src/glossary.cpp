/*
 * Turns glossary text into a lookup table and picks the reader for a file on disk. A container
 * goes to the mapped reader; anything else is read whole, made valid UTF-8 and parsed line by
 * line, each word ending up with a short list of senses. Failures travel back as a GlossaryError
 * value, whose kind decides the wording of its message.
 */
#include "veltrana-translate/glossary.hpp"

#include "lines.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/engine/prediction/request.hpp"
#include "veltrana-format/file.hpp"

namespace veltrana::translate {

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
    return message_;
}

namespace glossary {

std::string_view language_code(Language language) { return core::engine::prediction::language_code(language); }

fs::path glossary_path(const fs::path& folder, Language language) {
    return folder / "glossaries" / ("glossary-" + std::string(language_code(language)) + ".vt");
}

// The reading is cut off first, then the label: "n. river bank|x" gives reading "x", and text
// "river bank" if "n." is a known part of speech.
Sense parse_sense_field(std::string_view field) {
    Sense sense;
    std::string_view main = field;
    if (std::size_t bar = field.find('|'); bar != std::string_view::npos) {
        std::string_view reading = trim(field.substr(bar + 1));
        // With nothing after the bar the field is not split, so "bank|" keeps its bar in the text.
        if (!reading.empty()) {
            sense.reading = std::string(reading);
            main = trim(field.substr(0, bar));
        }
    }
    if (std::size_t space = main.find(' '); space != std::string_view::npos) {
        std::string_view label = main.substr(0, space);
        if (!label.empty() && label.ends_with('.')) {
            // A first word that merely ends in a dot, but is no known label, stays part of the
            // text.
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

Translation make_translation(Language language, std::vector<Sense> senses) {
    // Keeps the first senses in file order: of three, the third is dropped.
    if (senses.size() > max_senses) senses.resize(max_senses);
    return Translation{language, std::move(senses)};
}

}  // namespace glossary

base::Result<Glossary, GlossaryError> Glossary::from_tsv(Language language, std::string_view text) {
    Glossary out(language);
    std::optional<GlossaryError> failure;
    glossary::for_each_entry(text, [&](std::size_t number, std::string_view word, std::vector<Sense> senses) {
        // The error is kept outside the callback because the callback can only answer true or
        // false; the partly filled table is then discarded.
        if (senses.empty()) {
            failure = GlossaryError::line(number, "missing senses");
            return false;
        }
        // A word listed twice takes the senses of its later line; the two lines are not merged.
        out.entries_.insert_or_assign(std::string(word), glossary::make_translation(language, std::move(senses)));
        return true;
    });
    if (failure) return base::err(std::move(*failure));
    VLOG_DEBUG("veltrana_translate::glossary", "释义表加载完成",
               log::field("language", std::string(glossary::language_code(language))),
               log::field("entries", out.entries_.size()));
    return out;
}

base::Result<Glossary, GlossaryError> Glossary::open_file(Language language, const fs::path& path, Checks checks) {
    // Tested first, since a binary container must not reach the UTF-8 repair below.
    if (format::file::is_container_file(path)) return open_mapped(language, path, checks);
    // The installation's text glossaries are a few megabytes; the shared
    // reader refuses a FIFO or a device at once instead of blocking start-up.
    constexpr std::size_t max_text_bytes = std::size_t{256} << 20;
    auto bytes = base::file::read_regular(path, max_text_bytes);
    if (!bytes) return base::err(GlossaryError::io(bytes.error().describe()));
    // Invalid bytes are replaced, so one bad character does not cost the user the whole glossary.
    // The repaired string is a temporary that lives until from_tsv returns, and the table keeps
    // its own copies of the words.
    if (!base::text::is_valid_utf8(*bytes)) return from_tsv(language, base::text::from_utf8_lossy(*bytes));
    return from_tsv(language, *bytes);
}

}  // namespace veltrana::translate
