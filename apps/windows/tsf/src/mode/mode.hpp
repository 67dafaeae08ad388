#pragma once
// Chinese, English and Vietnamese: the text service's mode, kept in step
// with the system's compartments, the button and the engine.
//
// The host stands for the framework's thread manager: its compartments,
// focus and language bar are there for the whole life of the service,
// activation included.

#include <cstdint>
#include <optional>

#include "service/state.hpp"
#include "veltrana-platform/virtual_keys.hpp"

namespace veltrana::tsf::mode {

namespace vk = platform::vk;

inline constexpr std::uint32_t lbi_icon_status = 0x00010001;
inline constexpr std::chrono::milliseconds double_tap_window{400};
inline constexpr std::chrono::milliseconds activation_quiet{1200};

// Bit 30 of a key message's lparam: the key was already down.
inline constexpr std::uint32_t lparam_previous_down = 0x40000000;

bool is_shift_key(std::uint32_t virtual_key);
bool is_ctrl_key(std::uint32_t virtual_key);

// The common switch (button, menu, Ctrl+Alt+Space, a plain tap); reports the
// change to the engine. It does not compare with the current mode.
void set_english(TextService& service, bool english);
// The engine's mode from ModeSync; an absent `vietnamese` keeps the current
// value. Not reported back.
void apply_engine_mode(TextService& service, bool english, std::optional<bool> vietnamese);
// ModeChanged with the current flags; nothing while disconnected, and a
// failed write keeps the connection.
void report_mode(TextService& service);
// SyncMode and its reply applied; a failure drops the connection.
void sync_mode(TextService& service);
// Applies a ModeSync reply: settings, indicator, then the engine's mode.
void apply_mode_sync(TextService& service, const protocol::ModeSync& reply);
void apply_input_settings(TextService& service, const protocol::InputSettings& settings);
void apply_indicator(TextService& service, const protocol::IndicatorState& state);

// The switch-key tap machine, fed by the key sink with every key-down (test
// and real) and every key-up.
void on_key_down(TextService& service, std::uint32_t virtual_key, std::uint32_t lparam);
void on_key_up(TextService& service, std::uint32_t virtual_key);
// Carries out a waiting single Shift tap once its double-tap window passed.
void flush_shift_tap(TextService& service);
// Between Chinese and the last foreign language, and between the two foreign
// languages.
void single_tap_with_vietnamese(TextService& service);
void double_tap(TextService& service);

void write_conversion(TextService& service, bool english);
void write_open_close(TextService& service, bool open);
void advise_compartment_sinks(TextService& service);
void unadvise_compartment_sinks(TextService& service);
// The host reports a change of one of the thread's compartments.
void on_compartment_change(TextService& service, host::Compartment which);
void on_open_close_changed(TextService& service);
void on_conversion_changed(TextService& service);

void on_thread_focus(TextService& service, bool focused);
// After a reconnection while the thread has the focus.
void after_reconnect(TextService& service);

// Another input method or keyboard layout became active on the thread
// (`own`: this input method itself).
void on_profile_activated(std::uint64_t session, bool active, bool own);

// Tells the button that its icon and text changed.
void notify_button(TextService& service);

// Entry points for code without a pointer to the service; nothing when no
// service is active on the thread.
void toggle_current();
void flush_shift_tap_current();
void flush_and_reconnect_current();
void apply_engine_mode_current(bool english, std::optional<bool> vietnamese);
void apply_input_settings_current(const protocol::InputSettings& settings);
void apply_indicator_current(const protocol::IndicatorState& state);
void on_thread_focus_current(bool focused);

}  // namespace veltrana::tsf::mode
