/*
 * Builds the window's state from the configuration file and carries each changed setting back to
 * it. The typed writers do not touch the config member themselves: they change the file, and
 * finish then reloads it, so the window shows what was really stored. A failed write is logged and
 * leaves the shown configuration as it was. The font size and list helpers work out the new value
 * first and then go through the same writers.
 */
#include "panel/state.hpp"

#include <cmath>
#include <cstring>
#include <system_error>

#include "panel/choices.hpp"
#include "panel/log_file.hpp"
#include "veltrana-settings-ui/linux_system.hpp"
#include "veltrana-base/numbers/round.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"

namespace veltrana::panel {

namespace fs = std::filesystem;
namespace pc = platform::config;
namespace toml = base::toml;

namespace {

std::string write_failure(std::string_view section, std::string_view key, const std::string& error) {
    return "保存 [" + std::string(section) + "] " + std::string(key) + " 失败: " + error;
}

}  // namespace

// Modifier bits outside the mask 0x40F are ignored, those inside must be exactly 2: 0x4002 passes,
// 0x0006 does not. A key bound to a layout does not count.
bool is_ctrl_space(const std::optional<ToggleHotkey>& key) {
    return key && key->virtual_key == 0x20 && (key->modifiers & 0x40F) == 2 && !key->has_layout;
}

// Clamping comes after rounding, so rounding cannot carry the result out of the range. low must
// not be greater than high.
std::int64_t rounded_in(double value, std::int64_t low, std::int64_t high) {
    const std::int64_t whole = base::numbers::round_to_int<std::int64_t>(value);
    return std::clamp(whole, low, high);
}

// The order of the names is fixed by these tests, and bits without a name here are dropped.
std::vector<std::string> extra_page_key_names(std::uint8_t bits) {
    std::vector<std::string> out;
    if (bits & pc::ExtraPageKeys::brackets) out.emplace_back("[]");
    if (bits & pc::ExtraPageKeys::comma_period) out.emplace_back(",.");
    if (bits & pc::ExtraPageKeys::minus_equals) out.emplace_back("-=");
    return out;
}

// The array is static, so the returned span stays valid after the call.
std::span<const std::string_view> modifier_values() {
    static constexpr std::string_view values[] = {"ctrl", "alt", "shift", "shift+ctrl", "ctrl+alt", "shift+alt"};
    return values;
}

// Zero, negative, infinite and NaN sizes all mean automatic; write_font_size stores 0 for it.
bool automatic_font_size(float stored) { return !(std::isfinite(stored) && stored > 0); }

// Ignores case for ASCII letters only; other bytes must match exactly. The result is the spelling
// in the list, so "noto sans" gives "Noto Sans" if that is the installed name.
std::optional<std::string> find_font(std::span<const std::string> families, std::string_view text) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const std::string& family : families) {
        if (family.size() != text.size()) continue;
        bool equal = true;
        for (std::size_t i = 0; i < text.size() && equal; ++i) equal = fold(family[i]) == fold(text[i]);
        if (equal) return family;
    }
    return std::nullopt;
}

void ensure_config_file(const fs::path& path) {
    if (auto written = pc::write_default_if_missing(path); !written) {
        log_file::warn("写配置模板失败: " + written.error().to_string());
    }
}

// Without located user folders both roots become the folder of the configuration file. A bare
// "config.toml" has an empty parent, which is replaced by the current folder.
platform::UserDirs user_dirs(const Settings& state) {
    if (auto dirs = platform::UserDirs::locate()) return *dirs;
    fs::path root = state.config_path.parent_path();
    if (root.empty()) root = ".";
    return platform::UserDirs{root, root};
}

std::optional<fs::path> update_state_path() {
    if (auto dirs = platform::UserDirs::locate()) return dirs->cache_dir() / "update.json";
    return std::nullopt;
}

// The template is written before loading, so a first start reads the file it has just made. With
// write_template false the configuration file is not written.
Settings load_state(std::shared_ptr<System> system, std::optional<fs::path> config_path, bool write_template) {
    Settings s;
    s.system = std::move(system);
    s.config_path = config_path.value_or(fs::path("config.toml"));
    if (write_template) ensure_config_file(s.config_path);
    // A file that cannot be read opens the window with the defaults; the
    // first write then reports why.
    if (auto loaded = pc::load(s.config_path)) s.config = std::move(*loaded);
    if (auto path = update_state_path()) s.update_state = update::parse_state_file(*path);
    // Asks a LinuxSystem of its own rather than the one passed in, so a headless drawing with a
    // stub system gets the font list as well.
    s.font_families = settings_ui::LinuxSystem().font_families();
    return s;
}

bool Settings::write_text(std::string_view section, std::string_view key, std::string text) {
    return write_str(section, key, text);
}

namespace {

// Common end of the writers. True means the file was written; the reload behind it may still fail
// and keep the earlier configuration.
bool finish(Settings& s, const base::Result<void, pc::ConfigError>& written, std::string_view section,
            std::string_view key) {
    if (!written) {
        log_file::warn(write_failure(section, key, written.error().to_string()));
        return false;
    }
    s.reload_config();
    return true;
}

}  // namespace

bool Settings::write_str(std::string_view section, std::string_view key, std::string_view text) {
    return finish(*this, pc::set_toml_value(config_path, section, key, toml::Value(text)), section, key);
}
bool Settings::write_bool(std::string_view section, std::string_view key, bool value) {
    return finish(*this, pc::set_toml_value(config_path, section, key, toml::Value(value)), section, key);
}
bool Settings::write_int(std::string_view section, std::string_view key, std::int64_t value) {
    return finish(*this, pc::set_toml_value(config_path, section, key, toml::Value(value)), section, key);
}
bool Settings::write_float(std::string_view section, std::string_view key, float value) {
    return finish(*this, pc::set_toml_value(config_path, section, key, toml::Value(static_cast<double>(value))),
                  section, key);
}
bool Settings::write_list(std::string_view section, std::string_view key, std::span<const std::string> items) {
    return finish(*this, pc::set_list(config_path, section, key, items), section, key);
}

void Settings::reload_config() {
    // A file that stopped loading keeps the configuration shown until now.
    if (auto loaded = pc::load(config_path)) config = std::move(*loaded);
}

// Any prefix other than "candidate" is compared with the annotation size. An empty or NaN number
// becomes 0, which is automatic.
void Settings::write_font_size(std::string_view prefix, std::optional<double> number) {
    const float old = prefix == "candidate" ? config.general.candidate_font_size : config.general.annotation_font_size;
    const float value = number && !std::isnan(*number) ? static_cast<float>(*number) : 0.0f;
    // Compares the bits, so an unchanged size causes no write, while 0 and -0 count as different.
    if (std::memcmp(&old, &value, sizeof value) == 0) return;
    if (automatic_font_size(old) && !automatic_font_size(value)) {
        // Typing the size that the theme already gives keeps the setting automatic, so it goes on
        // following the theme. With 0 stored and a theme size of 16, entering 16 writes nothing
        // and entering 18 stores 18.
        if (auto theme = theme_font_size(pc::general::theme_id(config.general), prefix); theme && *theme == value) return;
    }
    write_float("general", std::string(prefix) + "_font_size", value);
}

// Edits its own copy of the list; the configuration changes only through the reload after the
// write. Adding a name already present makes no duplicate, removing one drops every copy, and the
// list is written even when nothing changed.
void Settings::toggle_list(std::string_view sec, std::string_view key, std::vector<std::string> list,
                           const std::string& name, bool add) {
    if (add) {
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    } else {
        std::erase(list, name);
    }
    write_list(sec, key, list);
}

}  // namespace veltrana::panel
