/*
 * Turns one user dictionary into TSV text and stores it in a file the user picks. Control runs
 * from export_tsv, which handles the dialog and the notice, to export_file, which finds and loads
 * the dictionary, and on to write_tsv, which builds the whole text in memory before anything is
 * written. Failures come back as catalog text, so export_tsv can show them unchanged.
 */
#include "library/export.hpp"

#include "settings/text.hpp"
#include "library/library.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::settings::library {

namespace {

// An empty value yields no line at all. Line feeds become spaces so that the value stays on its
// single "# " line; a continuation line would lack the prefix and read as an entry.
void header_line(std::string& out, std::string_view field, std::string_view value) {
    if (value.empty()) return;
    out += "# ";
    out += field;
    out += ": ";
    for (char c : value) out.push_back(c == '\n' ? ' ' : c);
    out += '\n';
}

}  // namespace

std::string write_tsv(const dictionary::Dictionary& dict, std::uint64_t& entries) {
    std::string out;
    if (const auto& meta = dict.metadata()) {
        header_line(out, "name", meta->name);
        header_line(out, "version", meta->version);
        header_line(out, "license", meta->license);
        header_line(out, "attribution", meta->attribution);
        header_line(out, "source", meta->source);
    }
    entries = 0;
    for (const dictionary::DictionaryEntry e : dict.entries()) {
        out += dict.word_text(e.slot);
        out += '\t';
        const dictionary::EntryTones tones = dict.slot_tones(e.slot_index, e.slot);
        std::size_t i = 0;
        for (std::string_view syllable : dictionary::SyllableRange(e.key)) {
            if (i != 0) out += ' ';
            out += syllable;
            // Tone 0 means that no tone is stored, so no digit is added: the syllables zhong and
            // guo with tones 1 and 0 come out as "zhong1 guo".
            if (const std::uint8_t tone = tones.digit(i); tone != 0) out += static_cast<char>('0' + tone);
            ++i;
        }
        out += '\t';
        out += std::to_string(e.slot.frequency);
        out += '\n';
        ++entries;
    }
    return out;
}

base::Result<std::uint64_t, std::string> export_file(std::string_view id, const std::filesystem::path& target) {
    // The default scope applies, so the user's own import wins over a download with the same id.
    auto found = find_file(LibraryKind::Dictionary, id);
    if (!found) return base::err(std::move(found).error());
    auto dict = dictionary::Dictionary::load(found->path);
    if (!dict) return base::err(settings::text("library.export_failed", {{"error", dict.error().to_string()}}));
    std::uint64_t entries = 0;
    const std::string text = write_tsv(*dict, entries);
    if (auto written = platform::fs_util::write_atomically(target, text); !written) {
        return base::err(settings::text("library.export_failed", {{"error", written.error().to_string()}}));
    }
    return entries;
}

void export_tsv(App& app, std::string_view id) {
    if (!app.system) return;
    settings_ui::SaveDialog dialog;
    dialog.title = settings::text("library.export_title");
    dialog.file_name = std::string(id) + ".tsv";
    dialog.types = {settings_ui::FileType{settings::text("library.tsv_filter"), "tsv"}};
    auto target = app.system->save_file(dialog);
    if (!target) return;
    auto written = export_file(id, *target);
    if (written) {
        app.notice.set("dicts", settings::text("library.exported", {{"n", *written}, {"path", target->string()}}));
    } else {
        app.notice.set("dicts", std::move(written).error());
    }
}

}  // namespace veltrana::settings::library
