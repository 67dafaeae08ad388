#pragma once
// What the text service needs of the program it runs in. On Windows the Text
// Services Framework provides all of it (the thread manager, the document
// contexts and their edit sessions, compartments, preserved keys, the UI
// element and language-bar managers, the keyboard state and a timer); here it
// is one interface, so that every rule of the text service is plain C++ that
// a fake host, the terminal host or a TSF adapter can drive alike.
//
// Texts are UTF-8. Caret moves count characters (code points): a host whose
// document counts other units converts at its own side. Limits of reads are
// given in UTF-16 units, which is what the limits mean on every host, and the
// text comes back in UTF-16 for the text service to decode.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "launch/launch.hpp"

namespace veltrana::tsf::pipe {
class Channel;
}

namespace veltrana::tsf::host {

using Rect = platform::pipe::protocol::ScreenRect;

// The failure of one host call, with the platform's text for it.
struct HostError {
    std::string text;
};
using Status = base::Result<void, HostError>;

inline Status ok() { return {}; }
inline Status fail(std::string text) { return base::err(HostError{std::move(text)}); }

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    friend bool operator==(const Guid&, const Guid&) = default;
};
// "5C0A7B12-3D4E-4F60-8A91-2B3C4D5E6F70": upper-case, without braces.
std::string guid_text(const Guid& guid);

// Shift, Ctrl, Alt and Win, generic or of either side: keys that only change
// what other keys do.
bool is_modifier_key(std::uint32_t virtual_key);

// A key combination as the framework preserves it.
struct PreservedKey {
    std::uint32_t virtual_key = 0;
    std::uint32_t modifiers = 0;  // alt 0x1, ctrl 0x2, shift 0x4, win 0x8
    friend bool operator==(const PreservedKey&, const PreservedKey&) = default;
};
inline constexpr std::uint32_t mod_alt = 0x1;
inline constexpr std::uint32_t mod_ctrl = 0x2;
inline constexpr std::uint32_t mod_shift = 0x4;
inline constexpr std::uint32_t mod_win = 0x8;

// The thread's compartments (the first two) and a context's (the last two).
enum class Compartment : std::uint8_t {
    OpenClose,       // 1 open (Chinese or Vietnamese), 0 closed (English)
    Conversion,      // bit 0x1 set: Chinese
    KeyboardDisabled,
    EmptyContext,
};

// Which piece of the document a screen extent is asked for.
enum class Extent : std::uint8_t {
    CompositionStart,  // the collapsed start of the composition
    Composition,       // the whole composition
    SelectionStart,
    Selection,
};

// A composition the text service started in a document.
class Composition {
public:
    virtual ~Composition() = default;
};

// The document during one edit session (the context with its edit cookie).
class Edit {
public:
    virtual ~Edit() = default;

    // Starts a composition over the empty range at the selection;
    // `terminated` runs when the application ends it on its own.
    virtual base::Result<std::shared_ptr<Composition>, HostError> start_composition(
        std::function<void()> terminated) = 0;
    // Replaces the composition's text and puts the caret at its end.
    virtual Status set_composition_text(Composition& composition, std::string_view text) = 0;
    // Marks the composition's text with the input display attribute (the
    // dotted underline).
    virtual Status mark_composition(Composition& composition) = 0;
    // Ends the composition; its text stays in the document.
    virtual Status end_composition(Composition& composition) = 0;
    // Replaces the selection with `text`; the caret ends after it.
    virtual Status insert_at_selection(std::string_view text) = 0;
    // Moves the caret `delta` characters (left when negative) from the end
    // of the selection; no selection moves nothing.
    virtual Status move_caret(std::int32_t delta) = 0;
    // The character right after the caret, when there is one.
    virtual std::optional<char32_t> next_character() = 0;
    // Up to `limit` units before the start of the selection; none when there
    // is no selection, nothing before it, or the read fails.
    virtual std::optional<std::u16string> text_before_caret(std::size_t limit) = 0;
    // Up to `limit` units of the selection; none when there is no selection.
    virtual std::optional<std::u16string> selection_text(std::size_t limit) = 0;
    // The field's input scopes; empty when unknown.
    virtual std::vector<std::int32_t> input_scopes() = 0;
    // The screen rectangle of a piece of the document, as the view reports
    // it; none when it cannot be had.
    virtual std::optional<Rect> text_extent(Extent which) = 0;
};

// A document the host gives the text service (an ITfContext).
class Context {
public:
    virtual ~Context() = default;

    // A value of one of the context's compartments, read as a 32-bit number.
    virtual std::optional<std::int32_t> compartment(Compartment which) = 0;
    // Which document (manager) the context belongs to.
    virtual std::optional<std::uint64_t> document_id() = 0;
    // A transitory context (a host that keeps no document of its own).
    virtual bool transitory() = 0;
    // The character after the caret read from the focused plain edit
    // control; none where the control is not such a control.
    virtual std::optional<char32_t> control_next_character() = 0;
    // Runs `session` with the document; it may run before the call returns
    // or later on the same thread. The error is the request's own failure
    // or, for a session that ran at once, the session's.
    virtual Status request_edit_session(bool read_write, std::function<Status(Edit&)> session) = 0;
};
using ContextPtr = std::shared_ptr<Context>;

// The candidate list as the host's UI element manager sees it. `shown`
// says whether the text service's own candidate window is to be drawn; the
// host lowers it when the application draws the candidates itself.
struct CandidateElement {
    std::vector<std::string> candidates;
    std::uint32_t selection = 0;
    std::optional<std::uint64_t> document_id;
    bool shown = true;
    // Which page of how many the list is; hosts that page themselves read
    // these, the framework's element shows one page.
    std::uint64_t page = 0;
    std::uint64_t page_count = 0;
    // Cells per row when the candidates are a grid (the symbol panel's
    // visible rows, the page being the highlighted row); 0 for a list.
    std::uint64_t columns = 0;
    bool symbol_panel = false;
    // Where the frame puts the caret in the inline composition, in
    // characters from its start; none when nothing is composed inline.
    std::optional<std::uint64_t> composition_cursor;
};

class UiElementManager {
public:
    virtual ~UiElementManager() = default;
    // Begins the element; `show` is the host's answer, `id` the element's.
    virtual Status begin_element(std::shared_ptr<CandidateElement> element, bool& show, std::uint32_t& id) = 0;
    virtual Status update_element(std::uint32_t id) = 0;
    virtual void end_element(std::uint32_t id) = 0;
};

// The language-bar button as the host sees it.
class LangBarItem {
public:
    virtual ~LangBarItem() = default;
    virtual std::string text() const = 0;
    virtual std::string tooltip() const = 0;
    // 0 中, 1 英, 2 V, 3 A.
    virtual int icon_kind() const = 0;
    // A click at screen point (x, y).
    virtual void on_click(bool right, std::int32_t x, std::int32_t y) = 0;
};

// Told when the button's icon or text changed.
class LangBarItemSink {
public:
    virtual ~LangBarItemSink() = default;
    virtual void on_update(std::uint32_t flags) = 0;
};

struct MenuItem {
    std::uint32_t id = 0;  // 0 for a separator
    std::string text;
    bool checked = false;
    bool grayed = false;
    bool separator = false;
};

// What sits in the foreground.
enum class Foreground : std::uint8_t {
    None,
    OwnProcess,        // a window of this host process
    PackagedAppFrame,  // a packaged app's frame owned by another process
    Other,
};

// Where the context menu may appear.
struct MenuWindow {
    enum class Kind : std::uint8_t { Found, NoWindow, Unknown } kind = Kind::Unknown;
    std::uint64_t window = 0;
};

// The program and thread the text service runs on.
class Host {
public:
    virtual ~Host() = default;

    // ---- thread and program
    virtual std::uint64_t thread_id() = 0;
    // The file name of the program; none when unknown.
    virtual std::optional<std::string> program_name() = 0;

    // ---- keyboard
    // Becomes the thread's key event sink; failing this fails activation.
    virtual Status advise_key_sink() = 0;
    virtual void unadvise_key_sink() = 0;
    // Pressed now, as the key state of the message being handled says.
    virtual bool key_pressed(std::uint32_t virtual_key) = 0;
    // Toggled (Caps Lock).
    virtual bool key_toggled(std::uint32_t virtual_key) = 0;
    // Pressed at this moment, whatever message is being handled.
    virtual bool key_pressed_now(std::uint32_t virtual_key) = 0;
    // The one character the key gives with the current keyboard state and
    // layout; none when it gives none, several, or a lone surrogate.
    virtual std::optional<char32_t> key_character(std::uint32_t virtual_key) = 0;
    // Synthesises `count` presses of Right (or Left) with any held Shift key
    // released around them; the number of Shift events the host took.
    virtual std::uint32_t send_arrow_keys(bool right, std::uint32_t count) = 0;
    // A Chromium-based host, whose selection cannot be moved through the
    // document.
    virtual bool browser_engine_host() = 0;

    virtual Status preserve_key(const Guid& guid, PreservedKey key, std::string_view description) = 0;
    virtual void unpreserve_key(const Guid& guid, PreservedKey key) = 0;

    // ---- focus and documents
    virtual bool thread_has_focus() = 0;
    virtual Status advise_thread_focus() = 0;
    virtual void unadvise_thread_focus() = 0;
    virtual Status advise_profile_activation() = 0;
    // The top context of the focused document; none when there is none.
    virtual ContextPtr focused_context() = 0;
    virtual Foreground foreground() = 0;
    virtual std::pair<std::int32_t, std::int32_t> cursor_position() = 0;
    // Whether a monitor shows the point.
    virtual bool on_monitor(std::int32_t x, std::int32_t y) = 0;

    // ---- compartments of the thread
    virtual std::optional<std::int32_t> read_compartment(Compartment which) = 0;
    virtual Status write_compartment(Compartment which, std::int32_t value) = 0;
    // Changes are reported through mode::on_compartment_change.
    virtual Status watch_compartment(Compartment which) = 0;
    virtual void unwatch_compartment(Compartment which) = 0;

    // ---- managers; none when the host has none
    virtual UiElementManager* ui_element_manager() = 0;
    virtual Status add_lang_bar_item(std::shared_ptr<LangBarItem> item) = 0;
    virtual void remove_lang_bar_item(const std::shared_ptr<LangBarItem>& item) = 0;

    // ---- the context menu
    virtual MenuWindow focused_view_window() = 0;
    // A foreground window of this thread, when there is one.
    virtual std::optional<std::uint64_t> foreground_window_of_thread() = 0;
    // Shows the menu and waits for the choice; 0 when dismissed.
    virtual std::uint32_t track_popup_menu(std::uint64_t window, std::span<const MenuItem> items, std::int32_t x,
                                           std::int32_t y) = 0;
    // Lets the window the engine opens next come to the front.
    virtual void allow_set_foreground() = 0;

    // ---- timer
    // Runs `tick` every `period` on this thread until stopped.
    virtual base::Result<std::uint64_t, HostError> start_timer(std::chrono::milliseconds period,
                                                             std::function<void()> tick) = 0;
    virtual void stop_timer(std::uint64_t timer) = 0;

    // ---- the engine
    // Opens and verifies the engine's pipe; the error's text is logged.
    // The default is the system's pipe.
    virtual base::Result<std::unique_ptr<pipe::Channel>, std::string> open_pipe();
    // Asks for the engine to be started; the default follows the launch
    // rules with the system's launcher.
    virtual launch::LaunchOutcome launch_server();
};

}  // namespace veltrana::tsf::host
