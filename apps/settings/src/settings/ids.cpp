/*
 * Turns the settings window's enum values into strings and small records. Pages and shortcut slots
 * index constant arrays by their numeric value, while models, actions and import kinds are picked
 * by comparison. The returned views point at string literals, so they stay valid for the whole
 * run.
 */
#include "settings/ids.hpp"

namespace veltrana::settings {

namespace {

// Entry n belongs to the Page whose value is n, so the order must follow the enum. A missing entry
// would still compile and leave an empty view at the end.
constexpr std::array<std::string_view, page_count> page_keys = {
    "page.input",  "page.candidates", "page.language",   "page.appearance", "page.shortcuts",
    "page.phrases", "page.dictionaries", "page.cloud",   "page.stats",      "page.vocabulary",
    "page.advanced", "page.experimental", "page.about",
};

constexpr std::array<SlotInfo, shortcut_slot_count> slots = {{
    {"shortcut", "translation", "shortcut.translation"},
    {"shortcut", "translation_second", "shortcut.translation_second"},
    {"shortcut", "translate_selection", "shortcut.translate_selection"},
    {"shortcut", "predict", "shortcut.predict"},
    {"shortcut", "translate_panel", "shortcut.translate_panel"},
    {"shortcut", "clipboard", "shortcut.clipboard"},
    {"general", "aux_code_key", "shortcut.aux_code_key"},
    {"shortcut", "commit_candidate", "shortcut.commit_candidate"},
    {"shortcut", "commit_raw", "shortcut.commit_raw"},
    {"shortcut", "single_chars", "shortcut.single_chars"},
    {"shortcut", "next_word", "shortcut.next_word"},
}};

}  // namespace

Page page_from_byte(std::uint8_t byte) { return byte < page_count ? static_cast<Page>(byte) : Page::Input; }

std::string_view page_title_key(Page page) { return page_keys[static_cast<std::uint8_t>(page) % page_count]; }

// For "page.input" the dot is at 4, so the slug starts at 5. Without a dot, npos + 1 wraps to 0
// and the whole key comes back.
std::string_view page_slug(Page page) {
    std::string_view key = page_title_key(page);
    return key.substr(key.find('.') + 1);
}

// The modulo keeps the index inside the table: the no_capture byte, 11, would wrap to 0 and give
// the translation slot, so test for it before casting.
SlotInfo slot_info(ShortcutSlot slot) { return slots[static_cast<std::uint8_t>(slot) % shortcut_slot_count]; }

ModelDescriptor model_descriptor(LocalModelKind kind) {
    if (kind == LocalModelKind::Tavun) {
        return {"tavun-onnx-v1.0.0", "tavun-onnx", "models/tavun-onnx", "mova.int8g.onnx", "70 MB"};
    }
    return {"peltaris-serradel-v1.0.0", "peltaris/serradel", "models/peltaris-serradel",
            "peltaris-serradel-small.vtm", "43 MB"};
}

std::string_view model_config_name(LocalModelKind kind) {
    return kind == LocalModelKind::Tavun ? "tavun" : "serradel";
}

std::string_view action_row(Action action) {
    switch (action) {
        case Action::OpenConfig:
        case Action::OpenDataDir: return "config";
        case Action::OpenLogDir:
        case Action::ExportLogs: return "logs";
        case Action::ClearInputLog: return "input-log";
        case Action::ClearClipboard: return "clipboard-clear";
        case Action::OpenWebsite:
        case Action::OpenRepository: return "links";
        case Action::OpenDownload: return "update";
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn when a
    // new action lacks a row.
    return "config";
}

bool action_needs_confirmation(Action action) {
    return action == Action::ClearInputLog || action == Action::ClearClipboard;
}

std::string_view import_row(ImportKind kind) { return kind == import_code_tables ? "codes" : "dicts"; }

}  // namespace veltrana::settings
