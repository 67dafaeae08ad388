/*
 * Holds a user's own word translations in memory and mirrors them to a tab-separated file. Opening
 * reads the file into entries and remembers its path; changes then go to memory and set a dirty
 * flag, and saving writes the whole text anew only when a path and a change are both present.
 * Words and senses are cleaned on the way in, because the writer puts them out unescaped between
 * tabs, bars and line breaks.
 */
#include "veltrana-translate/personal_glossary.hpp"

#include "lines.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/fs_util.hpp"

#include <algorithm>

namespace veltrana::translate {

namespace fs = std::filesystem;
namespace log = base::log;

std::string personal_glossary_file(Language language) {
    return "user-glossary-" + std::string(glossary::language_code(language)) + ".tsv";
}

namespace {

// Control characters (TAB and line breaks among them, C1 included) as
// spaces, "|" as "｜" where asked, then trimmed: what the file's line syntax
// reads back.
std::string clean_field(std::string_view text, bool replace_bar) {
    // Repaired before the byte walk: in valid UTF-8 the byte 0xC2 is always a lead byte, which the
    // C1 test below relies on.
    const std::string valid = base::text::is_valid_utf8(text) ? std::string(text) : base::text::from_utf8_lossy(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        if (byte < 0x20 || byte == 0x7F) {
            // C1 controls are two bytes, C2 80 to C2 9F. U+0085 (C2 85) becomes one space and its
            // second byte is skipped, while U+00A9 (C2 A9) is copied.
            out += ' ';
        } else if (byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
            out += ' ';
            ++i;
        } else if (replace_bar && byte == '|') {
            out += "｜";
        } else {
            out += valid[i];
        }
    }
    return std::string(base::text::trim(out));
}

}  // namespace

// Builds the entries from text alone, leaving the path unset and the dirty flag untouched. A word
// on several lines keeps its last usable one, as a line without senses is skipped before it can
// replace anything.
PersonalGlossary PersonalGlossary::load(Language language, std::string_view text) {
    PersonalGlossary out(language);
    glossary::for_each_entry(text, [&](std::size_t number, std::string_view word, std::vector<Sense> senses) {
        if (senses.empty()) {
            VLOG_WARN("veltrana_translate::personal_glossary", "个人释义表有坏行，跳过", log::field("line", number));
            return true;
        }
        out.entries_.insert_or_assign(std::string(word), glossary::make_translation(language, std::move(senses)));
        return true;
    });
    return out;
}

PersonalGlossary PersonalGlossary::open(Language language, const fs::path& path) {
    // The user's own file, filled from cloud replies: far below this, and a
    // pipe or a device in its place is refused rather than waited on.
    constexpr std::size_t max_bytes = std::size_t{16} << 20;
    auto text = platform::fs_util::read_bounded(path, max_bytes);
    if (!text) {
        VLOG_WARN("veltrana_translate::personal_glossary", "个人释义表读不了，本次只在内存里记",
                  log::field("path", path.string()), log::field("error", text.error().to_string()));
        // No path is set here, so save does nothing and the file that could not be read is not
        // overwritten.
        return PersonalGlossary(language);
    }
    // A read that succeeds but brings no text starts an empty glossary that still keeps the path,
    // so later entries can be saved there.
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
    if (translation.language != language_ || translation.senses.empty()) return;
    std::string key = clean_field(word, false);
    std::vector<Sense> senses;
    for (Sense& sense : translation.senses) {
        // Only the sense's text has its bar replaced: to_text writes a bar between text and
        // reading, and one inside the text would look like that divider.
        sense.text = clean_field(sense.text, true);
        if (sense.text.empty()) continue;
        if (sense.reading) {
            std::string reading = clean_field(*sense.reading, false);
            if (reading.empty()) {
                sense.reading.reset();
            } else {
                sense.reading = std::move(reading);
            }
        }
        senses.push_back(std::move(sense));
    }
    // Checked after cleaning, which can change the first character: " #tag" is trimmed to "#tag",
    // and a line starting with '#' would be skipped as a comment on the next load.
    if (key.empty() || key.starts_with('#') || senses.empty()) return;
    entries_.insert_or_assign(std::move(key), glossary::make_translation(language_, std::move(senses)));
    dirty_ = true;
}

std::string PersonalGlossary::to_text() const {
    std::string out = "# 岚栖个人释义表（";
    out += glossary::language_code(language_);
    out += "）：释义兜底从云端写来的，格式同随包释义表，可手改。词\\t[词性. ]译词[|读音]\n";
    // Sorting pointers avoids copying the entries, and the order by word makes equal contents give
    // the same text whatever order the container yields.
    std::vector<const glossary::Entries::value_type*> sorted;
    sorted.reserve(entries_.size());
    for (const auto& entry : entries_) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* entry : sorted) {
        out += entry->first;
        for (const Sense& sense : entry->second.senses) {
            out += '\t';
            if (sense.part_of_speech) {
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

base::Result<void, GlossaryError> PersonalGlossary::save() {
    // Having no path or no change counts as success, so callers may save at any time.
    if (!path_ || !dirty_) return {};
    if (auto written = platform::fs_util::write_atomically(*path_, to_text()); !written) {
        return base::err(GlossaryError::io(written.error().to_string()));
    }
    // Cleared only once the write has succeeded, so that after a failure the next save tries
    // again.
    dirty_ = false;
    return {};
}

}  // namespace veltrana::translate
