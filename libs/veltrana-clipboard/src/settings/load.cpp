/*
 * Turns the text of config.toml into a complete settings record and answers questions about it.
 * load() starts from the defaults and overwrites a field when its key is present and usable, so
 * one bad value does not cost the others. It gives up when the text does not parse or a section is
 * not a table. Program names are compared through program_key, on both sides of the comparison.
 */
#include <algorithm>

#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-clipboard/settings.hpp"
#include "veltrana-platform/config/key_spec.hpp"

namespace veltrana::clipboard {

namespace {

using base::toml::Node;

// Stripped before parsing, since some editors put it at the start of UTF-8 files.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// A section that is absent reads as empty; one that is there must be a table.
bool section(const Node& root, std::string_view name, const Node*& out) {
    out = root.find(name);
    return !out || out->is_table();
}

// A null table gives a null node, so an absent section needs no check of its own at the places
// that read its keys.
const Node* key(const Node* table, std::string_view name) { return table ? table->find(name) : nullptr; }

void read_bool(const Node* node, bool& out) {
    if (!node) return;
    if (auto b = node->as_bool()) out = *b;
}

void read_text(const Node* node, std::string& out) {
    if (node && node->is_string()) out = *node->as_string();
}

}  // namespace

std::optional<Hotkey> Hotkey::parse(std::string_view text) {
    auto parsed = platform::config::key_spec::parse_hotkey(text);
    if (!parsed) return std::nullopt;
    // The parser's command modifier becomes the win flag.
    const auto& m = parsed->modifiers;
    return Hotkey{m.control, m.shift, m.alt, m.command, parsed->key};
}

bool ClipboardSettings::should_record(std::string_view source) const {
    if (paused) return false;
    const std::string key = settings::program_key(source);
    return std::none_of(excluded_apps.begin(), excluded_apps.end(),
                        [&](const std::string& app) { return settings::program_key(app) == key; });
}

namespace settings {

std::optional<ClipboardSettings> load(std::string_view config_text) {
    if (config_text.starts_with(byte_order_mark)) config_text.remove_prefix(byte_order_mark.size());
    auto doc = base::toml::parse(config_text);
    if (!doc) return std::nullopt;
    // The nodes point into doc, which must stay alive until the last key has been read.
    const Node& root = doc->root();
    const Node* general = nullptr;
    const Node* shortcut = nullptr;
    const Node* clip = nullptr;
    if (!section(root, "general", general) || !section(root, "shortcut", shortcut) ||
        !section(root, "clipboard", clip)) {
        return std::nullopt;
    }
    ClipboardSettings out;
    read_text(key(general, "ui_language"), out.ui_language);
    if (const Node* hotkey = key(shortcut, "clipboard"); hotkey && hotkey->is_string()) {
        // A text that does not parse leaves the default shortcut in place.
        if (auto parsed = Hotkey::parse(*hotkey->as_string())) out.hotkey = *parsed;
    }
    read_bool(key(clip, "enabled"), out.enabled);
    if (const Node* edge = key(clip, "edge"); edge && edge->is_string()) {
        const std::string& word = *edge->as_string();
        // Words are matched exactly, in lower case; "bottom" and anything unknown keep the
        // default, Bottom.
        if (word == "top") out.edge = PanelEdge::Top;
        if (word == "left") out.edge = PanelEdge::Left;
        if (word == "right") out.edge = PanelEdge::Right;
    }
    if (const Node* limit = key(clip, "history_limit")) {
        auto value = limit->as_i64();
        // The lower bound is tested before the cast, because a negative number would turn into a
        // huge unsigned one. 1 and 100000 are accepted; 0 and 100001 leave 1000.
        if (limit->is_integer() && value && *value >= 1 && static_cast<std::uint64_t>(*value) <= max_history_limit) {
            out.history_limit = static_cast<std::uint64_t>(*value);
        }
    }
    read_bool(key(clip, "paused"), out.paused);
    if (const Node* apps = key(clip, "excluded_apps"); apps && apps->is_array()) {
        // An array replaces the default list instead of adding to it, so an empty array excludes
        // no program. Elements that are not strings are skipped.
        out.excluded_apps.clear();
        for (const Node& element : *apps) {
            if (element.is_string()) out.excluded_apps.push_back(*element.as_string());
        }
    }
    read_bool(key(clip, "sync_enabled"), out.sync_enabled);
    read_bool(key(clip, "sync_neon"), out.sync_neon);
    read_text(key(clip, "device_name"), out.device_name);
    read_bool(key(clip, "sync_to_clipboard"), out.sync_to_clipboard);
    return out;
}

std::string ui_language(const ClipboardSettings& settings) {
    // Trimmed before the comparisons, so " system " still follows the system and a value of blanks
    // counts as empty.
    std::string_view tag = base::text::trim(settings.ui_language);
    if (tag == "system") return {};
    if (tag.empty()) return "zh-Hans";
    return std::string(tag);
}

std::string program_key(std::string_view program) {
    // Both separators count on every platform, and a path that ends in one gives an empty key.
    std::size_t slash = program.find_last_of("/\\");
    if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
    std::string key = base::text::to_lower(program);
    // One suffix is removed at most: "tool.exe.app" becomes "tool.exe". Lower-casing comes first,
    // so ".EXE" matches too.
    if (key.size() > 3 && (key.ends_with(".exe") || key.ends_with(".app"))) key.resize(key.size() - 4);
    return key;
}

}  // namespace settings

}  // namespace veltrana::clipboard
