#pragma once
// The small closed sets that the settings window's state and its messages
// carry: pages, menus, text fields, shortcut slots, local models, actions,
// import kinds, and the notice line. Their numbers are stable: pages and
// widgets store them, and the screenshot tour names pages by them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::settings {

enum class Page : std::uint8_t {
    Input = 0,
    Candidates = 1,
    Language = 2,
    Appearance = 3,
    Shortcuts = 4,
    Phrases = 5,
    Dictionaries = 6,
    Cloud = 7,
    Stats = 8,
    Vocabulary = 9,
    Advanced = 10,
    Experimental = 11,
    About = 12,
};
inline constexpr std::uint8_t page_count = 13;

// The page of a stored byte; any other value is the input page.
Page page_from_byte(std::uint8_t byte);
// "page.input" ... "page.about".
std::string_view page_title_key(Page page);
// "input", "candidates", ...: the page's stable name in file names and logs.
std::string_view page_slug(Page page);

// Menu 0 is the font family menu of the appearance page; 11 the UI-language
// menu of the sidebar; the others belong to the pages that open them.
using MenuId = std::uint8_t;
inline constexpr MenuId font_menu = 0;
inline constexpr MenuId scheme_menu = 1;
inline constexpr MenuId code_menu = 2;
inline constexpr MenuId auto_phrase_length_menu = 3;
inline constexpr MenuId learning_language_menu = 4;
inline constexpr MenuId traditional_menu = 5;
inline constexpr MenuId emoji_menu = 6;
inline constexpr MenuId kaomoji_menu = 7;
inline constexpr MenuId symbols_menu = 8;
inline constexpr MenuId key_hint_menu = 9;
inline constexpr MenuId aux_scheme_menu = 10;
inline constexpr MenuId ui_language_menu = 11;
inline constexpr MenuId third_input_menu = 12;
// The byte that stands for "no menu" where a menu id is stored as one byte.
inline constexpr std::uint8_t no_menu = 13;

enum class TextFieldId : std::uint8_t {
    CloudBaseUrl = 0,
    CloudModel = 1,
    CloudApiKey = 2,
    HalfWidthSymbols = 3,
    CustomFuzzyRules = 4,
    PhraseCode = 5,
    PhraseWeight = 6,
    PhraseText = 7,
    VocabularySearch = 8,
};

// The shortcut whose key combination the recorder is catching. Slot 6 lives
// in [general], all others in [shortcut].
enum class ShortcutSlot : std::uint8_t {
    Translation = 0,
    TranslationSecond = 1,
    TranslateSelection = 2,
    Predict = 3,
    TranslatePanel = 4,
    Clipboard = 5,
    AuxCodeKey = 6,
    CommitCandidate = 7,
    CommitRaw = 8,
    SingleChars = 9,
    NextWord = 10,
};
inline constexpr std::uint8_t shortcut_slot_count = 11;
// The byte that stands for "not capturing".
inline constexpr std::uint8_t no_capture = 11;

struct SlotInfo {
    std::string_view section;
    std::string_view key;
    std::string_view title_key;
};
SlotInfo slot_info(ShortcutSlot slot);

// The two local models; the byte 2 means "no model" where a kind is stored.
enum class LocalModelKind : std::uint8_t { Serradel = 0, Tavun = 1 };
inline constexpr std::uint8_t no_model = 2;

// What a model download fetches and where it installs.
struct ModelDescriptor {
    std::string_view release_id;
    std::string_view name;
    std::string_view folder;
    std::string_view file;
    std::string_view size_label;
};
ModelDescriptor model_descriptor(LocalModelKind kind);
// "serradel" or "tavun": the value of model.name.
std::string_view model_config_name(LocalModelKind kind);

enum class Action : std::uint8_t {
    OpenConfig = 0,
    OpenDataDir = 1,
    OpenLogDir = 2,
    ExportLogs = 3,
    ClearInputLog = 4,
    ClearClipboard = 5,
    OpenWebsite = 6,
    OpenRepository = 7,
    OpenDownload = 8,
};
inline constexpr std::uint8_t action_count = 9;
// The notice row an action reports in.
std::string_view action_row(Action action);
// Actions that run only on the second click in a row.
bool action_needs_confirmation(Action action);

// 0 word dictionaries, 1 code-scheme dictionaries, 2 aux-code tables.
using ImportKind = std::uint8_t;
inline constexpr ImportKind import_code_tables = 2;
// "codes" for code tables, "dicts" for the rest.
std::string_view import_row(ImportKind kind);

// The window's one status line, shown under the row whose id equals `row`.
struct Notice {
    std::string row;
    std::optional<std::string> text;

    void set(std::string_view row_name, std::string message) {
        row = std::string(row_name);
        text = std::move(message);
    }
    void clear() { text.reset(); }
    bool shown_at(std::string_view row_name) const { return text && row == row_name; }
    friend bool operator==(const Notice&, const Notice&) = default;
};

}  // namespace veltrana::settings
