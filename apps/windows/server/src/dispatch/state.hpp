#pragma once
// The one record the worker loop owns for the life of the engine process:
// the engine and everything the message handlers share. Every message of
// every connection, and every click the UI thread reports, is handled on the
// worker loop's thread, so nothing here is locked.
//
// The operations are grouped by the file that carries them out; the handlers
// of one concern (keys, clicks, the panel, the status bar, reload, local
// models) live beside each other under dispatch/.

#include "dispatch/panel_grid.hpp"
#include "dispatch/reload_state.hpp"
#include "dispatch/rescore_types.hpp"
#include "dispatch/vietnamese_data.hpp"
#include "options/engine_options.hpp"
#include "ui/events.hpp"
#include "ui/handles.hpp"

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/layout/candidate_layout.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-core/vietnamese/text_box.hpp"
#include "veltrana-platform/logs/composition.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/server_message.hpp"
#include "veltrana-platform/scheme/slot.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrana::server::dispatch {

namespace protocol = platform::pipe::protocol;
using Clock = std::chrono::steady_clock;
using core::candidate::layout::CandidateLayout;
using core::engine::Engine;
using core::engine::query::QueryResult;

// No highlighted candidate in a frame.
inline constexpr std::uint64_t no_highlight = 18446744073709551615ULL;

struct SessionInfo {
    std::optional<std::string> app;
    std::uint32_t protocol = 0;
    bool is_private = false;
    // The remembered mode of a session whose host name is unknown.
    std::optional<bool> english;
    std::optional<bool> vietnamese;
};

struct AppMode {
    bool english = false;
    bool vietnamese = false;
    friend bool operator==(const AppMode&, const AppMode&) = default;
};

// The key of an application in the per-application mode memory: hosts report
// the same program as "Chrome.exe" and "chrome.exe", so the name is stored
// and looked up lower-cased.
std::string app_mode_key(std::string_view app);

// The popup that translates the host's selected text.
struct SelectionTranslation {
    enum class State : std::uint8_t { Closed, Waiting, Text };
    State state = State::Closed;
    std::string text;  // Text only
    bool closed() const { return state == State::Closed; }
};

struct Debounce {
    std::string text;
    std::optional<Clock::time_point> deadline;
    bool fired = false;

    // Whether the debounce has fired; a changed text restarts the wait.
    bool trigger(std::string_view text, bool force, Clock::time_point now = Clock::now());
    void reset() { *this = Debounce{}; }
};

// What the key handler did with a key.
struct KeyHandling {
    enum class Kind : std::uint8_t { Commit, Keep, Pass };
    Kind kind = Kind::Keep;
    std::optional<std::string> text;  // Commit only

    static KeyHandling commit(std::optional<std::string> text = std::nullopt) { return {Kind::Commit, std::move(text)}; }
    static KeyHandling keep() { return {Kind::Keep, std::nullopt}; }
    static KeyHandling pass() { return {Kind::Pass, std::nullopt}; }
    friend bool operator==(const KeyHandling&, const KeyHandling&) = default;
};

// A query result laid out in pages, with what the window needs beside the
// candidates. Awaiting: a cloud request numbered `generation` is out for it.
struct QueryLayout {
    std::uint64_t generation = 0;
    std::vector<protocol::PreeditSegment> segments;
    CandidateLayout layout;
    std::optional<std::string> inline_text;
    std::uint64_t inline_cursor = 0;
    std::shared_ptr<QueryResult> result;
    std::uint64_t cursor = 0;
};

struct ComposedResult {
    enum class Kind : std::uint8_t { Ready, Awaiting, List, Text, Empty };
    Kind kind = Kind::Empty;
    std::optional<QueryLayout> query;           // Ready, Awaiting
    std::string text;                           // List, Text
    std::vector<core::Candidate> candidates;    // List
    std::uint64_t chars = 0;                    // Text

    bool has_layout() const { return kind == Kind::Ready || kind == Kind::Awaiting; }
    // Drops the outstanding cloud request: Awaiting becomes Ready.
    void drop_cloud_request() {
        if (kind == Kind::Awaiting) kind = Kind::Ready;
    }
};

// A cloud answer or translation asked for from a candidate.
struct PendingTranslation {
    core::Candidate candidate;
    std::uint64_t request = 0;
    // Language 6 (none) asks for the learning language.
    std::uint8_t language = 6;
};

struct PendingCommit {
    std::uint64_t session = 0;
    std::optional<std::string> text;
};

class DispatchState {
public:
    // ---- state.cpp: construction, sessions, composition end ----
    DispatchState(Engine engine, options::EngineOptions options);

    void set_vietnamese_words(std::optional<VietnameseWords> words);
    void set_vietnamese_glossary(std::optional<VietnameseGlossary> glossary);
    void set_candidate_ui(std::unique_ptr<ui::CandidateUi> handle);
    void set_status_ui(std::unique_ptr<ui::StatusUi> handle);
    void set_scheme_folder(std::optional<std::filesystem::path> folder);
    // Reads the configuration file afresh; the second form applies the
    // configuration given (hot reload has it at hand).
    void apply_input_scheme();
    void apply_input_scheme(const platform::config::Config& config);
    std::vector<std::string> scheme_labels() const;
    void activate_session(std::uint64_t session);
    void end_composition();
    // The candidate window and a shown symbol panel go away; the next frame
    // is sent afresh.
    void hide_windows();
    std::optional<std::string> active_app_name() const;
    protocol::InputSettings input_settings(std::uint64_t session) const;

    // ---- composed.cpp: the composed result and its frames ----
    void recompose();
    // Frees the result the last recompose replaced, and what the engine's
    // caches held for a composition committed meanwhile.
    void release_retired() {
        retired = ComposedResult{};
        engine.free_released_composition_memory();
    }
    protocol::Frame build_frame() const;
    protocol::Frame reply_frame() const;
    // The frame built once, shown (present) and returned as the reply frame:
    // a reply after a key would otherwise build it twice.
    protocol::Frame present_and_reply();
    void take_cloud_result();
    bool refresh_cloud_prediction();
    std::uint64_t slot_count() const;
    std::optional<core::Candidate> candidate_at(std::uint64_t index) const;
    std::optional<std::string> commit_at(std::uint64_t index);
    void grid_to_start();
    void move_page(std::int64_t count);
    bool can_move_page(std::int64_t count) const;
    bool move_in_grid(std::int64_t count);
    std::optional<ui::KeyHint> key_hint();
    void close_selection_translation();
    // The built frame in the form the reply carries: the host's own preedit,
    // adapted to the session's protocol.
    protocol::Frame reply_from(protocol::Frame frame) const;

    // ---- key/present.cpp, key/*.cpp: keys, presentation, modes ----
    // Builds the frame and shows it; sends nothing when it is what the
    // windows already show.
    void present();
    void present(const protocol::Frame& frame);
    void note_shown_translations(const protocol::Frame& frame);
    void queue_commit(std::uint64_t session, std::string text);
    void restore_mode(std::uint64_t session);
    // The anchor the shown panel view was sent with.
    std::optional<protocol::ScreenRect> shown_panel_anchor;

    // ---- click.cpp, menu.cpp, panel/*.cpp: clicks, the menu, the panel ----
    void refresh_translations(const std::string& text);
    void store_vietnamese_translation(const std::string& word, const std::string& chinese);
    void open_symbol_panel(std::optional<std::uint64_t> session);
    void show_side_panel();

    // ---- status.cpp, vietnamese.cpp, cloud.cpp: status bar and switches ----
    void refresh_status_bar();
    void status_bar_action(ui::StatusBarAction action);
    void toggle_traditional();
    void write_back_bool(std::string_view section, std::string_view key, bool value);
    void write_back_int(std::string_view section, std::string_view key, std::int64_t value);
    void write_back_text(std::string_view section, std::string_view key, std::string_view value);
    // A newer release applies to the [update] settings (IndicatorState).
    bool update_available() const;

    // ---- reload/*.cpp, rescore/*.cpp: hot reload and local models ----
    void request_model_load();
    void collect_model_load();
    void set_rescore_config(rescore::ModelSettings settings, rescore::ModelPaths paths);

    // ---- fields ----
    Engine engine;
    std::optional<std::uint64_t> active_session;
    std::optional<std::uint64_t> selection_request;
    std::optional<std::uint64_t> grid_row;
    std::optional<std::uint64_t> mode_session;
    std::optional<VietnameseWords> vietnamese_words;
    platform::scheme::SchemeSlot scheme;
    std::optional<VietnameseGlossary> vietnamese_glossary;
    std::optional<ui::PanelView> shown_panel;
    std::optional<rescore::ModelLoad> model_load;
    ComposedResult composed;
    // The result before the last recompose: a list of hundreds of
    // candidates, freed once the key's reply is sent (release_retired)
    // rather than before its query, or else by the next recompose.
    ComposedResult retired;
    std::optional<PendingTranslation> pending_translation;
    options::EngineOptions options;
    core::vietnamese::TextBox vietnamese_box;
    rescore::ModelPaths model_paths;
    std::string surrounding_text;
    Debounce key_hint_debounce;
    std::optional<std::string> cloud_sentence;
    std::optional<std::string> notice;
    reload::ReloadState reload;
    std::optional<ui::CandidatesView> shown_frame;
    std::optional<panel::PanelGrid> panel_grid;
    std::optional<std::filesystem::path> scheme_folder;
    PendingCommit pending_commit;
    SelectionTranslation selection_translation;
    std::optional<protocol::CaretMove> pending_caret;
    Clock::time_point last_save = Clock::now();
    platform::logs::composition::CompositionLog composition_log;
    std::optional<Clock::time_point> trigger_at;
    std::optional<Clock::time_point> requests_sent_at;
    rescore::ModelSettings model_settings;
    std::map<std::uint64_t, SessionInfo> sessions;
    std::unique_ptr<ui::CandidateUi> candidate_ui = std::make_unique<ui::NullCandidateUi>();
    // Whether candidate_ui draws anything: without a display the engine
    // still answers every key, and the view a window would get is not built.
    bool candidate_windows = false;
    std::unique_ptr<ui::StatusUi> status_ui = std::make_unique<ui::NullStatusUi>();
    std::map<std::string, AppMode> app_modes;
    std::uint64_t selection_counter = 0;
    std::uint64_t highlight = 0;
    std::optional<protocol::ScreenRect> anchor;
    bool highlight_shown = true;
    bool navigated = false;
    bool english = false;
    bool vietnamese = false;
    bool status_bar_wanted = false;
};

// ---- message.cpp ----
std::optional<protocol::ServerMessage> dispatch_message(DispatchState& state, protocol::ClientMessage message,
                                                      Clock::time_point now = Clock::now());
// How long the worker loop may block before its periodic step is due.
Clock::duration worker_wake_timeout(const DispatchState& state, Clock::time_point now = Clock::now());

// How the windows are to look under the options: what the UI thread is
// told at start and after every reload that changes it.
ui::Appearance appearance_of(const options::EngineOptions& options);

// Prepends a pending text to what a key produced.
KeyHandling append_key_output(std::optional<std::string> pending, KeyHandling handling, char32_t ch);

// ---- handlers the message handling and the worker loop call ----
namespace key {
// The key handler for a key of the active session.
KeyHandling handle_key(DispatchState& state, const protocol::KeyEvent& key);
// A click, menu choice, editor result or page step in the candidate window.
void handle_window_event(DispatchState& state, const ui::CandidateWindowEvent& event);
}  // namespace key
namespace panel {
void handle_panel_event(DispatchState& state, const ui::SymbolPanelEvent& event);
}  // namespace panel
// ---- the side panel's and the Vietnamese input's handlers of keys ----
namespace panel {
// Opens the side panel on the symbol grid; true when it opened.
bool open_panel(DispatchState& state);
// A key while the symbol grid is shown; none sends it on to the
// composition rules.
std::optional<KeyHandling> grid_key(DispatchState& state, const protocol::KeyEvent& key);
// The view of the open side panel as the panel window draws it.
ui::PanelView panel_view(const DispatchState& state);
}  // namespace panel
namespace key::panel::translate {
// A key while the panel shows its translation group; none sends it on to
// the composition rules.
std::optional<KeyHandling> handle_key(DispatchState& state, const protocol::KeyEvent& key);
}  // namespace key::panel::translate
namespace key::vietnamese {
// A key with Vietnamese mode on.
KeyHandling handle_key(DispatchState& state, const protocol::KeyEvent& key);
}  // namespace key::vietnamese
namespace rescore {
// The periodic step: local re-ranking, the debounce, then the reload check.
void poll(DispatchState& state, Clock::time_point now = Clock::now());
}  // namespace rescore
namespace reload {
// At most once a second: re-applies what changed in config.toml and in the
// user's data folders since the last check.
void check_for_changes(DispatchState& state, Clock::time_point now = Clock::now());
}  // namespace reload

}  // namespace veltrana::server::dispatch
