/*
 * Moves custom phrases between the configuration and a file the user picks. Export runs from
 * app.config through export_text to an atomic write; import runs from the chosen file through
 * parse_file and merge to a rewrite of the configuration file and a reload. A read, parse or write
 * that fails ends the call with its error text as the notice.
 */
#include "view/pages/phrases/transfer_actions.hpp"

#include "settings/config.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "view/pages/phrases/transfer.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::phrase_file {

using view::own;

std::optional<std::string> export_to_file(App& app) {
    const std::vector<CustomPhrase> phrases = platform::config::phrases::custom_phrases(app.config);
    // Tested before app.system, so an empty list gives its notice without opening a dialog.
    if (phrases.empty()) return own("phrases.nothing_to_export");
    if (!app.system) return std::nullopt;
    settings_ui::SaveDialog dialog{own("phrases.export_title"),
                      view::text_with("phrases.file_name", {{"date", app.system->local_date()}}),
                      {{own("phrases.file_filter"), "toml"}}};
    const auto path = app.system->save_file(dialog);
    if (!path) return std::nullopt;
    if (auto written = platform::fs_util::write_atomically(*path, export_text(phrases)); !written) {
        return view::text_with("phrases.cant_write", {{"error", written.error().to_string()}});
    }
    return view::text_with("phrases.exported", {{"n", phrases.size()}, {"path", path->string()}});
}

std::optional<std::string> import_from_file(App& app) {
    if (!app.system) return std::nullopt;
    // One filter for the three kinds the reader takes; the dialog joins the patterns as written.
    settings_ui::OpenDialog dialog{own("phrases.import_title"),
                      {{own("phrases.file_filter"), "toml *.txt *.tsv"}, {own("import.all_files"), "*"}}};
    const auto path = app.system->open_file(dialog);
    if (!path) return std::nullopt;
    auto bytes = base::file::read_regular(*path, max_import_bytes);
    if (!bytes) return view::text_with("phrases.cant_read", {{"error", bytes.error().describe()}});
    auto parsed = parse_file(*bytes);
    if (!parsed) return parsed.error();
    const std::vector<CustomPhrase> current = platform::config::phrases::custom_phrases(app.config);
    const Merged merged = merge(current, parsed->accepted);
    // With nothing added, the accepted phrases were all there already or there were none, so the
    // configuration file stays untouched.
    if (merged.added > 0) {
        // The file is rewritten only now, after the whole import was read and merged.
        if (auto written = platform::config::phrases::rewrite(app.config_path, merged.phrases); !written) {
            return written.error();
        }
        // rewrite is given only the path and the list, so app.config would keep the old phrases
        // without this reload.
        config::reload(app);
    }
    // With 5 phrases accepted and 3 added, the other 2 were already in the list.
    return import_notice(parsed->accepted.size(), merged.added, parsed->rejected);
}

}  // namespace veltrana::settings::phrase_file
