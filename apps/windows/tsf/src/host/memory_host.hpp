#pragma once
// A complete host kept in memory: a plain one-line text application with the
// framework around it. Tests drive the text service through it, and the
// terminal host is built on it. Every call the text service makes is
// recorded where a test can read it, and every call that can fail on a real
// host has a switch to make it fail.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.hpp"
#include "veltrana-platform/virtual_keys.hpp"

namespace veltrana::tsf {
struct TextService;
}

namespace veltrana::tsf::host {

namespace vk = platform::vk;

// The key (and whether Shift is needed) that types an ASCII character on a
// US keyboard; none for characters the layout has no key for.
struct KeyStroke {
    std::uint32_t virtual_key = 0;
    bool shift = false;
};
std::optional<KeyStroke> us_key_for(char32_t c);
// The character of a key on a US keyboard with Shift, Caps Lock and Ctrl as
// given; none when the key gives none.
std::optional<char32_t> us_character(std::uint32_t virtual_key, bool shift, bool caps, bool ctrl, bool alt);

class MemoryComposition;

// A document: one line of text held as code points, with its selection, the
// text service's composition and the context's properties. Texts cross its
// edges in UTF-8; reads give UTF-16 as the host interface says.
class MemoryDocument final : public Context, public std::enable_shared_from_this<MemoryDocument> {
public:
    MemoryDocument() = default;

    // ---- the text
    // Replaces the text; the caret goes to `caret` (characters) or the end.
    void set_text(std::string_view utf8, std::optional<std::size_t> caret = std::nullopt);
    std::string text() const;
    const std::u32string& code_points() const { return text_; }
    std::size_t size() const { return text_.size(); }

    // ---- the selection, in characters; start <= end
    void select(std::size_t start, std::size_t end);
    void set_caret(std::size_t at) { select(at, at); }
    std::size_t selection_start() const { return sel_start_; }
    std::size_t selection_end() const { return sel_end_; }
    std::size_t caret() const { return sel_end_; }
    // A document without a selection (a view that reports none).
    bool has_selection = true;

    // ---- the composition
    bool composing() const { return composition_ != nullptr; }
    std::size_t composition_start() const { return comp_start_; }
    std::size_t composition_end() const { return comp_end_; }
    // The composition's text; empty when none.
    std::string composition_text() const;
    // Whether the composition's text carries the input display attribute.
    bool composition_underlined() const { return composing() && underlined_; }
    // The application ends the composition on its own: the text stays, the
    // text service is told through the callback it gave.
    void terminate_composition();

    // ---- the application's own editing (a plain text field)
    void app_insert(std::string_view utf8);
    void app_backspace();
    void app_delete();
    void app_left();
    void app_right();
    void app_home();
    void app_end();
    // Enter: the line is finished (kept in `lines`) and a fresh one begins.
    void app_enter();
    std::vector<std::string> lines;

    // ---- context properties
    std::map<Compartment, std::int32_t> compartments;
    std::optional<std::uint64_t> id = 1;
    bool is_transitory = false;
    std::optional<char32_t> control_character;  // what control_next_character answers
    std::vector<std::int32_t> scopes;

    // ---- edit sessions
    // Sessions wait for run_pending_edits() instead of running at once.
    bool defer_edits = false;
    // Runs the waiting sessions in order; their results are in edit_results.
    void run_pending_edits();
    std::size_t pending_edits() const { return pending_.size(); }
    // Fails every request for an edit session with this text.
    std::optional<std::string> fail_edit_requests;
    std::size_t edit_sessions = 0;  // sessions run
    std::size_t read_only_sessions = 0;
    std::vector<Status> edit_results;  // one per session run
    // Make document reads fail (text_before_caret, selection_text).
    bool fail_reads = false;
    // Make start_composition fail.
    bool fail_start_composition = false;

    // ---- screen extents
    enum class ExtentMode : std::uint8_t {
        Characters,  // each character 10 px wide from x=100, line from y=100, 20 px high
        None,        // the view reports none
        Custom,      // custom_extents (missing entries: none)
    };
    ExtentMode extent_mode = ExtentMode::Characters;
    std::map<Extent, Rect> custom_extents;
    std::optional<Rect> extent_of(Extent which) const;

    // Every Edit call and its argument, in order: "start_composition",
    // "set_composition_text 你好", "mark_composition", "end_composition",
    // "insert_at_selection 你好", "move_caret -1", ...
    std::vector<std::string> calls;
    // The texts inserted with insert_at_selection, in order.
    std::vector<std::string> inserted;

    // ---- Context
    std::optional<std::int32_t> compartment(Compartment which) override;
    std::optional<std::uint64_t> document_id() override { return id; }
    bool transitory() override { return is_transitory; }
    std::optional<char32_t> control_next_character() override { return control_character; }
    Status request_edit_session(bool read_write, std::function<Status(Edit&)> session) override;

private:
    friend class MemoryEdit;

    void replace(std::size_t start, std::size_t end, std::u32string_view with);
    Status run_session(bool read_write, const std::function<Status(Edit&)>& session);

    std::u32string text_;
    std::size_t sel_start_ = 0;
    std::size_t sel_end_ = 0;
    std::shared_ptr<MemoryComposition> composition_;
    std::function<void()> terminated_;
    std::size_t comp_start_ = 0;
    std::size_t comp_end_ = 0;
    bool underlined_ = false;
    struct Pending {
        bool read_write = false;
        std::function<Status(Edit&)> session;
    };
    std::vector<Pending> pending_;
};

// The UI element manager of a host that may draw the candidates itself.
class MemoryUiElementManager final : public UiElementManager {
public:
    // The host's answer to begin_element: false for a host that draws the
    // candidates itself (UI-less).
    bool show = true;
    std::optional<std::string> fail_begin;
    std::optional<std::string> fail_update;

    struct Begun {
        std::shared_ptr<CandidateElement> element;
        std::uint32_t id = 0;
    };
    std::vector<Begun> begun;
    std::vector<std::uint32_t> updated;
    std::vector<std::uint32_t> ended;
    // The element begun last and not ended yet; null when none.
    std::shared_ptr<CandidateElement> current() const;

    Status begin_element(std::shared_ptr<CandidateElement> element, bool& show_it, std::uint32_t& id) override;
    Status update_element(std::uint32_t id) override;
    void end_element(std::uint32_t id) override;

private:
    std::uint32_t next_id_ = 1;
    std::map<std::uint32_t, std::shared_ptr<CandidateElement>> live_;
};

class MemoryHost : public Host {
public:
    MemoryHost();

    // The service compartment changes are reported to; current_service()
    // when null.
    TextService* service = nullptr;

    // ---- thread and program
    std::uint64_t thread = 4242;
    std::optional<std::string> program = std::string("memory-host");
    std::uint64_t thread_id() override { return thread; }
    std::optional<std::string> program_name() override { return program; }

    // ---- keyboard
    std::optional<std::string> fail_advise_key_sink;
    bool key_sink_advised = false;
    std::size_t key_sink_advises = 0;
    Status advise_key_sink() override;
    void unadvise_key_sink() override { key_sink_advised = false; }

    // Held keys as the message being handled sees them. The generic Shift,
    // Ctrl and Alt count as pressed while either side's key is.
    std::set<std::uint32_t> pressed;
    std::set<std::uint32_t> toggled;
    // What key_pressed_now answers; `pressed` when unset.
    std::optional<std::set<std::uint32_t>> pressed_now;
    bool key_pressed(std::uint32_t virtual_key) override;
    bool key_toggled(std::uint32_t virtual_key) override { return toggled.contains(virtual_key); }
    bool key_pressed_now(std::uint32_t virtual_key) override;
    // Keys whose character differs from the US layout (none: no character).
    std::map<std::uint32_t, std::optional<char32_t>> layout_override;
    std::optional<char32_t> key_character(std::uint32_t virtual_key) override;

    struct ArrowKeys {
        bool right = false;
        std::uint32_t count = 0;
    };
    std::vector<ArrowKeys> arrow_keys_sent;
    // Whether the synthesised arrows move the caret of the focused document.
    bool arrow_keys_move_caret = true;
    std::uint32_t send_arrow_keys(bool right, std::uint32_t count) override;
    bool browser_engine = false;
    bool browser_engine_host() override { return browser_engine; }

    struct Preserved {
        Guid guid;
        PreservedKey key;
        std::string description;
    };
    std::vector<Preserved> preserved;  // preserved now
    std::vector<Preserved> unpreserved;
    std::vector<Guid> fail_preserve;  // GUIDs whose preserve_key fails
    Status preserve_key(const Guid& guid, PreservedKey key, std::string_view description) override;
    void unpreserve_key(const Guid& guid, PreservedKey key) override;

    // ---- focus and documents
    std::shared_ptr<MemoryDocument> document = std::make_shared<MemoryDocument>();
    // The focused context; `document` unless a test sets another (or none).
    ContextPtr focus;
    bool has_focus = true;
    std::optional<std::string> fail_advise_thread_focus;
    std::optional<std::string> fail_advise_profile_activation;
    bool thread_focus_advised = false;
    bool profile_activation_advised = false;
    Foreground foreground_kind = Foreground::OwnProcess;
    std::pair<std::int32_t, std::int32_t> cursor{0, 0};
    Rect monitor{0, 0, 1920, 1080};
    bool thread_has_focus() override { return has_focus; }
    Status advise_thread_focus() override;
    void unadvise_thread_focus() override { thread_focus_advised = false; }
    Status advise_profile_activation() override;
    ContextPtr focused_context() override { return focus; }
    Foreground foreground() override { return foreground_kind; }
    std::pair<std::int32_t, std::int32_t> cursor_position() override { return cursor; }
    bool on_monitor(std::int32_t x, std::int32_t y) override;

    // ---- compartments of the thread
    std::map<Compartment, std::int32_t> thread_compartments;
    std::set<Compartment> watched;
    std::set<Compartment> fail_read_compartment;
    std::set<Compartment> fail_write_compartment;
    std::set<Compartment> fail_watch_compartment;
    struct Write {
        Compartment which;
        std::int32_t value;
    };
    std::vector<Write> compartment_writes;
    // The framework tells the sinks of every change, the text service's own
    // writes included.
    bool notify_own_writes = true;
    std::optional<std::int32_t> read_compartment(Compartment which) override;
    Status write_compartment(Compartment which, std::int32_t value) override;
    Status watch_compartment(Compartment which) override;
    void unwatch_compartment(Compartment which) override { watched.erase(which); }
    // The system (another program, the taskbar) changes a compartment.
    void change_compartment(Compartment which, std::int32_t value);

    // ---- managers
    MemoryUiElementManager ui;
    bool has_ui_element_manager = true;
    UiElementManager* ui_element_manager() override { return has_ui_element_manager ? &ui : nullptr; }
    std::vector<std::shared_ptr<LangBarItem>> lang_bar_items;
    std::vector<std::shared_ptr<LangBarItem>> removed_lang_bar_items;
    std::optional<std::string> fail_add_lang_bar_item;
    Status add_lang_bar_item(std::shared_ptr<LangBarItem> item) override;
    void remove_lang_bar_item(const std::shared_ptr<LangBarItem>& item) override;

    // ---- the context menu
    MenuWindow view_window{MenuWindow::Kind::Found, 0x1000};
    std::optional<std::uint64_t> thread_foreground_window = 0x1000;
    std::uint32_t menu_choice = 0;  // what the user picks; 0 dismisses
    // A host that shows the menu and waits for the user's pick (modal, as
    // the framework's popup is); menu_choice is the pick when unset.
    std::function<std::uint32_t(std::span<const MenuItem>)> choose_from_menu;
    struct Menu {
        std::uint64_t window = 0;
        std::vector<MenuItem> items;
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    std::vector<Menu> menus;
    std::size_t foreground_allowed = 0;
    MenuWindow focused_view_window() override { return view_window; }
    std::optional<std::uint64_t> foreground_window_of_thread() override { return thread_foreground_window; }
    std::uint32_t track_popup_menu(std::uint64_t window, std::span<const MenuItem> items, std::int32_t x,
                                   std::int32_t y) override;
    void allow_set_foreground() override { ++foreground_allowed; }

    // ---- timers
    struct Timer {
        std::chrono::milliseconds period{0};
        std::function<void()> tick;
    };
    std::map<std::uint64_t, Timer> timers;
    std::optional<std::string> fail_start_timer;
    base::Result<std::uint64_t, HostError> start_timer(std::chrono::milliseconds period,
                                                     std::function<void()> tick) override;
    void stop_timer(std::uint64_t timer) override { timers.erase(timer); }
    // Every running timer ticks once (a timer stopped by an earlier tick
    // does not).
    void fire_timers();

    // ---- the engine. Unset: none at all, so that a test never reaches the
    // user's engine or starts one, unless `system_engine` asks for the
    // system's pipe and launch (the terminal host does).
    bool system_engine = false;
    std::function<base::Result<std::unique_ptr<pipe::Channel>, std::string>()> open_pipe_with;
    std::function<launch::LaunchOutcome()> launch_server_with;
    std::size_t pipes_opened = 0;  // open_pipe calls
    std::size_t launches = 0;      // launch_server calls
    base::Result<std::unique_ptr<pipe::Channel>, std::string> open_pipe() override;
    launch::LaunchOutcome launch_server() override;

    // ---- the application side
    // One key press as the framework delivers it: the test phase, the real
    // key-down when the test ate the key, then the key-up. A key-down the
    // text service does not eat goes to the application (the focused
    // memory document). True when the key-down was eaten.
    bool type(TextService& service, std::uint32_t virtual_key, std::uint32_t lparam = 1);
    // Types ASCII text key by key, with Shift held for shifted characters.
    // Characters without a key on the US layout are skipped.
    void type_text(TextService& service, std::string_view ascii);
    // Presses or releases one key (a modifier: Shift, Ctrl, Alt, Win, or
    // their sided keys) through the key sink; true when the key-down was eaten.
    bool key_down(TextService& service, std::uint32_t virtual_key, std::uint32_t lparam = 1);
    void key_up(TextService& service, std::uint32_t virtual_key);
    // Shift pressed and released alone.
    void tap_shift(TextService& service);
    // Types `virtual_key` with `modifier` (vk::shift, vk::control, ...) held.
    bool type_with(TextService& service, std::uint32_t modifier, std::uint32_t virtual_key);

    struct KeyRecord {
        std::uint32_t virtual_key = 0;
        bool down = false;
        bool eaten = false;          // key-down: eaten by the text service
        bool to_application = false;  // key-down: handed to the application
    };
    std::vector<KeyRecord> keys;

private:
    void application_key(std::uint32_t virtual_key);
    // The GUID of the preserved key the key makes with the modifiers held.
    std::optional<Guid> preserved_guid(std::uint32_t virtual_key);
    std::uint64_t next_timer_ = 1;
};

}  // namespace veltrana::tsf::host
