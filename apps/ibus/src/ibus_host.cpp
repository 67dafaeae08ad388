/*
 * Runs a text service written for a Windows-style host on top of IBus. A key event enters through
 * process_key, which maps it, moves the focus if needed, aligns the held modifiers and passes it
 * to the service. The service writes back through request_edit_session: the edit it gets changes
 * the context's preedit state, which is then redrawn or committed on the IBus engine. Candidate
 * lists reach the panel through the lookup table, and the mode button and its menu as IBus
 * properties. These paths meet in the focused context, which has to be set before the service is
 * told of the focus and cleared only after it has been told of the loss.
 */
#include "ibus_host.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "key_sink/key_sink.hpp"
#include "mode/button.hpp"
#include "mode/mode.hpp"
#include "selection/selection.hpp"
#include "veltrana-base/text/utf16.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::ibus_host {

namespace host = tsf::host;
namespace vk = platform::vk;

namespace {

// The most caret moves a commit makes: the text service moves at most as
// far back as the commit reaches, which is a few characters.
constexpr std::uint32_t max_arrow_keys = 64;

// The menu items' property names carry their ids.
constexpr std::string_view menu_prefix = "menu.";
constexpr std::string_view mode_property = "mode";
// The menu's own name has no dot, so activating the menu itself matches neither test in
// activate_property; an entry such as "menu.3" does.
constexpr std::string_view menu_property = "menu";

// The view need not end in a null byte, so it is copied to a string before IBus reads it as a C
// string.
IBusText* text_of(std::string_view utf8) { return ibus_text_new_from_string(std::string(utf8).c_str()); }

}  // namespace

// It holds nothing: its address is what counts. An edit compares it with the context's current
// composition to tell a live handle from an ended one.
class IbusComposition final : public host::Composition {};

// ------------------------------------------------------------------ context

void IbusContext::set_cursor_location(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // The rectangle holds edges, not a size: x 100, y 200, width 2 and height 20 give 100, 200,
    // 102, 220.
    cursor_ = host::Rect{x, y, x + w, y + h};
}

void IbusContext::set_content_type(std::uint32_t purpose, std::uint32_t hints) {
    // The purpose is one value while the hints are bits, hence the two kinds of test. The flag is
    // worked out anew each time, so a field that stops being private is usable again.
    private_ = purpose == IBUS_INPUT_PURPOSE_PASSWORD || purpose == IBUS_INPUT_PURPOSE_PIN ||
               (hints & IBUS_INPUT_HINT_PRIVATE) != 0;
}

std::optional<std::int32_t> IbusContext::compartment(host::Compartment which) {
    // A private field disables the keyboard as a password box does.
    if (which == host::Compartment::KeyboardDisabled) return private_ ? 1 : 0;
    // Other compartments read as zero, not as missing.
    return 0;
}

// The engine's address serves as the id, so two contexts on different engines count as different
// documents.
std::optional<std::uint64_t> IbusContext::document_id() {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(engine_));
}

std::optional<IbusContext::Surrounding> IbusContext::surrounding() const {
    // No value means the text is unknown, which callers must tell apart from a known but empty
    // text.
    if (engine_ == nullptr || (capabilities_ & IBUS_CAP_SURROUNDING_TEXT) == 0) return std::nullopt;
    IBusText* text = nullptr;
    guint cursor = 0;
    guint anchor = 0;
    ibus_engine_get_surrounding_text(engine_, &text, &cursor, &anchor);
    if (text == nullptr) return std::nullopt;
    Surrounding out;
    // IBus counts the cursor and anchor in characters, so the text is decoded to one element per
    // character and both can index it directly. In UTF-8 an accented letter before the cursor
    // would shift them.
    out.text = base::text::decode_utf32(ibus_text_get_text(text) != nullptr ? ibus_text_get_text(text) : "");
    // The client's positions may lie beyond the text it sent. Clamping keeps later indexing and
    // substr in range: a cursor of 9 in 5 characters becomes 5.
    out.cursor = std::min<std::size_t>(cursor, out.text.size());
    out.anchor = std::min<std::size_t>(anchor, out.text.size());
    return out;
}

void IbusContext::show_preedit() {
    if (engine_ == nullptr) return;
    IBusText* text = text_of(preedit_);
    // Preedit positions are characters, not bytes, so the length is counted in scalars. The caret
    // is held to it below: 5 in a text of 3 becomes 3.
    const auto length = static_cast<guint>(base::text::count_scalars(preedit_));
    if (underlined_ && length > 0) ibus_text_append_attribute(text, IBUS_ATTR_TYPE_UNDERLINE, IBUS_ATTR_UNDERLINE_SINGLE, 0, length);
    // The caret where the engine has it, else at the end, as the composition
    // puts it. The text service commits what is composed when the focus
    // leaves: the client must not commit it a second time.
    const auto caret = static_cast<guint>(std::min<std::uint64_t>(caret_.value_or(length), length));
    // An empty preedit is sent as not visible.
    ibus_engine_update_preedit_text_with_mode(engine_, text, caret, preedit_.empty() ? FALSE : TRUE,
                                              IBUS_ENGINE_PREEDIT_CLEAR);
}

void IbusContext::set_preedit_caret(std::optional<std::uint64_t> caret) {
    // An unchanged caret costs no redraw. One set while nothing is composed is stored but not
    // shown, and start_composition drops it.
    if (caret == caret_) return;
    caret_ = caret;
    if (composition_) show_preedit();
}

// This clears what the client shows and leaves preedit_ alone, so callers that want the text
// committed take it out first.
void IbusContext::hide_preedit() {
    if (engine_ == nullptr) return;
    ibus_engine_update_preedit_text_with_mode(engine_, text_of(""), 0, FALSE, IBUS_ENGINE_PREEDIT_CLEAR);
}

void IbusContext::commit(std::string_view text) {
    if (engine_ == nullptr || text.empty()) return;
    ibus_engine_commit_text(engine_, text_of(text));
}

// The client ended the composition, so the service has to be told. In end_composition the service
// does it itself and the callback is dropped.
void IbusContext::end_by_client() {
    if (!composition_) return;
    // The text is moved out and the state reset before IBus is called, so a call that comes back
    // in finds no composition to end a second time.
    const std::string text = std::exchange(preedit_, std::string());
    composition_.reset();
    underlined_ = false;
    hide_preedit();
    commit(text);
    // The callback is taken out first, so it runs once, and it runs last: if it starts a new
    // composition, nothing here overwrites that state afterwards.
    if (auto terminated = std::exchange(terminated_, nullptr)) terminated();
}

// The document during one edit: the preedit, the commit and what the client
// says of the text around the caret.
class IbusEdit final : public host::Edit {
public:
    // The host may be null; just the caret moves need it.
    IbusEdit(IbusContext& context, IbusHost* host) : context_(context), host_(host) {}

    base::Result<std::shared_ptr<host::Composition>, host::HostError> start_composition(
        std::function<void()> terminated) override {
        // A new composition replaces whatever the context held, and a handle to the earlier one
        // then fails the address check. Nothing is drawn until text is set.
        auto composition = std::make_shared<IbusComposition>();
        context_.composition_ = composition;
        context_.terminated_ = std::move(terminated);
        context_.preedit_.clear();
        context_.underlined_ = false;
        context_.caret_.reset();
        return std::shared_ptr<host::Composition>(composition);
    }
    host::Status set_composition_text(host::Composition& composition, std::string_view text) override {
        // A handle that has ended is refused before any state changes, so it cannot alter the
        // composition that followed it.
        if (&composition != context_.composition_.get()) return host::fail("the composition has ended");
        context_.preedit_ = std::string(text);
        context_.show_preedit();
        return host::ok();
    }
    host::Status mark_composition(host::Composition& composition) override {
        if (&composition != context_.composition_.get()) return host::fail("the composition has ended");
        // The mark is remembered in the context, so text set later in the same composition is
        // underlined too.
        context_.underlined_ = true;
        context_.show_preedit();
        return host::ok();
    }
    host::Status end_composition(host::Composition& composition) override {
        if (&composition != context_.composition_.get()) return host::fail("the composition has ended");
        // The composed text stays in the document: IBus has it only once
        // it is committed.
        const std::string text = std::exchange(context_.preedit_, std::string());
        // This may drop the last reference to the composition, so the parameter is not used from
        // here on.
        context_.composition_.reset();
        context_.terminated_ = nullptr;
        context_.underlined_ = false;
        context_.caret_.reset();
        context_.hide_preedit();
        // The commit comes after the preedit is hidden, so the client does not show the same text
        // twice.
        context_.commit(text);
        return host::ok();
    }
    host::Status insert_at_selection(std::string_view text) override {
        context_.commit(text);
        return host::ok();
    }
    host::Status move_caret(std::int32_t delta) override {
        // IBus moves no caret in the client: the arrow keys do.
        if (delta == 0 || host_ == nullptr) return host::ok();
        // The value is widened before it is negated, since the lowest 32-bit number has no
        // positive counterpart in 32 bits. A delta of -3 gives 3 presses to the left.
        const auto count = static_cast<std::uint32_t>(delta < 0 ? -std::int64_t{delta} : std::int64_t{delta});
        (void)host_->send_arrow_keys(delta > 0, count);
        return host::ok();
    }
    std::optional<char32_t> next_character() override {
        auto around = context_.surrounding();
        // A cursor at the end of the text has no character after it. The cursor was clamped, so
        // any smaller value is a valid index.
        if (!around || around->cursor >= around->text.size()) return std::nullopt;
        return around->text[around->cursor];
    }
    std::optional<std::u16string> text_before_caret(std::size_t limit) override {
        auto around = context_.surrounding();
        if (!around) return std::nullopt;
        // With a selection, the text before it is meant, whichever end the cursor is on: cursor 5
        // and anchor 2 give the first 2 characters.
        const std::size_t start = std::min(around->cursor, around->anchor);
        if (start == 0) return std::nullopt;
        std::u16string before = base::text::utf8_to_utf16(base::text::encode_utf32(std::u32string_view(around->text).substr(0, start)));
        // The limit counts UTF-16 units, and the end nearest the caret is kept: "hello" with a
        // limit of 3 gives "llo".
        if (before.size() > limit) before.erase(0, before.size() - limit);
        return before;
    }
    std::optional<std::u16string> selection_text(std::size_t limit) override {
        auto around = context_.surrounding();
        if (!around || around->cursor == around->anchor) return std::nullopt;
        // The anchor may lie on either side of the cursor, so the two are put in order before the
        // length is taken.
        const std::size_t start = std::min(around->cursor, around->anchor);
        const std::size_t end = std::max(around->cursor, around->anchor);
        std::u16string selected =
            base::text::utf8_to_utf16(base::text::encode_utf32(std::u32string_view(around->text).substr(start, end - start)));
        // Here the start is kept, unlike in text_before_caret: "hello" with a limit of 3 gives
        // "hel".
        if (selected.size() > limit) selected.resize(limit);
        return selected;
    }
    std::vector<std::int32_t> input_scopes() override {
        // The password scope is what the text service knows private fields by.
        if (context_.private_) return {tsf::surrounding::private_input_scopes.front()};
        return {};
    }
    // Whatever extent is asked for, the answer is the cursor rectangle the client last reported.
    std::optional<host::Rect> text_extent(host::Extent) override { return context_.cursor_; }

private:
    IbusContext& context_;
    IbusHost* host_;
};

namespace {
// Set by the host's constructor and cleared by its destructor. Edits get it from here to send
// arrow keys; while it is null, move_caret does nothing.
IbusHost* the_host = nullptr;
}

// The session runs at once, before this returns, and its status is the result. The edit lives on
// this stack frame, so a session must not keep a reference to it.
host::Status IbusContext::request_edit_session(bool, std::function<host::Status(host::Edit&)> session) {
    if (engine_ == nullptr) return host::fail("the input context is gone");
    // Keep this context alive through a session that ends it.
    auto self = shared_from_this();
    IbusEdit edit(*this, the_host);
    return session(edit);
}

// ------------------------------------------------------------- lookup table

CandidateDrawer choose_candidate_drawer(const char* setting, const char* session_type, const char* wayland_display,
                                        const char* x_display) {
    // An empty variable counts as one that is not set.
    auto set = [](const char* v) { return v != nullptr && *v != '\0'; };
    const bool x11 = set(x_display);
    const std::string_view chosen = set(setting) ? std::string_view(setting) : std::string_view();
    if (chosen == "panel") return CandidateDrawer::Panel;
    // The engine's own window needs an X display, so without one this setting still yields the
    // panel.
    if (chosen == "engine") return x11 ? CandidateDrawer::Engine : CandidateDrawer::Panel;
    // Either sign of Wayland is enough, because such a session often sets DISPLAY as well for X
    // programs. Without a setting, type "wayland" with DISPLAY ":0" gives the panel; type "x11"
    // with DISPLAY ":0" and no WAYLAND_DISPLAY gives the engine. An unknown setting is decided
    // here too.
    const bool wayland = (set(session_type) && std::string_view(session_type) == "wayland") || set(wayland_display);
    return x11 && !wayland ? CandidateDrawer::Engine : CandidateDrawer::Panel;
}

std::string candidate_setting(const char* variable, const std::optional<std::filesystem::path>& config_file) {
    // The environment variable wins over the file and is passed on unchecked. An empty result
    // leaves the choice to choose_candidate_drawer.
    if (variable != nullptr && *variable != '\0') return variable;
    if (!config_file) return {};
    // A file that does not read gives the defaults, as everywhere else.
    auto config = platform::config::load(*config_file);
    if (!config) return {};
    switch (config->general.ibus_candidates) {
        case platform::config::IbusCandidates::Engine: return "engine";
        case platform::config::IbusCandidates::Panel: return "panel";
        case platform::config::IbusCandidates::Auto: break;
    }
    return {};
}

CandidateDrawer candidate_drawer_from_environment() {
    const std::string setting =
        candidate_setting(std::getenv("VELTRANA_IBUS_CANDIDATES"), platform::config::config_path());
    return choose_candidate_drawer(setting.c_str(), std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"),
                                   std::getenv("DISPLAY"));
}

host::Status LookupTable::begin_element(std::shared_ptr<host::CandidateElement> element, bool& show,
                                        std::uint32_t& id) {
    // Shown: the text service reports the caret (IBus's cursor location) and
    // the engine draws its window there; else IBus's panel draws them.
    show = drawer == CandidateDrawer::Engine;
    element_ = std::move(element);
    // Every list gets a fresh id, so a late update or end for an earlier list does not touch this
    // one. Nothing is drawn until the first refresh.
    id_ = next_id_++;
    id = id_;
    return host::ok();
}

host::Status LookupTable::update_element(std::uint32_t id) {
    if (id != id_ || !element_) return host::fail("no such candidate list");
    refresh();
    return host::ok();
}

void LookupTable::end_element(std::uint32_t id) {
    if (id != id_) return;
    element_.reset();
    // The list is dropped even when no context has the focus; there is then just no table to hide.
    if (auto context = target ? target() : nullptr; context && context->engine() != nullptr) {
        ibus_engine_hide_lookup_table(context->engine());
    }
}

// Called when the list changes and again when a context gains the focus, so the newly focused
// engine receives the current list.
void LookupTable::refresh() {
    auto context = target ? target() : nullptr;
    if (!context || context->engine() == nullptr || !element_) return;
    // The caret is set before the drawer is looked at, because IBus shows the preedit whichever
    // side draws the candidates.
    context->set_preedit_caret(element_->composition_cursor);
    if (element_->shown) {
        // The engine's window shows them: the panel's table stays hidden.
        ibus_engine_hide_lookup_table(context->engine());
        return;
    }
    const auto& candidates = element_->candidates;
    // The engine pages: the table holds the one page it sent.
    const auto size = static_cast<guint>(std::clamp<std::size_t>(candidates.size(), 1, 16));
    // The page size was held to 1 through 16, the sizes IBus accepts, so an empty list still makes
    // a valid table.
    IBusLookupTable* table = ibus_lookup_table_new(size, 0, TRUE, FALSE);
    for (std::size_t i = 0; i < candidates.size() && i < 16; ++i) {
        ibus_lookup_table_append_candidate(table, text_of(candidates[i]));
        // Rows are labelled as the digit keys lie: index 0 gives "1", index 8 gives "9" and index
        // 9 gives "0". Later rows get no label here.
        const char label[2] = {static_cast<char>(i < 9 ? '1' + i : '0'), 0};
        if (i < 10) ibus_lookup_table_set_label(table, static_cast<guint>(i), ibus_text_new_from_string(label));
    }
    // Without this check, size minus one would wrap around on an empty list. A selection of 7
    // among 5 candidates becomes 4.
    if (!candidates.empty()) {
        ibus_lookup_table_set_cursor_pos(table, std::min<guint>(element_->selection, static_cast<guint>(candidates.size() - 1)));
    }
    ibus_engine_update_lookup_table(context->engine(), table, candidates.empty() ? FALSE : TRUE);
}

// ---------------------------------------------------------------- the host

namespace {

// Tells the panel whenever the button's text changes.
class PropertySink final : public host::LangBarItemSink {
public:
    // The sink keeps a plain reference, so the host must outlive every holder of the sink.
    explicit PropertySink(IbusHost& host) : host_(host) {}
    void on_update(std::uint32_t) override { host_.register_properties(); }

private:
    IbusHost& host_;
};

// Allocated by start_timer and owned by the GLib source, which hands it to free_timer when the
// source is removed.
struct TimerData {
    std::function<void()> tick;
};

gboolean on_timer(gpointer data) {
    auto* timer = static_cast<TimerData*>(data);
    // The tick may stop its own timer, which frees the data: a copy runs.
    auto tick = timer->tick;
    if (tick) tick();
    // The timer repeats until stop_timer. If the tick has removed its own source, this value does
    // not revive it.
    return G_SOURCE_CONTINUE;
}

void free_timer(gpointer data) { delete static_cast<TimerData*>(data); }

}  // namespace

IbusHost::IbusHost() {
    program = std::string("veltrana-ibus");
    system_engine = true;
    has_focus = false;
    focus = nullptr;
    // The menu shows through the panel, which needs no window of ours.
    view_window = {host::MenuWindow::Kind::Found, 1};
    thread_foreground_window = 1;
    // The focused context is looked up at each call, not captured, so the table follows the focus.
    table_.target = [this] { return focused_; };
    // The environment and the config file are read once here, not for each list.
    table_.drawer = candidate_drawer_from_environment();
    the_host = this;
}

IbusHost::~IbusHost() {
    // Removing a source also frees its data. A timer left in the main loop could tick into a host
    // that is gone.
    for (auto& [id, source] : sources_) g_source_remove(source);
    // If another host has registered itself since, its pointer is left in place.
    if (the_host == this) the_host = nullptr;
}

void IbusHost::add_context(const std::shared_ptr<IbusContext>& context) { contexts_[context->engine()] = context; }

void IbusHost::remove_context(IBusEngine* engine) {
    auto found = contexts_.find(engine);
    if (found == contexts_.end()) return;
    // Others may still hold the context after it leaves the map, so it is detached from the engine
    // first. Unlike focus_out, this does not tell the service about the lost focus.
    found->second->detach();
    if (focused_ == found->second) {
        focused_.reset();
        focus = nullptr;
        has_focus = false;
    }
    contexts_.erase(found);
}

std::shared_ptr<IbusContext> IbusHost::context_of(IBusEngine* engine) const {
    auto found = contexts_.find(engine);
    return found == contexts_.end() ? nullptr : found->second;
}

// Run at the end of each handled key, panel press and property click, so that nothing recorded for
// one event is carried into the next.
void IbusHost::forget_records() {
    keys.clear();
    compartment_writes.clear();
    menus.clear();
}

// Modifiers may be pressed or released while another window has the focus, so the pressed set is
// corrected from the state that comes with each key.
void IbusHost::sync_modifiers(const HeldModifiers& held, std::uint32_t virtual_key) {
    struct Group {
        std::uint32_t generic, left, right;
        bool down;
    };
    const Group groups[] = {
        {vk::shift, vk::lshift, vk::rshift, held.shift},
        {vk::control, vk::lcontrol, vk::rcontrol, held.ctrl},
        {vk::menu, vk::lmenu, vk::rmenu, held.alt},
    };
    for (const auto& g : groups) {
        // IBus reports the state from before the event: a Shift press arrives without the Shift
        // bit. The key in hand is therefore left to key_down and key_up.
        if (virtual_key == g.left || virtual_key == g.right || virtual_key == g.generic) continue;
        if (!g.down) {
            pressed.erase(g.generic);
            pressed.erase(g.left);
            pressed.erase(g.right);
        } else if (!pressed.contains(g.generic)) {
            // The state does not tell the side, so the left key stands in. A group already held is
            // not touched, which keeps a known right key.
            pressed.insert(g.generic);
            pressed.insert(g.left);
        }
    }
    // The Windows key has no generic code, so either side counts as held.
    if (virtual_key != vk::lwin && virtual_key != vk::rwin) {
        if (!held.win) {
            pressed.erase(vk::lwin);
            pressed.erase(vk::rwin);
        } else if (!pressed.contains(vk::lwin) && !pressed.contains(vk::rwin)) {
            pressed.insert(vk::lwin);
        }
    }
    // Caps Lock is a state rather than a held key, so it goes into the toggled set.
    if (held.caps) {
        toggled.insert(vk::capital);
    } else {
        toggled.erase(vk::capital);
    }
}

bool IbusHost::process_key(tsf::TextService& service, IBusEngine* engine, std::uint32_t keysym, std::uint32_t,
                           std::uint32_t state) {
    const auto mapped = map_keysym(keysym);
    // A keysym without a mapping is not eaten, so the client handles it.
    if (!mapped) return false;
    auto context = context_of(engine);
    if (!context) return false;
    // A key can arrive before the focus event does; the context must be focused before the service
    // sees the key.
    if (focused_ != context) focus_in(service, engine);

    const HeldModifiers held = modifiers_of(state);
    sync_modifiers(held, mapped->virtual_key);
    // Zero marks that no character key is in hand, so key_character does not use the IBus
    // character for a modifier.
    current_key_ = tsf::host::is_modifier_key(mapped->virtual_key) ? 0 : mapped->virtual_key;
    current_character_ = mapped->character;
    const std::uint32_t reported = mapped->virtual_key;

    bool eaten = false;
    if (held.release) {
        // A release is eaten exactly when its last press was, so the client never gets half of a
        // pair. What key_up returns does not matter here.
        eaten = eaten_.erase(reported) > 0;
        key_up(service, reported);
    } else {
        // A press of a key that is down already is the keyboard's repeat.
        const bool repeat = pressed.contains(reported);
        // The low bit is a repeat count of one, as in a Windows key message; the other flag marks
        // a key that was down before.
        const std::uint32_t lparam = 1u | (repeat ? tsf::mode::lparam_previous_down : 0u);
        eaten = key_down(service, reported, lparam);
        if (eaten) {
            // A repeat can be answered differently from the first press, and the latest answer
            // decides about the release.
            eaten_.insert(reported);
        } else {
            eaten_.erase(reported);
        }
    }
    // The IBus character holds for this key alone; later lookups must not find it.
    current_key_ = 0;
    current_character_.reset();
    forget_records();
    return eaten;
}

void IbusHost::press_for_panel(tsf::TextService& service, IBusEngine* engine, std::uint32_t virtual_key) {
    if (!context_of(engine)) return;
    if (focused_ != context_of(engine)) focus_in(service, engine);
    // No keysym comes with such a press, so current_key_ stays zero and key_character falls back
    // to the base class.
    type(service, virtual_key);
    forget_records();
}

void IbusHost::focus_in(tsf::TextService& service, IBusEngine* engine) {
    auto context = context_of(engine);
    if (!context) return;
    // The old context loses the focus first, so its composition is committed to its own client and
    // not to the new one.
    if (focused_ && focused_ != context) focus_out(service, focused_->engine());
    focused_ = context;
    focus = context;
    has_focus = true;
    // The context is in place by now, because the service may edit or ask for it during this call.
    tsf::key_sink::set_focus(service, true);
    register_properties();
    table_.refresh();
}

void IbusHost::focus_out(tsf::TextService& service, IBusEngine* engine) {
    auto context = context_of(engine);
    // A focus-out that arrives after another context took over is ignored and does not clear the
    // new focus.
    if (!context || focused_ != context) return;
    // What is composed is committed while the context still takes it.
    tsf::key_sink::set_focus(service, false);
    if (context->engine() != nullptr) ibus_engine_hide_lookup_table(context->engine());
    has_focus = false;
    focused_.reset();
    focus = nullptr;
    // Releases of keys eaten here may go elsewhere, so a later release is not taken for one of
    // them.
    eaten_.clear();
}

void IbusHost::activate_property(tsf::TextService&, IBusEngine* engine, std::string_view name) {
    if (!button_ || !context_of(engine)) return;
    const auto [x, y] = cursor_position();
    if (name == mode_property) {
        button_->on_click(false, x, y);
    } else if (name.starts_with(menu_prefix)) {
        const std::string id(name.substr(menu_prefix.size()));
        // Text without digits gives 0, which stands for no choice; "menu.3" gives 3. The choice
        // must be set before the click, since track_popup_menu returns it, and is cleared after so
        // that it does not answer a later menu.
        menu_choice_ = static_cast<std::uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
        if (menu_choice_ != 0) button_->on_click(true, x, y);
        menu_choice_ = 0;
    }
    // The whole list is sent again so that the label and check marks show the result of the click.
    register_properties();
    forget_records();
}

void IbusHost::register_properties() {
    if (!focused_ || focused_->engine() == nullptr || !button_) return;
    // Without a service there is no state to build the menu from, and just the mode property is
    // registered.
    tsf::TextService* service = this->service != nullptr ? this->service : tsf::current_service();

    IBusPropList* list = ibus_prop_list_new();
    IBusProperty* mode = ibus_property_new(std::string(mode_property).c_str(), PROP_TYPE_NORMAL, text_of(button_->text()),
                                           nullptr, text_of(button_->tooltip()), TRUE, TRUE, PROP_STATE_UNCHECKED, nullptr);
    ibus_property_set_symbol(mode, text_of(button_->text()));
    ibus_prop_list_append(list, mode);

    if (service != nullptr) {
        IBusPropList* items = ibus_prop_list_new();
        int separators = 0;
        for (const auto& item : tsf::button::menu_items(tsf::button::menu_state(*service))) {
            if (item.separator) {
                // Property keys must differ within the list, so separators are numbered:
                // "separator.1", "separator.2". They lack the menu prefix, so activate_property
                // does not take them for choices.
                const std::string key = "separator." + std::to_string(++separators);
                ibus_prop_list_append(items, ibus_property_new(key.c_str(), PROP_TYPE_SEPARATOR, nullptr, nullptr, nullptr,
                                                               TRUE, TRUE, PROP_STATE_UNCHECKED, nullptr));
                continue;
            }
            // These ids have to match the ones menu_items hands out: 1 and 2 exclude each other,
            // while 3 and 4 switch on and off. Other items are plain commands.
            const bool choice = item.id == 1 || item.id == 2;
            const bool toggle = item.id == 3 || item.id == 4;
            const IBusPropType type = choice ? PROP_TYPE_RADIO : toggle ? PROP_TYPE_TOGGLE : PROP_TYPE_NORMAL;
            const std::string key = std::string(menu_prefix) + std::to_string(item.id);
            ibus_prop_list_append(items, ibus_property_new(key.c_str(), type, text_of(item.text), nullptr, nullptr,
                                                           item.grayed ? FALSE : TRUE, TRUE,
                                                           item.checked ? PROP_STATE_CHECKED : PROP_STATE_UNCHECKED,
                                                           nullptr));
        }
        IBusProperty* menu = ibus_property_new(std::string(menu_property).c_str(), PROP_TYPE_MENU,
                                               text_of(button_->tooltip()), nullptr, text_of(button_->tooltip()), TRUE,
                                               TRUE, PROP_STATE_UNCHECKED, items);
        ibus_prop_list_append(list, menu);
    }
    ibus_engine_register_properties(focused_->engine(), list);
}

std::optional<char32_t> IbusHost::key_character(std::uint32_t virtual_key) {
    // The character IBus reports for the key in hand, with the user's own
    // layout, unless a command modifier makes it a shortcut.
    if (virtual_key == current_key_ && current_character_ && !key_pressed(vk::control) && !key_pressed(vk::menu)) {
        return current_character_;
    }
    // Also reached for a key other than the one in hand, such as a lookup made outside
    // process_key.
    return MemoryHost::key_character(virtual_key);
}

std::uint32_t IbusHost::send_arrow_keys(bool right, std::uint32_t count) {
    if (!focused_ || focused_->engine() == nullptr) return 0;
    const guint keysym = right ? IBUS_KEY_Right : IBUS_KEY_Left;
    // Each move is a press followed by its release. A count of 100 stops at 64.
    for (std::uint32_t i = 0; i < std::min(count, max_arrow_keys); ++i) {
        ibus_engine_forward_key_event(focused_->engine(), keysym, 0, 0);
        ibus_engine_forward_key_event(focused_->engine(), keysym, 0, IBUS_RELEASE_MASK);
    }
    // No Shift is released around them: IBus forwards the keys as they are.
    return 0;
}

host::Status IbusHost::add_lang_bar_item(std::shared_ptr<host::LangBarItem> item) {
    if (auto* mode_button = dynamic_cast<tsf::ModeButton*>(item.get())) {
        mode_button->advise_sink(std::make_shared<PropertySink>(*this));
    }
    // There is one slot, so a later item replaces the earlier one. It is stored before
    // registering, because register_properties returns early without a button.
    button_ = std::move(item);
    register_properties();
    return host::ok();
}

void IbusHost::remove_lang_bar_item(const std::shared_ptr<host::LangBarItem>& item) {
    // Removing an item that has already been replaced leaves the current one in place.
    if (button_ == item) button_.reset();
}

std::uint32_t IbusHost::track_popup_menu(std::uint64_t, std::span<const host::MenuItem> items, std::int32_t,
                                         std::int32_t) {
    // The span only borrows the items, so they are copied. Outside a menu property's click the
    // value returned is 0, no choice.
    menu_items_.assign(items.begin(), items.end());
    // The panel showed the menu already; the item it activated is the choice.
    return menu_choice_;
}

base::Result<std::uint64_t, host::HostError> IbusHost::start_timer(std::chrono::milliseconds period,
                                                                 std::function<void()> tick) {
    auto* data = new TimerData{std::move(tick)};
    // An interval of 0 would fire on every turn of the main loop, so the shortest is one
    // millisecond.
    const auto interval = static_cast<guint>(std::max<std::int64_t>(period.count(), 1));
    const guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, interval, on_timer, data, free_timer);
    if (source == 0) return base::err(host::HostError{"the main loop took no timer"});
    // Callers get an id of the host's own, counted up and mapped to the GLib source.
    const std::uint64_t id = next_source_++;
    sources_[id] = source;
    return id;
}

void IbusHost::stop_timer(std::uint64_t timer) {
    auto found = sources_.find(timer);
    if (found == sources_.end()) return;
    // This runs free_timer on the data, even when called from inside the tick. The entry is erased
    // with it, so a second stop finds nothing and GLib is not asked to remove a source twice.
    g_source_remove(found->second);
    sources_.erase(found);
}

}  // namespace veltrana::ibus_host
