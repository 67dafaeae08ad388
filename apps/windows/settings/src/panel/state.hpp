#pragma once
// The one state of the legacy settings window and its update step. Pages
// read the state and send messages; every message writes at most one key of
// config.toml through the shared lossless writer and then re-reads the whole
// file, so the pages always show what is on disk. The engine notices the
// file by itself; nothing else passes to it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "panel/message.hpp"
#include "panel/system.hpp"
#include "tessaline/widgets/text_field/edit.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-update/state.hpp"

namespace veltrana::panel {

inline constexpr std::string_view built_in_version = "0.3.5";

// The one notice of the window: an informational note or an error line.
struct NoticeSlot {
    std::optional<std::string> note;
    std::optional<std::string> error;

    void set_error(std::string text) {
        error = std::move(text);
        note.reset();
    }
    void set_note(std::string text) {
        note = std::move(text);
        error.reset();
    }
    void clear() {
        note.reset();
        error.reset();
    }
    friend bool operator==(const NoticeSlot&, const NoticeSlot&) = default;
};

struct CloudIdle {};
struct CloudRunning {};
using CloudJob = std::variant<CloudIdle, CloudRunning, CloudResult>;

class Settings {
public:
    std::optional<std::uint64_t> key_recording;
    CloudJob cloud_job = CloudIdle{};
    platform::config::Config config;
    std::filesystem::path config_path;
    std::string section = "general";
    std::string dictionaries_status;
    std::vector<std::string> font_families;
    NoticeSlot notice;
    update::UpdateState update_state;
    std::optional<std::string> update_error;
    std::optional<std::string> pending_font;
    // Shared with the aux-code page's key-capture control.
    std::shared_ptr<std::optional<std::string>> capture_slot = std::make_shared<std::optional<std::string>>();
    bool update_running = false;
    // The text boxes' contents as typed, by control key; a box without an
    // entry shows the configuration's value.
    std::map<std::string, tessaline::text_field::TextFieldState, std::less<>> text_fields;
    // The choice box whose list is open, by control key; none when all are closed.
    std::optional<std::string> open_choice;
    // Where the outside world is reached: the system hot key, programs,
    // background jobs. Never null.
    std::shared_ptr<System> system;

    void update(const SettingsMessage& message);

    // The key writers: one key, then a re-read; a failure is logged and
    // leaves the state as it was. True when the key was written.
    bool write_str(std::string_view section, std::string_view key, std::string_view text);
    bool write_text(std::string_view section, std::string_view key, std::string text);
    bool write_bool(std::string_view section, std::string_view key, bool value);
    bool write_int(std::string_view section, std::string_view key, std::int64_t value);
    bool write_float(std::string_view section, std::string_view key, float value);
    bool write_list(std::string_view section, std::string_view key, std::span<const std::string> items);
    void write_font_size(std::string_view prefix, std::optional<double> number);
    void reload_config();

private:
    void update_general(const SettingsMessage& message);
    void update_candidates(const SettingsMessage& message);
    void update_cloud(const SettingsMessage& message);
    void update_shortcut(const SettingsMessage& message);
    void update_lists(const SettingsMessage& message);
    void update_actions(const SettingsMessage& message);
    void toggle_list(std::string_view section, std::string_view key, std::vector<std::string> list,
                     const std::string& name, bool add);
    void store_api_key(const std::string& typed);
};

// The initial state for the configuration at `config_path` (none: the
// roaming config.toml, else "config.toml"). A missing file is first written
// as the commented default, unless `write_template` is false (a headless
// drawing only reads).
Settings load_state(std::shared_ptr<System> system,
                    std::optional<std::filesystem::path> config_path = platform::config::config_path(),
                    bool write_template = true);

// Writes the commented default when the file is missing; a failure is a
// warning line of the log.
void ensure_config_file(const std::filesystem::path& path);
platform::UserDirs user_dirs(const Settings& state);
std::optional<std::filesystem::path> update_state_path();
// The family as listed whose name equals the text, ASCII case ignored.
std::optional<std::string> find_font(std::span<const std::string> families, std::string_view text);

// ---- the rules of the update step, exposed for the pages and the tests --------

// Half away from zero, NaN as 0, saturating, then clamped.
std::int64_t rounded_in(double value, std::int64_t low, std::int64_t high);
// The pairs of the extra page key set, in order.
std::vector<std::string> extra_page_key_names(std::uint8_t bits);
// Modifier texts of the shortcut page (index 0 to 5).
std::span<const std::string_view> modifier_values();
// The font size the candidate page shows: stored when positive and finite,
// else the theme's.
bool automatic_font_size(float stored);

}  // namespace veltrana::panel
