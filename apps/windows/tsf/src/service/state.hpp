#pragma once
// The text service of one host thread and the records it shares with its
// composition, its button and its timer. Everything here is used on that
// thread only: no locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "pipe/pipe.hpp"
#include "veltrana-base/clock/clock.hpp"
#include "veltrana-platform/config/key_spec.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

namespace veltrana::tsf {

namespace protocol = platform::pipe::protocol;
using base::clock::SteadyTime;

// The candidate list published to the host's UI element manager.
struct UiElementHolder {
    host::UiElementManager* element_manager = nullptr;
    std::shared_ptr<host::CandidateElement> element;
    std::uint32_t element_id = 0;
};

// What follows the engine's activity and the document: the composition, the
// context later updates go to, and the marks the key path reads.
struct CompositionState {
    std::shared_ptr<pipe::PipeConnection> connection;
    host::Host* host = nullptr;

    std::shared_ptr<host::Composition> composition;
    std::string preedit;  // the inline preedit last written
    host::ContextPtr context;
    UiElementHolder ui_element;

    bool anchor_known = false;
    protocol::ScreenRect anchor;
    std::uint32_t injected_shift_events = 0;

    bool engine_active = false;
    bool surrounding_sent = false;
    bool panel_text_box = false;
    bool selection_pending = false;
    bool terminated_by_app = false;
    bool thread_focused = false;
};

// The input mode of the text service, shared with its button.
struct ModeState {
    std::shared_ptr<host::LangBarItemSink> item_sink;
    bool english = false;
    bool vietnamese = false;  // only while english is false
    bool last_foreign_vietnamese = false;
    bool english_mode = true;  // the built-in English mode is available
    bool switch_shift = true;
    bool switch_ctrl = false;
    bool switch_ctrl_alt_space = false;
    bool vietnamese_input = false;  // a double Shift tap changes the foreign language
};

enum class TapState : std::uint8_t { None, Shift, Ctrl };

// What forwarding one key gave.
struct ForwardedKey {
    enum class Kind : std::uint8_t { Result, SelectionRequest, Failed, NotConnected };
    Kind kind = Kind::NotConnected;
    std::string preedit;  // the inline preedit of the frame
    std::optional<std::string> commit;
    std::optional<protocol::CaretMove> caret;
    bool consumed = false;
    std::uint64_t request = 0;  // SelectionRequest
};

class ModeButton;

// A connection whose OpenSession went out and whose answer has not come
// yet; it is looked at again without waiting until the engine answers or
// goes away.
struct PendingSession {
    std::unique_ptr<pipe::Channel> channel;
    std::uint64_t session = 0;
};

// The text input processor of one host thread.
struct TextService {
    explicit TextService(host::Host& h)
        : host(&h),
          connection(std::make_shared<pipe::PipeConnection>()),
          composition_state(std::make_shared<CompositionState>()),
          mode(std::make_shared<ModeState>()) {
        composition_state->connection = connection;
        composition_state->host = host;
    }

    host::Host* host;
    std::shared_ptr<pipe::PipeConnection> connection;
    std::shared_ptr<CompositionState> composition_state;
    std::shared_ptr<ModeState> mode;

    bool active = false;  // between activate and deactivate
    std::uint32_t client_id = 0;
    std::optional<std::uint64_t> poll_timer;
    std::uint32_t poll_ticks = 0;

    std::optional<SteadyTime> last_connect_failure;
    std::optional<SteadyTime> grace_deadline;
    bool grace_expiry_logged = false;
    std::optional<PendingSession> pending_session;
    // The text of the last failed attempt logged since the last connection:
    // an engine that stays missing is logged once, not at every retry.
    std::optional<std::string> last_failure_logged;

    std::shared_ptr<ModeButton> button;
    bool compartments_watched = false;
    bool thread_focus_advised = false;

    TapState tap_state = TapState::None;
    std::optional<SteadyTime> last_shift_tap;
    bool profile_sink_advised = false;

    std::optional<platform::config::ShortcutKey> translate_selection_key;
    std::optional<platform::config::ShortcutKey> translate_panel_key;
    std::optional<platform::config::ShortcutKey> traditional_key;
    std::optional<platform::config::ShortcutKey> punctuation_key;
    std::optional<platform::config::ShortcutKey> predict_key;
    bool ctrl_alt_space_registered = false;

    std::optional<SteadyTime> activation_quiet_until;
    std::optional<ForwardedKey> pending_test_result;
    // The key whose test phase gave pending_test_result: only its own
    // key-down may apply it.
    std::uint32_t pending_test_key = 0;
    // Letters held back while the engine starts, replayed once it answers.
    std::vector<protocol::KeyEvent> held_keys;
    std::optional<protocol::InputSettings> applied_settings;
    protocol::IndicatorState indicator;
};

// The text service active on the calling thread, for code that has no
// pointer to it (the timer, the button); null when none is.
TextService* current_service();
void set_current_service(TextService* service);

// The text service's log line.
void log_line(std::string_view message);

}  // namespace veltrana::tsf
