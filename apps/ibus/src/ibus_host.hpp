#pragma once
// The text service's host on IBus. IBus has no document the text service
// could edit: an engine shows a preedit, commits text and draws candidates
// through IBus's panel, and reads the text around the caret when the client
// offers it. Each IBus engine object (one per input context) is one Context
// here; the whole program is the text service's one thread. The keyboard
// state, compartments and preserved keys are kept as the memory host keeps
// them; what IBus shows or does is mapped here.

#include <filesystem>
#include <optional>
#include <string>
#include <ibus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/memory_host.hpp"
#include "keys.hpp"
#include "service/state.hpp"

namespace veltrana::ibus_host {

class IbusComposition;

// One input context of a client, seen through its IBus engine object.
class IbusContext final : public tsf::host::Context, public std::enable_shared_from_this<IbusContext> {
public:
    explicit IbusContext(IBusEngine* engine) : engine_(engine) {}

    IBusEngine* engine() const { return engine_; }
    // The engine object went away: later calls show nothing.
    void detach() { engine_ = nullptr; }

    // ---- what the client told
    void set_cursor_location(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    std::optional<tsf::host::Rect> cursor_location() const { return cursor_; }
    void set_content_type(std::uint32_t purpose, std::uint32_t hints);
    // A password or PIN field, or one whose client asks for private input.
    bool private_input() const { return private_; }
    void set_capabilities(std::uint32_t caps) { capabilities_ = caps; }

    // ---- the composition, as the text service left it
    bool composing() const { return composition_ != nullptr; }
    const std::string& preedit() const { return preedit_; }
    // Where the engine puts the caret inside the preedit, in characters;
    // none puts it at the end.
    void set_preedit_caret(std::optional<std::uint64_t> caret);
    // The client dropped or took the preedit (a reset, a click elsewhere):
    // the text stays as committed, and the text service is told, as it is
    // when an application ends a composition on its own.
    void end_by_client();

    // ---- Context
    std::optional<std::int32_t> compartment(tsf::host::Compartment which) override;
    std::optional<std::uint64_t> document_id() override;
    bool transitory() override { return false; }
    std::optional<char32_t> control_next_character() override { return std::nullopt; }
    tsf::host::Status request_edit_session(bool read_write,
                                           std::function<tsf::host::Status(tsf::host::Edit&)> session) override;

private:
    friend class IbusEdit;

    void show_preedit();
    void hide_preedit();
    void commit(std::string_view text);
    // The client's text around the caret, when it offers it.
    struct Surrounding {
        std::u32string text;
        std::size_t cursor = 0;
        std::size_t anchor = 0;
    };
    std::optional<Surrounding> surrounding() const;

    IBusEngine* engine_;
    std::optional<tsf::host::Rect> cursor_;
    bool private_ = false;
    std::uint32_t capabilities_ = 0;

    std::shared_ptr<IbusComposition> composition_;
    std::function<void()> terminated_;
    std::string preedit_;
    bool underlined_ = false;
    std::optional<std::uint64_t> caret_;
};

// Who draws the candidates: the engine's own window, placed at the caret
// rectangle IBus reports, or IBus's panel as its lookup table.
enum class CandidateDrawer : std::uint8_t { Engine, Panel };

// The setting's word: VELTRANA_IBUS_CANDIDATES when set and not empty (it
// overrides the file), else the configuration's [general] ibus_candidates
// ("engine", "panel", empty for "auto" or a file that cannot be read).
std::string candidate_setting(const char* variable, const std::optional<std::filesystem::path>& config_file);

// The drawer for a session. The setting ("engine" or "panel", see
// candidate_setting) wins where it can be honoured: the engine's
// window needs an X display. Without it, the engine's window on an X11
// session, IBus's panel on a Wayland one (whose clients report caret
// rectangles the engine cannot place a window by) or without a display.
// Null pointers stand for unset variables.
CandidateDrawer choose_candidate_drawer(const char* setting, const char* session_type, const char* wayland_display,
                                        const char* x_display);
// The drawer from this process's environment and the user's configuration
// file, read once.
CandidateDrawer candidate_drawer_from_environment();

// The candidate list the text service publishes, drawn by IBus's panel as
// its lookup table, or by the engine when it is the drawer.
class LookupTable final : public tsf::host::UiElementManager {
public:
    // The context whose engine shows the table; null shows nothing.
    std::function<std::shared_ptr<IbusContext>()> target;
    CandidateDrawer drawer = CandidateDrawer::Panel;

    tsf::host::Status begin_element(std::shared_ptr<tsf::host::CandidateElement> element, bool& show,
                                    std::uint32_t& id) override;
    tsf::host::Status update_element(std::uint32_t id) override;
    void end_element(std::uint32_t id) override;

    // The element shown now; null when none.
    std::shared_ptr<tsf::host::CandidateElement> current() const { return element_; }
    // Shows the element again (after a focus change).
    void refresh();

private:
    std::shared_ptr<tsf::host::CandidateElement> element_;
    std::uint32_t id_ = 0;
    std::uint32_t next_id_ = 1;
};

class IbusHost final : public tsf::host::MemoryHost {
public:
    IbusHost();
    ~IbusHost() override;

    // ---- from the engine objects
    void add_context(const std::shared_ptr<IbusContext>& context);
    void remove_context(IBusEngine* engine);
    std::shared_ptr<IbusContext> context_of(IBusEngine* engine) const;
    std::shared_ptr<IbusContext> focused() const { return focused_; }

    // One key event as IBus delivers it; true when the key is eaten.
    bool process_key(tsf::TextService& service, IBusEngine* engine, std::uint32_t keysym, std::uint32_t keycode,
                     std::uint32_t state);
    // A key typed on behalf of the panel (a page button, a candidate row).
    void press_for_panel(tsf::TextService& service, IBusEngine* engine, std::uint32_t virtual_key);
    void focus_in(tsf::TextService& service, IBusEngine* engine);
    void focus_out(tsf::TextService& service, IBusEngine* engine);
    // A property of the panel was activated.
    void activate_property(tsf::TextService& service, IBusEngine* engine, std::string_view name);
    // Shows the button and the menu as properties of the focused engine.
    void register_properties();

    // ---- Host, where IBus differs from the memory host
    std::optional<char32_t> key_character(std::uint32_t virtual_key) override;
    std::uint32_t send_arrow_keys(bool right, std::uint32_t count) override;
    tsf::host::UiElementManager* ui_element_manager() override { return &table_; }
    tsf::host::Status add_lang_bar_item(std::shared_ptr<tsf::host::LangBarItem> item) override;
    void remove_lang_bar_item(const std::shared_ptr<tsf::host::LangBarItem>& item) override;
    std::uint32_t track_popup_menu(std::uint64_t window, std::span<const tsf::host::MenuItem> items, std::int32_t x,
                                   std::int32_t y) override;
    base::Result<std::uint64_t, tsf::host::HostError> start_timer(std::chrono::milliseconds period,
                                                                std::function<void()> tick) override;
    void stop_timer(std::uint64_t timer) override;

    LookupTable& table() { return table_; }

private:
    // The modifiers IBus says are held win over what the events seen so far
    // left: a release can be lost to a focus change.
    void sync_modifiers(const HeldModifiers& held, std::uint32_t virtual_key);
    // The record of every key and write the memory host keeps is not kept
    // here, where keys come for as long as the session lasts.
    void forget_records();
    // Keys whose press was eaten: their release is eaten too.
    std::set<std::uint32_t> eaten_;

    std::map<IBusEngine*, std::shared_ptr<IbusContext>> contexts_;
    std::shared_ptr<IbusContext> focused_;
    LookupTable table_;
    std::shared_ptr<tsf::host::LangBarItem> button_;
    // The menu item the panel activated, answered by the next menu.
    std::uint32_t menu_choice_ = 0;
    std::vector<tsf::host::MenuItem> menu_items_;
    // The key being handled, with the character IBus gave it.
    std::uint32_t current_key_ = 0;
    std::optional<char32_t> current_character_;
    std::map<std::uint64_t, guint> sources_;
    std::uint64_t next_source_ = 1;
};

}  // namespace veltrana::ibus_host
