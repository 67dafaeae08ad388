/*
 * Carries out the vocabulary page's messages on App::vocabulary and writes the listed words to a
 * file. load puts a fresh state into the model or, when that fails, none, and apply does nothing
 * while there is none. apply picks a branch by the message's type; its export branch goes through
 * export_file, which takes its rows from export_records. Results reach the user as notices under
 * "vocabulary" or "vocabulary-export", the ids that page.cpp gives its clear and export rows.
 */
#include "view/pages/vocabulary/actions.hpp"

#include "veltrana-settings-ui/system.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::vocabulary {

namespace voc = settings::vocabulary;

namespace {

void notice_failure(App& app, const std::optional<std::string>& failure) {
    if (failure) app.notice.set("vocabulary", *failure);
}

std::string filter_name(ExportFormat format) {
    switch (format) {
        case ExportFormat::Csv: return "CSV";
        case ExportFormat::Anki: return "Anki";
        // Html leaves the switch for the shared return, so every path yields a name.
        case ExportFormat::Html: break;
    }
    return own("vocabulary.format_html");
}

}  // namespace

// state.page plays no part here: the rows cover the whole listed set, not just the page on screen.
std::vector<voc::ExportRecord> export_records(const VocabularyState& state, std::string_view query) {
    std::vector<voc::ExportRecord> out;
    for (const auto& [word, entry] : voc::sorted_entries(state, query)) {
        out.push_back({word, voc::chinese_of(state, word, *entry), entry->example, entry->seen_rounds, entry->commits,
                       entry->uses, voc::day_of(entry->first_seen), voc::day_of(entry->last_seen), entry->known != 0});
    }
    return out;
}

ExportOutcome export_file(const VocabularyState& state, ExportFormat format, std::string_view query, settings_ui::System& system) {
    const auto records = export_records(state, query);
    if (records.empty()) return Failed{own("vocabulary.nothing_to_export")};
    const settings_ui::SaveDialog dialog{own("vocabulary.export_title"), voc::file_name(format, state.today),
                            {{filter_name(format), std::string(voc::extension(format))}}};
    const auto path = system.save_file(dialog);
    // Kept apart from Failed so that apply can leave the notice as it was when no path was chosen.
    if (!path) return Cancelled{};
    const std::string body =
        voc::export_text(format, records, voc::language_name(state.language), state.today);
    if (auto written = platform::fs_util::write_atomically(*path, body); !written) {
        return Failed{text_with("vocabulary.cant_write", {{"error", written.error().to_string()}})};
    }
    return Written{*path};
}

void load(App& app) {
    auto state = voc::load(app.config);
    app.vocabulary = state ? std::make_shared<VocabularyState>(std::move(*state)) : nullptr;
}

void apply(App& app, const Message& message) {
    if (!app.vocabulary) return;
    VocabularyState& state = *app.vocabulary;
    // Reads and drops the flag before the branch runs, so a clear counts as confirmed only when it
    // directly follows another. Clear, clear empties the language; clear, sort, clear only arms
    // again.
    const bool armed = std::exchange(state.clear_armed, false);
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, msg::VocabularyView>) {
                // The range check comes before the cast to the enum; a larger number keeps the
                // current view but still goes back to the first page.
                if (m.view <= 1) state.view = static_cast<voc::VocabularyView>(m.view);
                state.page = 0;
            } else if constexpr (std::is_same_v<M, msg::VocabularyLanguage>) {
                // m.language is the enum's value as page.cpp sends it, not the button's position;
                // when language_at yields nothing the language stays.
                if (auto language = voc::language_at(m.language)) state.set_language(*language);
            } else if constexpr (std::is_same_v<M, msg::VocabularyDay>) {
                // Days since 1970-01-01, the inverse of day_number in day_view.cpp: 1 is 2 January
                // 1970.
                state.selected_day = voc::Day{std::chrono::sys_days{std::chrono::days{m.day}}};
                state.page = 0;
            } else if constexpr (std::is_same_v<M, msg::VocabularyFilter>) {
                if (m.filter <= 3) state.filter = static_cast<voc::VocabularyFilter>(m.filter);
                // A page number belongs to the list it was chosen in, so a changed filter starts
                // over at 0.
                state.page = 0;
            } else if constexpr (std::is_same_v<M, msg::VocabularySort>) {
                if (m.sort <= 2) state.sort = static_cast<voc::VocabularySort>(m.sort);
                state.page = 0;
            } else if constexpr (std::is_same_v<M, msg::VocabularyPage>) {
                // Stored unchecked; page_of limits it to the last page when the list is drawn.
                state.page = m.page;
            } else if constexpr (std::is_same_v<M, msg::VocabularyKnown>) {
                notice_failure(app, state.set_known(m.word, m.known));
            } else if constexpr (std::is_same_v<M, msg::VocabularyRemove>) {
                notice_failure(app, state.remove_word(m.word));
            } else if constexpr (std::is_same_v<M, msg::VocabularyClear>) {
                if (!armed) {
                    // Has to be set again here because the exchange above has just reset it for
                    // every message.
                    state.clear_armed = true;
                } else if (auto failed = state.clear_language()) {
                    app.notice.set("vocabulary", *failed);
                } else {
                    app.notice.set("vocabulary", own("vocabulary.cleared"));
                }
            } else if constexpr (std::is_same_v<M, msg::VocabularyExport>) {
                // Without a system there is no dialog to open, so the message is dropped with no
                // notice.
                if (m.format > 2 || !app.system) return;
                const auto outcome = export_file(state, static_cast<ExportFormat>(m.format),
                                                 app.field_text(TextFieldId::VocabularySearch), *app.system);
                if (const auto* written = std::get_if<Written>(&outcome)) {
                    app.notice.set("vocabulary-export",
                                   text_with("vocabulary.exported", {{"path", written->path.string()}}));
                } else if (const auto* failed = std::get_if<Failed>(&outcome)) {
                    app.notice.set("vocabulary-export", failed->message);
                }
            }
        },
        message.value);
}

}  // namespace veltrana::settings::view::pages::vocabulary
