// Settings::update: one message, at most one key written (the table of each
// page is in its branch below), then the re-read the writers do.

#include <algorithm>

#include "panel/actions.hpp"
#include "panel/cloud_job.hpp"
#include "panel/hooks.hpp"
#include "veltrana-base/text/trim.hpp"
#include "panel/choices.hpp"
#include "panel/export.hpp"
#include "panel/state.hpp"
#include "veltrana-platform/config/key_spec.hpp"
#include "veltrana-update/checker.hpp"
#include "veltrana-update/version.hpp"

namespace veltrana::panel {

namespace pc = platform::config;

namespace {

// Null when the payload holds another type. The handlers test this pointer before use, so a
// message whose payload does not fit its kind is dropped without a write.
template <class T>
const T* as(const SettingsMessage& m) {
    return std::get_if<T>(&m.payload);
}

// The value of index `choice` in `values`; none for an empty selection or
// an index beyond the table.
template <class V>
std::optional<V> pick(const SettingsMessage& m, std::span<const V> values) {
    // Three checks in this order: the payload is a Choice, it holds an index, and the index lies
    // inside the table. With the six learning languages, index 5 gives "off" and index 6 gives
    // none.
    const Choice* c = as<Choice>(m);
    if (!c || !*c || **c >= values.size()) return std::nullopt;
    return values[**c];
}
// A braced list cannot be deduced as a span, so this overload wraps it for the template above. The
// span is only used during the call, and the returned view points at the text itself, not into the
// list.
std::optional<std::string_view> pick(const SettingsMessage& m, std::initializer_list<std::string_view> values) {
    return pick<std::string_view>(m, std::span<const std::string_view>(values.begin(), values.size()));
}

std::optional<bool> flag(const SettingsMessage& m) {
    const bool* b = as<bool>(m);
    return b ? std::optional<bool>(*b) : std::nullopt;
}

// An empty Number gives none just as a wrong payload does, so the numeric keys below keep their
// stored value when no number was sent.
std::optional<double> number(const SettingsMessage& m) {
    const Number* n = as<Number>(m);
    return n && *n ? std::optional<double>(**n) : std::nullopt;
}

// One row per switch whose on/off value is stored unchanged as a boolean. A switch that is stored
// as a text or a list needs its own case in the branches below.
struct BoolKey {
    Msg kind;
    std::string_view section, key;
};
// The section is where the key lives in config.toml, not the page that shows it: two of the
// aux-code switches are stored under "general". A kind must stand in one table only, because the
// first match ends the search.
constexpr BoolKey bool_keys[] = {
    {Msg::TranslationPos, "general", "translation_pos"},
    {Msg::ShuangpinRawPreedit, "general", "shuangpin_raw_preedit"},
    {Msg::EnglishCandidates, "general", "english_candidates"},
    {Msg::EnglishInChinese, "general", "english_in_chinese"},
    {Msg::ChineseFirst, "general", "chinese_first"},
    {Msg::FullWidthPunctuation, "general", "full_width_punctuation"},
    {Msg::EnglishFullWidthPunctuation, "general", "english_full_width_punctuation"},
    {Msg::PunctCommits, "general", "punct_commits"},
    {Msg::EnglishMode, "general", "english_mode"},
    {Msg::DefaultEnglish, "general", "default_english"},
    {Msg::RememberModePerApp, "general", "remember_mode_per_app"},
    {Msg::HorizontalGrid, "general", "horizontal_grid"},
    {Msg::Animations, "general", "animations"},
    {Msg::StatusBar, "status_bar", "enabled"},
    {Msg::LocalModel, "model", "enabled"},
    {Msg::PredictEnabled, "predict", "enabled"},
    {Msg::PredictAutomatic, "predict", "automatic"},
    {Msg::Sentence, "predict", "sentence"},
    {Msg::QuestionMark, "shortcut", "question_mark"},
    {Msg::AuxCodeEnabled, "aux_code", "enabled"},
    {Msg::AuxCodeShow, "general", "aux_code_show"},
    {Msg::AuxCodeKeepEmpty, "general", "aux_code_keep_empty"},
    {Msg::InputLog, "general", "input_log"},
    {Msg::Learning, "general", "learning"},
    {Msg::UpdateCheck, "update", "check"},
};

// `values` does not own its texts. The arrays behind the lists live as long as choice_keys itself,
// since the lists are initialised in place; filling a row later from a temporary list would leave
// it dangling.
struct ChoiceKey {
    Msg kind;
    std::string_view section, key;
    std::initializer_list<std::string_view> values;
};
// The position of a text is the index that the message carries, so the order here has to match the
// order in which the page offers the choices. Reordering a row makes the same selection write a
// different text.
const ChoiceKey choice_keys[] = {
    {Msg::LearningLanguage, "general", "learning_language", {"en", "ja", "es", "vi", "de", "off"}},
    {Msg::TraditionalVariant, "general", "traditional_variant", {"off", "taiwan", "hongkong", "standard"}},
    {Msg::ShiftLetter, "general", "shift_letter", {"passthrough", "compose"}},
    {Msg::NumpadDigit, "general", "numpad_digit", {"select", "direct"}},
    {Msg::Appearance, "general", "appearance", {"system", "light", "dark"}},
    {Msg::Layout, "general", "layout", {"vertical", "horizontal"}},
    {Msg::Preedit, "general", "preedit", {"both", "inline", "window"}},
    {Msg::Renderer, "general", "renderer", {"veltrana", "system"}},
    {Msg::PageKeys, "general", "page_keys", {"[]", ",.", "-="}},
    {Msg::HighlightKeys, "shortcut", "highlight_keys", {"updown", "leftright"}},
    {Msg::Expression, "shortcut", "expression", {"v", "u", "i"}},
    {Msg::Question, "shortcut", "question", {"v", "u", "i"}},
    {Msg::ToggleTraditional, "shortcut", "toggle_traditional", {"", "ctrl+shift+f", "ctrl+alt+f", "alt+shift+f"}},
    {Msg::UpdateChannel, "update", "channel", {"stable", "beta"}},
};

// Both limits are inclusive. A number outside them is pulled to the nearer limit, not refused.
struct NumberKey {
    Msg kind;
    std::string_view section, key;
    std::int64_t low, high;
};
// For PageSize 4.5 is written as 5, 12 as 9 and 0 as 1. NaN counts as 0 before clamping, so for
// DebounceMs it ends up as 100.
constexpr NumberKey number_keys[] = {
    {Msg::PageSize, "general", "page_size", 1, 9},
    {Msg::DebounceMs, "predict", "debounce_ms", 100, 10000},
    {Msg::MinIntervalMs, "predict", "min_interval_ms", 1000, 60000},
    {Msg::Slots, "predict", "slots", 0, 9},
};

// The letter a modifier shortcut keeps when its modifier changes.
std::string with_letter(std::string_view modifier, const pc::ShortcutKey& key) {
    // The modifier is joined to the key already configured: "ctrl+shift" with the key "t" becomes
    // "ctrl+shift+t".
    std::string out(modifier);
    out += '+';
    out += key.key;
    return out;
}

}  // namespace

// A message goes through the three tables first, then the switch here, then down a chain of page
// handlers (candidates, cloud, shortcut, lists, page_update, actions) until one takes it. A kind
// found in a table ends here even when its payload does not fit, so a case for the same kind
// further down would never run.
void Settings::update(const SettingsMessage& m) {
    for (const BoolKey& k : bool_keys) {
        if (k.kind == m.kind) {
            // The state is not changed directly: the new value reaches `config` through the
            // re-read that follows the write. If the write fails, the page goes on showing the old
            // value.
            if (auto on = flag(m)) write_bool(k.section, k.key, *on);
            return;
        }
    }
    for (const ChoiceKey& k : choice_keys) {
        if (k.kind == m.kind) {
            if (auto value = pick(m, k.values)) write_str(k.section, k.key, *value);
            return;
        }
    }
    for (const NumberKey& k : number_keys) {
        if (k.kind == m.kind) {
            if (auto n = number(m)) write_int(k.section, k.key, rounded_in(*n, k.low, k.high));
            return;
        }
    }
    switch (m.kind) {
        case Msg::Section:
            // Nothing is written for a change of page. The name is not checked here, as the window
            // shows its first page for a section it does not know. The notice belongs to the page
            // being left, so it goes too.
            if (const auto* key = as<std::optional<std::string>>(m); key && *key) {
                section = **key;
                notice.clear();
            }
            return;
        case Msg::Scheme: {
            // The index refers to the order of scheme_list(), but the id is what gets stored, so
            // the file does not depend on that order.
            const auto rows = scheme_list();
            if (const Choice* c = as<Choice>(m); c && *c && **c < rows.size()) {
                write_str("general", "scheme", rows[**c].id);
            }
            return;
        }
        case Msg::Code:
            // A switch on the page but a text in the file, which is why it is not a row of
            // bool_keys.
            if (auto on = flag(m)) write_str("general", "code", *on ? "wubi86" : "off");
            return;
        case Msg::Emoji:
        case Msg::Kaomoji:
        case Msg::Symbols:
            // Here the index itself is the stored value, 0 to 3. A larger one is ignored rather
            // than clamped.
            if (const Choice* c = as<Choice>(m); c && *c && **c <= 3) {
                const std::string_view key = m.kind == Msg::Emoji ? "emoji" : m.kind == Msg::Kaomoji ? "kaomoji" : "symbols";
                write_int("general", key, static_cast<std::int64_t>(**c));
            }
            return;
        case Msg::EnglishCandidatesApps:
            // Both positions replace the whole list: on writes the default programs, off writes
            // the single entry "*". Names that were in the list before are not merged in.
            if (auto on = flag(m)) {
                std::vector<std::string> list;
                if (*on) {
                    for (std::string_view p : default_english_programs()) list.emplace_back(p);
                } else {
                    list.emplace_back("*");
                }
                write_list("apps", "english_candidates_on", list);
            }
            return;
        case Msg::SwitchMode:
            // `flag` numbers the keys: 0 is shift, 1 is control, 2 is ctrl_alt_space. The range
            // check matters because the conditional below would treat any higher number as 2.
            if (const auto* f = as<FlagSwitch>(m); f && f->flag <= 2) {
                // Works on a copy of the configured set so the other two flags are written back
                // unchanged. With shift on, switching control on writes the names of both.
                pc::SwitchKeys keys = config.shortcut.switch_mode;
                (f->flag == 0 ? keys.shift : f->flag == 1 ? keys.control : keys.ctrl_alt_space) = f->on;
                write_list("shortcut", "switch_mode", keys.names());
            }
            return;
        case Msg::CtrlSpace:
            if (auto on = flag(m)) {
                // This setting lives in the system and not in config.toml, so no key is written.
                // The result is the error text, none on success, and a success also removes an
                // older notice.
                if (auto failed = set_ime_toggle_hotkey(*system, *on)) {
                    notice.set_error(*failed);
                } else {
                    notice.clear();
                }
            }
            return;
        default: break;
    }
    update_candidates(m);
}

// Takes the kinds that Settings::update left over and hands on what it does not know. Each handler
// of the chain returns from its own cases, so a message is acted on by one handler only.
void Settings::update_candidates(const SettingsMessage& m) {
    switch (m.kind) {
        case Msg::Theme: {
            const auto themes = theme_list();
            if (const Choice* c = as<Choice>(m); c && *c && **c < themes.size()) write_str("general", "theme", themes[**c].id);
            return;
        }
        case Msg::FontTyped:
            if (const auto* typed = as<std::string>(m)) {
                // Three outcomes. A name in the list is written in the list's spelling, so " SERIF
                // " becomes "Serif" if that is listed. Any other text is only kept in pending_font
                // and the file stays as it is. A blank box clears the font key.
                const std::string trimmed(base::text::trim(*typed));
                if (auto family = find_font(font_families, trimmed)) {
                    pending_font.reset();
                    write_str("general", "font", *family);
                } else if (!trimmed.empty()) {
                    pending_font = trimmed;
                } else {
                    pending_font.reset();
                    write_str("general", "font", "");
                }
            }
            return;
        case Msg::FontPicked:
            if (const auto* picked = as<std::string>(m)) {
                // A picked name is written as it came, without a lookup, and replaces whatever
                // unknown name was still waiting from typing.
                pending_font.reset();
                write_str("general", "font", *picked);
            }
            return;
        case Msg::CandidateFontSize:
        case Msg::AnnotationFontSize:
            // Unlike number(), this passes an empty Number on as none, so write_font_size decides
            // what a cleared box means.
            if (const Number* n = as<Number>(m)) {
                write_font_size(m.kind == Msg::CandidateFontSize ? "candidate" : "annotation", *n);
            }
            return;
        case Msg::ResetFontSizes:
            // Zero is not a positive size, so the candidate page falls back to the theme's size.
            // The two writes are independent: if the first fails, the second is still tried.
            write_int("general", "candidate_font_size", 0);
            write_int("general", "annotation_font_size", 0);
            return;
        default: break;
    }
    update_cloud(m);
}

void Settings::update_cloud(const SettingsMessage& m) {
    switch (m.kind) {
        case Msg::ApiKey:
            if (const auto* typed = as<std::string>(m)) store_api_key(*typed);
            return;
        case Msg::PredictModel:
            if (const auto* typed = as<std::string>(m)) write_str("predict", "model", *typed);
            return;
        case Msg::BaseUrl:
            if (const auto* typed = as<std::string>(m)) write_str("predict", "base_url", *typed);
            return;
        case Msg::CloudTest: {
            // One test at a time: a second press does nothing until the answer has replaced
            // CloudRunning.
            if (std::holds_alternative<CloudRunning>(cloud_job)) return;
            // Set before the job starts, because a System that runs jobs synchronously may deliver
            // the answer before run_job returns, and setting it afterwards would overwrite that
            // answer.
            cloud_job = CloudRunning{};
            // The job may run on another thread, so it takes copies of the configuration and the
            // path and never touches this object. A change made to the settings meanwhile does not
            // affect the running test.
            system->run_job([predict = config.predict, usage = user_dirs(*this).records_dir() / "api-usage.json"] {
                return SettingsMessage{Msg::CloudAnswer, cloud_job_run(predict, usage)};
            });
            return;
        }
        case Msg::CloudAnswer:
            if (const auto* r = as<CloudResult>(m)) cloud_job = *r;
            return;
        default: break;
    }
    update_shortcut(m);
}

void Settings::update_shortcut(const SettingsMessage& m) {
    switch (m.kind) {
        case Msg::TogglePunctuation:
            if (auto on = flag(m)) write_str("shortcut", "toggle_punctuation", *on ? "ctrl+." : "");
            return;
        case Msg::ExtraPageKeys:
            if (const auto* n = as<NamedSwitch>(m)) {
                // One bit per pair. With "[]" and "-=" on the bits are 5; switching ",." on gives
                // 7, and switching "[]" off instead gives 4. An unknown name gives 0 and is
                // dropped, so no write happens for it.
                std::uint8_t bit = n->name == "[]" ? 1 : n->name == ",." ? 2 : n->name == "-=" ? 4 : 0;
                if (bit == 0) return;
                std::uint8_t bits = config.shortcut.extra_page_keys.bits;
                bits = n->on ? (bits | bit) : (bits & ~bit);
                write_list("shortcut", "extra_page_keys", extra_page_key_names(bits));
            }
            return;
        case Msg::Translation:
        case Msg::TranslationSecond:
            // These two keys store the modifier alone, while the two shortcuts below also carry a
            // letter.
            if (auto v = pick<std::string_view>(m, modifier_values())) {
                write_str("shortcut", m.kind == Msg::Translation ? "translation" : "translation_second", *v);
            }
            return;
        case Msg::TranslateSelection:
            if (auto v = pick<std::string_view>(m, modifier_values())) {
                // The letter comes from the configuration as last read, so choosing a modifier
                // leaves it alone.
                write_str("shortcut", "translate_selection", with_letter(*v, config.shortcut.translate_selection));
            }
            return;
        case Msg::PredictShortcut:
            if (auto v = pick<std::string_view>(m, modifier_values())) {
                write_str("shortcut", "predict", with_letter(*v, config.shortcut.predict));
            }
            return;
        default: break;
    }
    update_lists(m);
}

void Settings::update_lists(const SettingsMessage& m) {
    // Read once for the cases below, and null for kinds that carry something else, hence the test
    // in each case that uses it.
    const auto* n = as<NamedSwitch>(m);
    switch (m.kind) {
        case Msg::Fuzzy:
            // The name in the message is itself the key in the "fuzzy" section.
            if (n) write_bool("fuzzy", n->name, n->on);
            return;
        case Msg::DictionaryDomain:
            // `domains` lists what is on, so switching on adds the name. The two `disabled` lists
            // work the other way round and take the negated flag: switching a dictionary off adds
            // its name.
            if (n) toggle_list("dictionaries", "domains", config.dictionaries.domains, n->name, n->on);
            return;
        case Msg::DictionaryEnabled:
            if (n) toggle_list("dictionaries", "disabled", config.dictionaries.disabled, n->name, !n->on);
            return;
        case Msg::CodeTableEnabled:
            if (n) toggle_list("aux_code", "disabled", config.aux_code.disabled, n->name, !n->on);
            return;
        case Msg::StartKeyRecording:
            // Each start while recording gives a new number, 1, then 2, then 3, so a restarted
            // recording can be told from the one before. Stopping empties it, and the next start
            // begins at 1 again.
            key_recording = key_recording ? *key_recording + 1 : 1;
            return;
        case Msg::StopKeyRecording:
            key_recording.reset();
            return;
        default: break;
    }
    // The pages' own hook gets its turn before the actions; true means it has dealt with the
    // message.
    if (page_update(*this, m)) return;
    update_actions(m);
}

void Settings::update_actions(const SettingsMessage& m) {
    switch (m.kind) {
        case Msg::LogLevel:
            if (auto on = flag(m)) write_str("general", "log_level", *on ? "debug" : "info");
            return;
        case Msg::OpenConfig:
            // Creates the file first so the editor has something to open. A failure there is only
            // logged, and opening is still tried.
            ensure_config_file(config_path);
            open_in_notepad(*system, config_path);
            return;
        case Msg::OpenDataFolder: {
            ensure_config_file(config_path);
            std::filesystem::path folder = config_path.parent_path();
            // A bare file name such as "config.toml" has an empty parent path, which stands for
            // the current folder.
            if (folder.empty()) folder = ".";
            open_in_explorer(*system, folder.string());
            return;
        }
        case Msg::OpenLogFolder:
            if (auto folder = ensure_log_dir()) open_in_explorer(*system, folder->string());
            return;
        case Msg::ExportLogs:
            export_logs(*system);
            return;
        case Msg::ClearInputLog:
            clear_input_log(user_dirs(*this));
            return;
        case Msg::OpenWebsite:
            open_in_explorer(*system, std::string(website_address));
            return;
        case Msg::OpenDownload:
            open_in_explorer(*system, std::string(download_address));
            return;
        case Msg::OpenCodeHost:
            open_in_explorer(*system, std::string(code_host_address));
            return;
        case Msg::CheckNow: {
            if (update_running) return;
            auto path = update_state_path();
            // Checked before update_running is set: without a path no job starts, so no answer
            // would ever come to reset the flag.
            if (!path) return;
            update_running = true;
            update_error.reset();
            const update::Settings settings{config.update.check, config.update.channel == pc::UpdateChannel::Beta
                                                                     ? update::Channel::Beta
                                                                     : update::Channel::Stable};
            // As with the cloud test, the job works on copies only, and its result comes back as a
            // CheckAnswer message.
            system->run_job([path = *path, settings] {
                const std::string version = update::version::current(built_in_version);
                UpdateAnswer answer;
                const auto outcome = update::checker::check_now(path, version, settings);
                if (const auto* state = std::get_if<update::UpdateState>(&outcome)) {
                    answer.value = *state;
                } else if (const auto* failed = std::get_if<update::IndexError>(&outcome)) {
                    // The error travels as text, and the type held by the answer tells the
                    // CheckAnswer case whether the check succeeded.
                    answer.value = failed->to_string();
                }
                return SettingsMessage{Msg::CheckAnswer, answer};
            });
            return;
        }
        case Msg::CheckAnswer:
            if (const auto* a = as<UpdateAnswer>(m)) {
                // Reset for a success and a failure alike, so another check can start. After a
                // failure update_state keeps the last known result beside the new error.
                update_running = false;
                if (const auto* state = std::get_if<update::UpdateState>(&a->value)) update_state = *state;
                if (const auto* error = std::get_if<std::string>(&a->value)) update_error = *error;
            }
            return;
        // The end of the chain: a kind that no handler knows is ignored.
        default: return;
    }
}

}  // namespace veltrana::panel
