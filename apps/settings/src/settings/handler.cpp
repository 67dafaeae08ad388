/*
 * Applies messages to the App state one at a time and folds finished background work into it.
 * update first takes the armed confirmations and clears the notice unless the message keeps it,
 * then hands vocabulary messages to a hook and visits the rest, where config calls write settings
 * and jobs calls start work. poll_jobs later collects the results, turns them into notices and
 * config writes, and reports whether anything changed. Both work on the same App without locking,
 * so they belong on one thread. Many steps go through optional hooks or app.system and are skipped
 * when those are absent.
 */
#include "settings/handler.hpp"

#include <algorithm>
#include <memory>
#include <thread>

#include "jobs/start.hpp"
#include "jobs/links.hpp"
#include "jobs/shell.hpp"
#include "settings/actions.hpp"
#include "settings/config.hpp"
#include "settings/phrase_editor.hpp"
#include "settings/search.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "settings/text.hpp"
#include "settings/transfer.hpp"
#include "tessaline/text/family_table.hpp"
#include "tessaline/text/font_library.hpp"
#include "tessaline/text/fonts.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/config/model.hpp"

#define LOG_TARGET "veltrana_settings::settings"

namespace veltrana::settings::app {

namespace toml = base::toml;
namespace log = base::log;

namespace {


// Messages that leave the notice in place: their outcome replaces it, or the
// user cancelled a dialog and the old line still applies.
bool keeps_notice(const Message& m) {
    // A message listed here has to set or clear the notice itself once its outcome is known;
    // run_action does both.
    return m.is<msg::RunAction>() || m.is<msg::TestCloud>() || m.is<msg::ImportPhrases>() ||
           m.is<msg::ExportPhrases>() || m.is<msg::ImportConfig>() || m.is<msg::ExportConfig>() ||
           m.is<msg::ImportDictionaries>() || m.is<msg::CheckUpdate>() || m.is<msg::DownloadModel>() ||
           m.is<msg::DownloadEntry>() || m.is<msg::VocabularyExport>();
}

// Tests a range of variant indexes, so the vocabulary messages must stay next to one another in
// MessageValue, with VocabularyView first and VocabularyExport last. One declared outside that
// range would miss its hook and go on to the visit in update.
bool is_vocabulary_message(const Message& m) {
    const std::size_t i = m.index();
    return i >= MessageValue(msg::VocabularyView{}).index() && i <= MessageValue(msg::VocabularyExport{}).index();
}

// An installed hook decides the title, else the catalog does. shortcut_captured files its notices
// under this text, so changing it also changes where those refusals are filed.
std::string slot_title(const App& app, ShortcutSlot slot) {
    if (app.hooks.slot_title) return app.hooks.slot_title(slot);
    return text(slot_info(slot).title_key);
}

void select_page(App& app, Page page) {
    // Text still being edited in these fields is committed before the page changes, so leaving the
    // page counts as confirming it. The phrase editor below is closed without a call to save.
    for (TextFieldId id : {TextFieldId::CloudBaseUrl, TextFieldId::CloudModel, TextFieldId::CloudApiKey,
                           TextFieldId::HalfWidthSymbols, TextFieldId::CustomFuzzyRules}) {
        config::commit_text(app, id);
    }
    app.page = page;
    app.capture_slot.reset();
    phrase_editor::close(app);
    // These pages show data that can change while another page is open, so it is loaded again on
    // each entry.
    switch (page) {
        case Page::Input:
        case Page::Dictionaries:
            if (app.hooks.scan_library) app.hooks.scan_library(app);
            break;
        case Page::Stats:
            if (app.hooks.load_stats) app.hooks.load_stats(app);
            break;
        case Page::Vocabulary: load_vocabulary(app); break;
        case Page::About: jobs::load_update_offer(app); break;
        default: break;
    }
}

// A refusal leaves capture_slot set, so the capture goes on and another combination can be tried;
// here only a written shortcut ends it. Without the validate_trigger hook the message does
// nothing.
void shortcut_captured(App& app, const msg::ShortcutCaptured& m) {
    if (!app.hooks.validate_trigger) return;
    auto checked = app.hooks.validate_trigger(app, m.trigger, m.slot);
    if (!checked) {
        app.notice.set(slot_title(app, m.slot), std::move(checked).error());
        return;
    }
    // Only the clipboard shortcut is checked against the system's hotkeys. The combination already
    // configured skips the check, so capturing it again is not refused as taken.
    if (m.slot == ShortcutSlot::Clipboard && app.system &&
        *checked != app.config.shortcut.clipboard.display_text() && !app.system->hotkey_free(*checked)) {
        app.notice.set(slot_title(app, m.slot), text("shortcut.hotkey_taken"));
        return;
    }
    const SlotInfo info = slot_info(m.slot);
    // Stores the text that validate_trigger returned, not the trigger as captured.
    config::write_value(app, info.section, info.key, toml::Value(*checked));
    app.capture_slot.reset();
}

// `armed` is the action the previous message left waiting. A confirmable action runs only when it
// matches; otherwise it becomes the waiting one, so clicking a second such action moves the
// confirmation to it. RunAction keeps the old notice on entry, which is why each path here clears
// or replaces it.
void run_action(App& app, Action action, std::optional<Action> armed) {
    if (action_needs_confirmation(action) && armed != action) {
        app.pending_action = action;
        app.notice.clear();
        return;
    }
    std::optional<std::string> outcome = actions::run(app, action);
    if (outcome) {
        app.notice.set(action_row(action), std::move(*outcome));
    } else {
        app.notice.clear();
    }
}

// A failure to open is reported only when the caller names a row; with an empty row it passes
// silently.
void open_link(App& app, const std::string& url, std::string_view row) {
    if (!links::is_plain_https_url(url) || !app.system) return;
    if (auto failed = app.system->open(url); failed && !row.empty()) app.notice.set(row, std::move(*failed));
}

void edit_search(App& app, const tessaline::text_field::TextEdit& edit) {
    tessaline::text_field::edit::apply(app.search.field, edit);
    // Trimming makes a query of blanks count as empty, which drops the index along with the hits.
    // The next real query builds a new index from the state at that time, and further edits reuse
    // it until the query is empty again.
    const std::string query(base::text::trim(app.search.field.text));
    app.search.hits.clear();
    if (query.empty()) {
        app.search.index.reset();
        return;
    }
    if (!app.search.index) {
        // Without the hook an empty index is stored, so the search simply has no hits.
        app.search.index = app.hooks.build_search_index ? app.hooks.build_search_index(app)
                                                        : std::vector<SearchEntry>{};
    }
    app.search.hits = search::find_hits(*app.search.index, query);
}

}  // namespace

void set_highlight(App& app, std::optional<tessaline::ui::WidgetKey> target) {
    if (!target) {
        app.highlight.reset();
        return;
    }
    // The deadline is fixed before the thread below starts its sleep of the same length, so it has
    // passed by the time the waker runs and poll_jobs can end the blink.
    app.highlight = Highlight{*target, std::chrono::steady_clock::now() + highlight_time};
    // Something must wake the window when the blink is over.
    if (app.waker) {
        // The thread works on its own copy of the waker and does not touch app. A newer highlight
        // does not cancel an older thread: that one wakes the window early, and poll_jobs keeps
        // the highlight because its own deadline is still ahead.
        std::thread([waker = app.waker] {
            std::this_thread::sleep_for(highlight_time);
            waker();
        }).detach();
    }
}

void load_vocabulary(App& app) {
    if (app.hooks.load_vocabulary) app.hooks.load_vocabulary(app);
    // The assignment also creates the field's state when there is none; EditText ignores fields
    // without one.
    app.text_fields[TextFieldId::VocabularySearch] = config::single_line_state("");
}

bool update(App& app, Message message) {
    // Two-click confirmations live for exactly one message.
    const std::optional<LocalModelKind> armed_model = std::exchange(app.pending_model_removal, std::nullopt);
    // The field is emptied before the handler runs, so the handler compares against this local
    // copy. A first RunAction sets pending_action, and the same one sent next finds it here and
    // runs. Any message in between takes the value out, and the next click only arms again.
    const std::optional<Action> armed_action = std::exchange(app.pending_action, std::nullopt);
    const std::optional<std::string> armed_download = std::exchange(app.pending_download_removal, std::nullopt);
    if (!keeps_notice(message)) app.notice.clear();

    // Handled ahead of the visit, which has no branch for these types; with no hook installed they
    // are dropped.
    if (is_vocabulary_message(message)) {
        if (app.hooks.vocabulary_message) app.hooks.vocabulary_message(app, message);
        return true;
    }

    // A message type without a branch still compiles and ends in the final return true, so a new
    // message needs its branch added here by hand.
    return std::visit(
        [&](auto& m) -> bool {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, msg::SelectPage>) {
                select_page(app, m.page);
            } else if constexpr (std::is_same_v<M, msg::SetValue>) {
                app.open_menu.reset();
                config::write_value(app, m.section, m.key, m.value);
            } else if constexpr (std::is_same_v<M, msg::SetList>) {
                config::write_list(app, m.section, m.key, m.items);
            } else if constexpr (std::is_same_v<M, msg::SetCodeRule>) {
                // The section name carries the active scheme: a scheme "abc" writes to "code.abc".
                // With no scheme there is no section to write to and the message is dropped.
                if (auto scheme = platform::config::general::code_scheme(app.config.general)) {
                    config::write_value(app, "code." + *scheme, m.key, toml::Value(m.value));
                }
            } else if constexpr (std::is_same_v<M, msg::OpenMenu>) {
                // The family list is fetched the first time the font menu opens and then kept.
                // Without app.system an empty list is stored, which still counts as fetched.
                if (m.menu == font_menu && !app.font_families) {
                    app.font_families = app.system ? app.system->font_families() : std::vector<std::string>{};
                }
                app.open_menu = m.menu;
            } else if constexpr (std::is_same_v<M, msg::CloseMenu>) {
                app.open_menu.reset();
            } else if constexpr (std::is_same_v<M, msg::StepFontSize>) {
                config::step_font_size(app, m.step, m.which);
            } else if constexpr (std::is_same_v<M, msg::StepFontWeight>) {
                config::step_font_weight(app, m.step);
            } else if constexpr (std::is_same_v<M, msg::ResetFontSizes>) {
                config::reset_font_sizes(app);
            } else if constexpr (std::is_same_v<M, msg::RunAction>) {
                run_action(app, m.action, armed_action);
            } else if constexpr (std::is_same_v<M, msg::EditText>) {
                auto it = app.text_fields.find(m.field);
                if (it != app.text_fields.end()) {
                    // An edit that copies or cuts hands its text back, and this is where it
                    // reaches the clipboard; other edits return nothing.
                    auto copied = tessaline::text_field::edit::apply(it->second, m.edit);
                    if (copied && app.system) app.system->write_clipboard(*copied);
                }
            } else if constexpr (std::is_same_v<M, msg::CommitField>) {
                config::commit_text(app, m.field);
            } else if constexpr (std::is_same_v<M, msg::ResetField>) {
                config::reset_text(app, m.field);
            } else if constexpr (std::is_same_v<M, msg::TestCloud>) {
                // A request made while a test is running is ignored. The result arrives through
                // poll_jobs as the "cloud" notice.
                if (!app.jobs.cloud_test->running) jobs::start_cloud_test(app);
            } else if constexpr (std::is_same_v<M, msg::CaptureShortcut>) {
                app.capture_slot = m.slot;
            } else if constexpr (std::is_same_v<M, msg::ShortcutCaptured>) {
                shortcut_captured(app, m);
            } else if constexpr (std::is_same_v<M, msg::CancelCapture>) {
                app.capture_slot.reset();
            } else if constexpr (std::is_same_v<M, msg::RestoreShortcuts>) {
                config::restore_default_shortcuts(app);
            } else if constexpr (std::is_same_v<M, msg::OpenPhraseEditor>) {
                phrase_editor::open(app, m.index);
            } else if constexpr (std::is_same_v<M, msg::SavePhrase>) {
                phrase_editor::save(app, false);
            } else if constexpr (std::is_same_v<M, msg::DeletePhrase>) {
                if (app.phrase_editor) {
                    // This confirmation is kept in the editor, not in the pending fields, so the
                    // exchanges at the top of update leave it alone.
                    if (!app.phrase_editor->delete_armed) {
                        app.phrase_editor->delete_armed = true;
                    } else {
                        phrase_editor::save(app, true);
                    }
                }
            } else if constexpr (std::is_same_v<M, msg::CancelPhraseEdit>) {
                phrase_editor::close(app);
            } else if constexpr (std::is_same_v<M, msg::TogglePhrase>) {
                std::vector<CustomPhrase> list = platform::config::phrases::custom_phrases(app.config);
                // An index past the end is ignored. The flag is flipped in a local list, and the
                // configuration changes only through save_phrases.
                if (m.index < list.size()) {
                    list[m.index].enabled = !list[m.index].enabled;
                    if (auto failed = phrase_editor::save_phrases(app, list)) app.notice.set("phrases", *failed);
                }
            } else if constexpr (std::is_same_v<M, msg::ImportPhrases>) {
                if (app.hooks.import_phrases) {
                    if (auto t = app.hooks.import_phrases(app)) app.notice.set("phrases-transfer", *t);
                }
            } else if constexpr (std::is_same_v<M, msg::ExportPhrases>) {
                if (app.hooks.export_phrases) {
                    if (auto t = app.hooks.export_phrases(app)) app.notice.set("phrases-transfer", *t);
                }
            } else if constexpr (std::is_same_v<M, msg::ImportConfig>) {
                transfer::import_config(app);
            } else if constexpr (std::is_same_v<M, msg::ExportConfig>) {
                transfer::export_config(app);
            } else if constexpr (std::is_same_v<M, msg::ImportDictionaries>) {
                jobs::start_import(app, m.kind);
            } else if constexpr (std::is_same_v<M, msg::RemoveDictionary>) {
                jobs::shell::remove_dictionary(app, m.kind, m.name);
            } else if constexpr (std::is_same_v<M, msg::ExportDictionary>) {
                jobs::shell::export_dictionary(app, m.name);
            } else if constexpr (std::is_same_v<M, msg::SetSystemCtrlSpace>) {
                // A missing app.system counts as a failure too. The switch is then read back from
                // the system instead of taken from m.on, so after a failed change it shows the
                // real state.
                if (!app.system || !app.system->set_ctrl_space(m.on != 0)) {
                    app.notice.set("switch-keys", text("language.ctrl_space_failed"));
                }
                app.switch_keys_on = app.system && app.system->ctrl_space_active();
            } else if constexpr (std::is_same_v<M, msg::SetTriggerChar>) {
                config::set_trigger_char(app, m.key, m.character);
            } else if constexpr (std::is_same_v<M, msg::CheckUpdate>) {
                if (!app.jobs.update_check->running) jobs::start_update_check(app);
            } else if constexpr (std::is_same_v<M, msg::DownloadModel>) {
                jobs::shell::download_model(app, m.kind);
            } else if constexpr (std::is_same_v<M, msg::RefreshIndex>) {
                jobs::shell::refresh_index(app);
            } else if constexpr (std::is_same_v<M, msg::DownloadEntry>) {
                jobs::shell::download_entry(app, m.id);
            } else if constexpr (std::is_same_v<M, msg::RemoveDownload>) {
                // The id must match, not just be present: after a click on one entry, a click on
                // another arms that one and removes neither.
                if (armed_download != m.id) {
                    app.pending_download_removal = m.id;
                } else {
                    jobs::shell::remove_download(app, m.id);
                }
            } else if constexpr (std::is_same_v<M, msg::SelectShelf>) {
                app.shelf_tab = m.tab;
            } else if constexpr (std::is_same_v<M, msg::OpenLink>) {
                open_link(app, m.url, "dicts_download");
            } else if constexpr (std::is_same_v<M, msg::CancelDownload>) {
                app.jobs.downloads->cancel(m.target);
            } else if constexpr (std::is_same_v<M, msg::RemoveModel>) {
                if (armed_model != m.kind) {
                    app.pending_model_removal = m.kind;
                } else {
                    // Compares two yes/no answers, so it is true when both sides are Tavun or both
                    // are not: a configured Tavun and a request to remove the other kind give true
                    // == false, and the setting stays. This is exact only while there are two
                    // models to tell apart.
                    const bool configured = (app.config.model.name == platform::config::LocalModel::Tavun) ==
                                            (m.kind == LocalModelKind::Tavun);
                    // Switched off before the removal, so the configuration does not go on
                    // enabling a model that is being removed.
                    if (configured) config::write_value(app, "model", "enabled", toml::Value(false));
                    jobs::shell::remove_model(app, m.kind);
                }
            } else if constexpr (std::is_same_v<M, msg::SelectModel>) {
                config::select_model(app, m.kind);
            } else if constexpr (std::is_same_v<M, msg::ToggleLicence>) {
                app.licence_expanded = !app.licence_expanded;
            } else if constexpr (std::is_same_v<M, msg::AddExcludedApp>) {
                if (app.hooks.pick_excluded_app) {
                    if (auto name = app.hooks.pick_excluded_app(app)) {
                        std::vector<std::string> list = app.config.clipboard.excluded_apps;
                        // Names are compared without regard to ASCII case, so "Notes" is not added
                        // beside "notes". The name is stored with the case it was picked in, and
                        // nothing is written for a duplicate.
                        const std::string lowered = base::text::to_ascii_lower(*name);
                        const bool known = std::any_of(list.begin(), list.end(), [&](const std::string& e) {
                            return base::text::to_ascii_lower(e) == lowered;
                        });
                        if (!known) {
                            list.push_back(*name);
                            config::write_list(app, "clipboard", "excluded_apps", list);
                        }
                    }
                }
            } else if constexpr (std::is_same_v<M, msg::SelectStatsTab>) {
                app.stats_tab = m.tab;
            } else if constexpr (std::is_same_v<M, msg::SearchEdit>) {
                edit_search(app, m.edit);
            } else if constexpr (std::is_same_v<M, msg::SearchFirstHit>) {
                // Goes through ChooseHit so that a key press and a click on the hit do the same;
                // index 0 exists because the list is not empty.
                if (!app.search.hits.empty()) return update(app, msg::ChooseHit{0});
            } else if constexpr (std::is_same_v<M, msg::ClearSearch>) {
                // Replaces the whole search state, the index included, so the next search builds a
                // fresh one.
                app.search = PageSearch{};
            } else if constexpr (std::is_same_v<M, msg::ChooseHit>) {
                if (m.index < app.search.hits.size()) {
                    // Copied out first, because the nested update may change app.search while the
                    // target is still needed. The highlight is set after the page switch, so it
                    // applies to the page now shown.
                    const SearchHit hit = app.search.hits[m.index];
                    update(app, msg::SelectPage{hit.page});
                    set_highlight(app, hit.target);
                }
            } else if constexpr (std::is_same_v<M, msg::OpenDocs>) {
                if (links::is_plain_https_url(m.url) && app.system) {
                    // Unlike open_link, a failure here is only logged and no notice is set.
                    if (auto failed = app.system->open(m.url)) {
                        VLOG_WARN(LOG_TARGET, "打开文档失败", log::field("error", *failed), log::field("url", m.url));
                    }
                }
            } else if constexpr (std::is_same_v<M, msg::CloseWindow>) {
                return false;
            }
            return true;
        },
        message.value);
}

bool poll_jobs(App& app) {
    bool changed = false;
    // The blink ends here; the thread started by set_highlight only wakes the window so that this
    // check runs.
    if (app.highlight && std::chrono::steady_clock::now() >= app.highlight->deadline) {
        app.highlight.reset();
        changed = true;
    }
    if (auto result = jobs::take_finished(*app.jobs.cloud_test)) {
        app.notice.set("cloud", std::move(*result));
        changed = true;
    }
    if (auto done = jobs::take_finished(*app.jobs.import)) {
        const bool tables = done->kind == import_code_tables;
        const std::string_view section = tables ? "aux_code" : "dictionaries";
        std::vector<std::string> disabled = tables ? app.config.aux_code.disabled : app.config.dictionaries.disabled;
        const std::size_t before = disabled.size();
        // Importing a name that was disabled turns it on again: with "a" and "b" disabled,
        // importing "b" leaves "a". The size comparison below avoids a config write when no name
        // matched.
        std::erase_if(disabled, [&](const std::string& name) {
            return std::find(done->imported.begin(), done->imported.end(), name) != done->imported.end();
        });
        if (disabled.size() != before) config::write_list(app, section, "disabled", disabled);
        // The last code table imported becomes the active scheme. The check for an empty list
        // matters, since back() on one is undefined.
        if (tables && !done->imported.empty()) {
            config::write_value(app, "aux_code", "scheme", toml::Value(done->imported.back()));
        }
        // Scanned after the config writes above, so a scan that looks at the configuration finds
        // the new lists and scheme.
        if (app.hooks.scan_library) app.hooks.scan_library(app);
        std::string report;
        // Newlines go between the lines only: three lines give two newlines and none at the end.
        for (std::size_t i = 0; i < done->report.size(); ++i) {
            if (i != 0) report += '\n';
            report += done->report[i];
        }
        app.notice.set(import_row(done->kind), std::move(report));
        changed = true;
    }
    // Called in its own statement and not joined to `changed` with ||, which would skip the poll
    // whenever something had already changed.
    if (jobs::shell::poll(app)) changed = true;
    if (auto result = jobs::take_finished(*app.jobs.update_check)) {
        app.notice.set("update", std::move(*result));
        // Loaded again once the check is done, so an open About page shows the new offer without
        // being entered again.
        jobs::load_update_offer(app);
        changed = true;
    }
    return changed;
}

void install_font_families(App& app, tessaline::Fonts& fonts) {
    auto table = std::make_shared<tessaline::FamilyTable>(tessaline::fonts::default_families());
    // The list must be interned before the table is handed over, since the move below leaves
    // `table` null. serif_face refers to an entry of this table, so it is meaningful only with
    // fonts that use this chain.
    app.serif_face = table->intern({"Songti SC", "SimSun", "Noto Serif CJK SC"});
    fonts.set_family_chain(std::move(table));
}

}  // namespace veltrana::settings::app
