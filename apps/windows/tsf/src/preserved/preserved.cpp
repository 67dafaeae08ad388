/*
 * Registers the service's shortcuts with the host as preserved keys and acts on them when they are
 * pressed. The translation keys come from the config file, the others from the engine's input
 * settings, and the update functions call the host only for what changed. The slots in the service
 * record what is registered: they are filled after the host accepts a key, tell unregister_all
 * what to give back, and supply the key that preserved_key turns into an event for the engine. Two
 * shortcuts are not forwarded as keys: the mode switch is applied here, and the punctuation switch
 * goes out as an indicator command.
 */
#include "preserved/preserved.hpp"

#include <string>

#include "connection/connection.hpp"
#include "key_sink/key_sink.hpp"
#include "log/log.hpp"
#include "mode/mode.hpp"
#include "pipe/pipe.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/shortcut.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::tsf::preserved {

namespace {

using platform::config::ShortcutKey;

// Shared by registering and unregistering, so that the host is given the same combination both
// times.
constexpr host::PreservedKey ctrl_alt_space{0x20, host::mod_alt | host::mod_ctrl};

constexpr std::string_view ctrl_alt_space_description = "切换中英文（岚栖）";
constexpr std::string_view punctuation_description = "切换全半角标点（岚栖）";
constexpr std::string_view traditional_description = "切换简繁输出（岚栖）";
constexpr std::string_view predict_description = "AI 联想（岚栖）";
constexpr std::string_view translate_selection_description = "翻译选中文字";
constexpr std::string_view translate_panel_description = "翻译组";

// A shortcut of the engine's settings as a key that can be preserved; none
// when it is unset or is no key the framework can name.
std::optional<ShortcutKey> key_of(const protocol::Shortcut& shortcut) {
    if (!shortcut.is_set()) return std::nullopt;
    char32_t c = shortcut.character;
    // Letters are folded to lower case so that a setting of 'P' and one of 'p' give equal keys,
    // and update_setting_keys sees no change between them.
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    if (!((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'.')) return std::nullopt;
    // The narrowing loses nothing: only ASCII characters pass the check above.
    return ShortcutKey{static_cast<char>(c), shortcut.modifiers};
}

// Ties one engine setting to the service slot that holds its registered key. The two member
// pointers let one loop in update_setting_keys serve every entry.
struct SettingKey {
    const host::Guid& guid;
    std::string_view description;
    std::optional<ShortcutKey> TextService::*slot;
    const protocol::Shortcut protocol::InputSettings::*setting;
    const char* registered_line;  // none for the punctuation key
    const char* failed_line;
};

// In the order they are brought up to date.
const SettingKey setting_keys[] = {
    {punctuation_guid, punctuation_description, &TextService::punctuation_key,
     &protocol::InputSettings::toggle_punctuation, nullptr, "登记标点切换快捷键失败: "},
    {traditional_guid, traditional_description, &TextService::traditional_key,
     &protocol::InputSettings::toggle_traditional, "简繁切换快捷键已登记为保留键: ", "登记简繁切换键失败: "},
    {predict_guid, predict_description, &TextService::predict_key, &protocol::InputSettings::predict,
     "AI 联想快捷键已登记为保留键: ", "登记 AI 联想快捷键失败: "},
};

// Hands the host the key that was registered, not the one now wanted, and does nothing for an
// empty slot. The slot is cleared first, so a repeated call releases nothing twice.
void unpreserve_slot(TextService& service, const host::Guid& guid, std::optional<ShortcutKey>& slot) {
    if (auto old = std::exchange(slot, std::nullopt)) service.host->unpreserve_key(guid, preserved_key_of(*old));
}

// The key pressed as a typed key, for the engine to recognise as its
// shortcut.
protocol::KeyEvent key_event_of(const TextService& service, const ShortcutKey& key) {
    // Built from the stored shortcut, not from the keyboard's state. For Ctrl+Alt+T the virtual
    // key is 0x54, the character is a lower-case 't', and the ctrl and alt flags are set.
    protocol::KeyEvent event;
    event.virtual_key = virtual_key_of(static_cast<unsigned char>(key.key));
    event.character = static_cast<char32_t>(static_cast<unsigned char>(key.key));
    event.modifiers.ctrl = key.modifiers.control;
    event.modifiers.shift = key.modifiers.shift;
    event.modifiers.alt = key.modifiers.alt;
    event.modifiers.win = key.modifiers.command;
    event.modifiers.caps = false;
    event.modifiers.english_mode = service.mode->english;
    event.modifiers.vietnamese_mode = false;
    return event;
}

// The command gets no reply, so true means that it was written to the pipe, not that the engine
// has switched.
bool toggle_punctuation(TextService& service) {
    if (!connection::ensure_connected(service)) return false;
    // Carries the error out of the borrow's scope, so that the pipe is no longer marked busy when
    // the connection is dropped.
    std::optional<pipe::PipeError> failure;
    {
        auto pipe = service.connection->borrow();
        if (!pipe) return false;
        const protocol::ClientMessage message{
            protocol::Indicator{pipe->session, protocol::IndicatorCommand::TogglePunctuation}};
        auto sent = pipe::send(*pipe, message);
        if (sent) return true;
        failure = std::move(sent).error();
    }
    log_line("切换标点失败: " + failure->to_string());
    connection::drop(service, *failure);
    return false;
}

}  // namespace

// Letters have the code of their upper-case form, so 'a' gives 0x41, while digits are their own
// code and '7' gives 0x37. The full stop needs its own case, as its key code is not its character
// code.
std::uint32_t virtual_key_of(char32_t character) {
    if (character == U'.') return 0xBE;
    if (character >= U'a' && character <= U'z') return static_cast<std::uint32_t>(character - U'a' + U'A');
    return static_cast<std::uint32_t>(character);
}

host::PreservedKey preserved_key_of(const platform::config::ShortcutKey& key) {
    host::PreservedKey out;
    out.virtual_key = virtual_key_of(static_cast<unsigned char>(key.key));
    if (key.modifiers.alt) out.modifiers |= host::mod_alt;
    if (key.modifiers.control) out.modifiers |= host::mod_ctrl;
    if (key.modifiers.shift) out.modifiers |= host::mod_shift;
    if (key.modifiers.command) out.modifiers |= host::mod_win;
    return out;
}

std::pair<platform::config::ShortcutKey, platform::config::ShortcutKey> translation_keys_from_config() {
    // Stands when the config path is unknown or the file fails to load, so translation has
    // shortcuts even then.
    std::pair<ShortcutKey, ShortcutKey> keys{platform::config::shortcut::ctrl_alt('t'),
                                             platform::config::shortcut::ctrl_alt('y')};
    const auto path = platform::config::config_path();
    if (!path) return keys;
    auto loaded = platform::config::load(*path);
    if (!loaded) {
        log_line("读配置取翻译快捷键失败，用缺省: " + loaded.error().to_string());
        return keys;
    }
    keys.first = loaded->shortcut.translate_selection;
    keys.second = loaded->shortcut.translate_panel;
    return keys;
}

// Each slot is filled only once the host has accepted its key. preserved_key and unregister_all
// both rely on that.
void register_translation_keys(TextService& service) {
    const auto [selection_key, panel_key] = translation_keys_from_config();
    auto status = service.host->preserve_key(translate_selection_guid, preserved_key_of(selection_key),
                                             translate_selection_description);
    if (status) {
        service.translate_selection_key = selection_key;
        log_line("翻译选中文字快捷键已登记为保留键: " + selection_key.display_text());
    } else {
        log_line("登记翻译快捷键失败: " + status.error().text);
    }
    // One combination can be preserved once; translating the selection wins.
    if (panel_key == selection_key) return;
    status = service.host->preserve_key(translate_panel_guid, preserved_key_of(panel_key), translate_panel_description);
    if (status) {
        service.translate_panel_key = panel_key;
    } else {
        log_line("translate panel preserved key failed: " + status.error().text);
    }
}

// Can be called with every new set of settings, since an entry whose key is unchanged makes no
// host call. A changed key is released before its successor is registered.
void update_setting_keys(TextService& service, const protocol::InputSettings& settings) {
    for (const SettingKey& entry : setting_keys) {
        const std::optional<ShortcutKey> wanted = key_of(settings.*entry.setting);
        std::optional<ShortcutKey>& slot = service.*entry.slot;
        if (wanted == slot) continue;
        unpreserve_slot(service, entry.guid, slot);
        // The shortcut was unset or cannot be preserved: the old key is gone and the slot stays
        // empty.
        if (!wanted) continue;
        auto status = service.host->preserve_key(entry.guid, preserved_key_of(*wanted), entry.description);
        if (status) {
            // Skipped on failure, which leaves the slot empty. It then still differs from the
            // wanted key, so the next update tries again.
            slot = wanted;
            if (entry.registered_line != nullptr) log_line(entry.registered_line + wanted->display_text());
        } else {
            log_line(entry.failed_line + status.error().text);
        }
    }
}

void update_ctrl_alt_space(TextService& service, const protocol::InputSettings& settings) {
    const bool wanted = settings.switch_mode.ctrl_alt_space;
    // The flag mirrors what the host holds. A failed registration leaves it false, so the next
    // settings that want the key try once more.
    if (wanted == service.ctrl_alt_space_registered) return;
    if (!wanted) {
        service.host->unpreserve_key(ctrl_alt_space_guid, ctrl_alt_space);
        service.ctrl_alt_space_registered = false;
        return;
    }
    auto status = service.host->preserve_key(ctrl_alt_space_guid, ctrl_alt_space, ctrl_alt_space_description);
    if (status) {
        service.ctrl_alt_space_registered = true;
        log_line("中英切换键 Ctrl + Alt + Space 已登记为保留键");
    } else {
        log_line("登记 Ctrl + Alt + Space 切换键失败: " + status.error().text);
    }
}

void unregister_all(TextService& service) {
    if (service.ctrl_alt_space_registered) {
        service.ctrl_alt_space_registered = false;
        service.host->unpreserve_key(ctrl_alt_space_guid, ctrl_alt_space);
    }
    unpreserve_slot(service, traditional_guid, service.traditional_key);
    unpreserve_slot(service, punctuation_guid, service.punctuation_key);
    unpreserve_slot(service, predict_guid, service.predict_key);
    unpreserve_slot(service, translate_selection_guid, service.translate_selection_key);
    unpreserve_slot(service, translate_panel_guid, service.translate_panel_key);
}

// Returns whether the key was acted on; false covers a disabled keyboard, an unknown guid, an
// empty slot and a shortcut that does not apply at the moment.
bool preserved_key(TextService& service, const host::ContextPtr& context, const host::Guid& guid) {
    log_line("保留键命中 guid=" + host::guid_text(guid));
    if (key_sink::keyboard_disabled(service, context)) return false;
    // A shortcut pressed while Shift or Ctrl was down alone is no tap of it.
    service.tap_state = TapState::None;

    const bool engine_active = service.composition_state->engine_active;
    // Dereferences the slot, so each caller tests it first.
    const auto forward = [&](const std::optional<ShortcutKey>& key) {
        return key_sink::forward_or_hold(service, context, key_event_of(service, *key));
    };
    if (guid == ctrl_alt_space_guid) {
        // Switches from the mode held in the service, with no key event built for the engine.
        mode::set_english(service, !service.mode->english);
        return true;
    }
    if (guid == translate_selection_guid) {
        return service.translate_selection_key && forward(service.translate_selection_key);
    }
    if (guid == translate_panel_guid) {
        // Applies only while the engine is idle, the reverse of the predict key below, which needs
        // it active. Translating the selection is forwarded in both cases.
        return service.translate_panel_key && !engine_active && forward(service.translate_panel_key);
    }
    if (guid == traditional_guid) return service.traditional_key && forward(service.traditional_key);
    if (guid == predict_guid) return service.predict_key && engine_active && forward(service.predict_key);
    if (guid == punctuation_guid) return service.punctuation_key && toggle_punctuation(service);
    return false;
}

}  // namespace veltrana::tsf::preserved
