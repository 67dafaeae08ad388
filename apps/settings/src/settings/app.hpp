#pragma once
// The whole state of the settings window in one record. The pages are
// rebuilt from it on every frame and only read it; settings::app::update
// (handler.hpp) and settings::app::poll_jobs are its only writers.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/ids.hpp"
#include "veltrana-base/result.hpp"
#include "settings/jobs.hpp"
#include "settings/message.hpp"
#include "tessaline/interact/frame.hpp"
#include "tessaline/interact/key.hpp"
#include "tessaline/widgets/text_field/edit.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/config/phrases.hpp"
#include "veltrana-render/theme/library.hpp"

namespace tessaline {
class FontLibrary;
class SvgImage;
}

namespace veltrana::settings_ui {
class System;
}

namespace veltrana::settings {

using platform::CustomPhrase;
namespace custom_phrase = platform::custom_phrase;

// Page data that the page modules define; the shell only holds it.
namespace vocabulary {
struct VocabularyState;
}
namespace stats {
struct StatsFigures;
}
namespace library {
struct Library;
}

// One row of the page search index: where it lies and what matches. A
// page's own entry has no target, no words and no info.
struct SearchEntry {
    std::optional<tessaline::ui::WidgetKey> target;
    std::string title;
    std::vector<std::string> words;
    std::optional<std::string> info;
    Page page = Page::Input;
};

// One hit shown by the sidebar in place of the page list.
struct SearchHit {
    Page page = Page::Input;
    std::optional<tessaline::ui::WidgetKey> target;
    std::string title;
    std::string detail;
};

struct PageSearch {
    tessaline::text_field::TextFieldState field;
    std::vector<SearchHit> hits;
    // Built by the first non-empty query.
    std::optional<std::vector<SearchEntry>> index;
};

// The element that blinks after a search hit was opened.
struct Highlight {
    tessaline::ui::WidgetKey target = 0;
    std::chrono::steady_clock::time_point deadline;
};

// The custom-phrase editor card: which phrase it edits (none: a new one),
// the phrase as it was when the card opened, and the armed delete button.
struct PhraseEditor {
    std::optional<std::size_t> index;
    std::optional<platform::CustomPhrase> snapshot;
    bool enabled = true;
    bool delete_armed = false;
    std::optional<std::string> error;
};

// What the page modules provide to the shell: loading their data when their
// page opens, their share of the messages, and the search index. Each hook
// may be empty; an empty hook does nothing.
struct PageHooks {
    std::function<void(struct App&)> load_vocabulary;
    std::function<void(struct App&, const Message&)> vocabulary_message;
    std::function<void(struct App&)> load_stats;
    std::function<void(struct App&)> scan_library;
    std::function<std::vector<SearchEntry>(const struct App&)> build_search_index;
    // Phrase import and export through the file dialogs; the notice text.
    std::function<std::optional<std::string>(struct App&)> import_phrases;
    std::function<std::optional<std::string>(struct App&)> export_phrases;
    // The shortcut recorder's check: the text to store, or why not.
    std::function<base::Result<std::string, std::string>(const struct App&, const RecordedTrigger&, ShortcutSlot)>
        validate_trigger;
    // The shown title of a shortcut row; also the row its notices go under.
    std::function<std::string(ShortcutSlot)> slot_title;
    // Asks for a program to leave out of clipboard recording; its name.
    std::function<std::optional<std::string>(struct App&)> pick_excluded_app;
    // Puts made-up figures in place of the loaded statistics (the tour).
    std::function<void(struct App&)> sample_stats;
    // The whole frame of the window: sidebar, page and menus.
    std::function<tessaline::Result<tessaline::NodeId>(tessaline::ui::FrameScene&, const struct App&, float scale,
                                                       std::uint32_t width, std::uint32_t height)>
        root_view;
};

struct App {
    // Configuration and files.
    std::filesystem::path config_path;
    platform::config::Config config;
    std::optional<std::string> config_error;

    // Interface state.
    Page page = Page::Input;
    std::optional<MenuId> open_menu;
    std::optional<std::vector<std::string>> font_families;
    Notice notice;
    std::optional<ShortcutSlot> capture_slot;
    std::optional<Action> pending_action;
    std::optional<LocalModelKind> pending_model_removal;
    std::optional<std::string> pending_download_removal;
    std::uint8_t shelf_tab = 0;
    std::uint8_t stats_tab = 0;
    bool licence_expanded = false;
    bool switch_keys_on = false;
    bool system_dark = false;
    std::uint16_t serif_face = 0;
    render::theme::library::ThemeLibrary user_themes;
    // The emblem beside the name in the sidebar header; none draws the name alone.
    std::shared_ptr<const tessaline::SvgImage> logo;
    // Read from the stored update state when the about page opens and after
    // each check; none while no newer release is known.
    std::optional<jobs::UpdateOffer> update_offer;
    std::shared_ptr<tessaline::FontLibrary> preview_fonts;
    std::map<TextFieldId, tessaline::text_field::TextFieldState> text_fields;
    PageSearch search;
    std::optional<Highlight> highlight;

    // Page data.
    std::shared_ptr<library::Library> library;
    std::shared_ptr<stats::StatsFigures> stats;
    std::shared_ptr<vocabulary::VocabularyState> vocabulary;
    std::optional<PhraseEditor> phrase_editor;
    std::optional<std::vector<std::string>> restore_list;

    // Background work.
    jobs::JobSlots jobs;
    jobs::Waker waker;

    // The operating system behind its interfaces (dialogs, launching,
    // clock, system switches); tests put fakes here.
    std::shared_ptr<settings_ui::System> system;
    PageHooks hooks;

    // Whether the window draws dark: the appearance setting, or the
    // system's preference when it is "system".
    bool dark() const;
    // The text of a field, empty when the field is absent.
    std::string field_text(TextFieldId id) const;
};

}  // namespace veltrana::settings
