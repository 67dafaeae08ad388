#pragma once
// The state of the UI thread: the history connection of the panel, the
// result list and the selection, the editor and the context menu, the link
// to the sync service and the request that shows or hides the panel window.
// Background threads never touch it: they send Signal values on its
// channel; the views turn input into Message values. Clipboard writes,
// pastes and the return of the focus run as jobs on threads of their own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "clipboard_app/link.hpp"
#include "clipboard_app/startup.hpp"
#include "clipboard_app/system/app_icons.hpp"
#include "clipboard_app/system/clipboard_port.hpp"
#include "clipboard_app/system/neon/neon.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-base/channel/channel.hpp"
#include "veltrana-clipboard-sync/service.hpp"
#include "veltrana-clipboard/content.hpp"
#include "veltrana-clipboard/panel.hpp"
#include "veltrana-clipboard/settings.hpp"
#include "veltrana-clipboard/store.hpp"

namespace veltrana::clipboard_app {

struct Captured {
    clipboard::ClipContent content;
};
struct SettingsChanged {
    clipboard::ClipboardSettings settings;
};
struct SyncSignal {
    clipboard_sync::Event event;
};
// The hot key or the tray: show the panel, or hide it when shown.
struct Toggle {
    std::optional<std::uint32_t> held_key;
    system::WindowId previous_window = 0;
    clipboard::panel::Area work_area;
    float scale = 1;
};
using Signal = std::variant<Captured, SettingsChanged, SyncSignal, Toggle>;

struct WindowRequest {
    enum class Kind : std::uint8_t { Show = 1, Hide = 2, None = 3 };
    Kind kind = Kind::None;
    clipboard::panel::Point start;
    clipboard::panel::Rect rect;
    // The monitor's scale the rectangle was made for.
    float scale = 1;
    friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

namespace message {
struct SearchText {
    std::string text;
};
struct MoveSelection {
    bool next = true;
};
struct ActivateSelection {};
struct PasteItem {
    std::size_t row = 0;
};
struct CopyItem {
    std::size_t row = 0;
};
struct SetFilter {
    clipboard::store::KindFilter filter = clipboard::store::KindFilter::All;
};
struct OpenMenu {
    std::size_t row = 0;
    float x = 0, y = 0;
};
// 0 paste, 1 copy, 2 edit, 3 delete.
struct MenuAction {
    std::uint64_t action = 0;
};
struct CloseMenu {};
struct EditorText {
    std::string text;
};
struct SaveEdit {};
struct CancelEdit {};
struct HidePanel {};
struct OpenDevices {};
struct CloseDevices {};
struct SaveDeviceName {
    std::string name;
};
struct ShowPairingCode {};
// The address entry, holding the given address (a nearby device's, or empty).
struct BeginPairing {
    std::string address;
};
struct PairingFields {
    std::string address;
    std::string code;
};
struct ConnectPairing {};
struct CancelPairing {};
struct Unpair {
    std::string device_id;
};
}  // namespace message
using Message = std::variant<message::SearchText, message::MoveSelection, message::ActivateSelection,
                             message::PasteItem, message::CopyItem, message::SetFilter, message::OpenMenu,
                             message::MenuAction, message::CloseMenu, message::EditorText, message::SaveEdit,
                             message::CancelEdit, message::HidePanel, message::OpenDevices, message::CloseDevices,
                             message::SaveDeviceName, message::ShowPairingCode, message::BeginPairing,
                             message::PairingFields, message::ConnectPairing, message::CancelPairing,
                             message::Unpair>;

// The jobs that reach the clipboard and other windows; each returns at once.
class Jobs {
public:
    virtual ~Jobs() = default;
    virtual void paste(system::ItemContent item, system::WindowId target) = 0;
    virtual void copy_and_refocus(system::ItemContent item, system::WindowId target) = 0;
    virtual void refocus(system::WindowId target) = 0;
    virtual void copy(system::ItemContent item) = 0;
};

struct ContextMenu {
    std::size_t row = 0;
    float x = 0, y = 0;
};
struct Editor {
    std::string id;
    std::string text;
};
// The pairing form of the devices page: a code offered to the other
// device, or the other device's address and code typed here.
struct PairingForm {
    enum class Kind : std::uint8_t { None, CodeShown, AddressEntry };
    Kind kind = Kind::None;
    std::string code;     // the offered code, or the typed one
    std::string address;  // typed
};

class App {
public:
    App(RunInput input, std::function<std::int64_t()> now_ms, std::shared_ptr<Jobs> jobs,
        std::optional<base::channel::Sender<system::neon::NeonCommand>> glow = std::nullopt);

    // Applies every signal queued now; true when one was handled.
    bool drain(base::channel::Receiver<Signal>& signals);
    void handle(Signal signal);
    void handle_message(Message message);

    // Starts the sync link; its events come back as SyncSignal through
    // `forward`.
    void start_services(SyncLink::Forward forward);

    // The search for the current query and filter; rebuilds the list.
    void search();
    // The stored formats, kind and text of a row, for copy and paste; the
    // item moves to the front of the history.
    std::optional<system::ItemContent> take_item(std::size_t row);
    void paste_selected();
    // The panel hides: menu, editor and devices page close.
    void reset_view();
    // Another window took the focus: a shown panel hides, and the focus is
    // not given back.
    void focus_lost() {
        if (visible_) reset_view();
    }
    // Whether a key (the hot key's character) is down right now; set by
    // the run, none in tests that do not ask.
    void set_key_state(std::function<bool(std::uint32_t key)> key_down) { key_down_ = std::move(key_down); }
    // True while the hot key that opened the panel is still held: its
    // repeats must not reach the search field. Forgotten once released.
    bool hot_key_held();
    // The request for the host, taken once.
    WindowRequest take_window_request() { return std::exchange(window_request_, WindowRequest{}); }

    const clipboard::ClipboardSettings& settings() const { return settings_; }
    bool paused() const { return settings_.paused; }
    bool visible() const { return visible_; }
    clipboard::store::Store& store() { return store_; }
    const std::filesystem::path& database() const { return database_; }
    clipboard::PanelEdge edge() const { return edge_; }
    const std::vector<clipboard::store::StoredItem>& items() const { return items_; }
    std::size_t selected() const { return selected_; }
    const std::string& query() const { return query_; }
    clipboard::store::KindFilter filter() const { return filter_; }
    const std::optional<ContextMenu>& context_menu() const { return context_menu_; }
    const std::optional<Editor>& editor() const { return editor_; }
    const std::map<std::string, std::string>& details() const { return details_; }
    // Decoded thumbnails of the listed pictures, kept while they are listed.
    const std::map<std::string, tessaline::SharedPixmap>& thumbnails() const { return thumbnails_; }
    // The icon of a listed item's program, as the search found it; null
    // when it has none.
    const tessaline::Fill* source_icon(const std::string& source) const { return source_icons_.cached(source); }
    std::uint64_t list_generation() const { return list_generation_; }
    system::WindowId previous_window() const { return previous_window_; }
    SyncLink& link() { return link_; }
    bool devices_open() const { return devices_open_; }
    const std::string& device_status() const { return device_status_; }
    const PairingForm& pairing() const { return pairing_; }
    // How many copies were recorded since the start.
    std::uint64_t recorded() const { return recorded_; }

private:
    void record(const clipboard::ClipContent& content);
    void apply(clipboard::ClipboardSettings settings);
    void on_sync(const clipboard_sync::Event& event);
    void toggle(const Toggle& toggle);
    void glow(system::neon::NeonCommand command);
    void sync_now();
    void close_devices();
    std::size_t last_row() const { return items_.empty() ? 0 : items_.size() - 1; }

    clipboard::store::Store store_;
    std::filesystem::path database_;
    clipboard::ClipboardSettings settings_;
    std::optional<clipboard::PanelEdge> fixed_edge_;
    clipboard::PanelEdge edge_;
    std::function<std::int64_t()> now_ms_;
    std::shared_ptr<Jobs> jobs_;
    std::optional<base::channel::Sender<system::neon::NeonCommand>> glow_;
    SyncLink link_;

    std::string query_;
    clipboard::store::KindFilter filter_ = clipboard::store::KindFilter::All;
    std::vector<clipboard::store::StoredItem> items_;
    std::map<std::string, std::string> details_;
    std::map<std::string, tessaline::SharedPixmap> thumbnails_;
    system::AppIcons source_icons_;
    std::size_t selected_ = 0;
    std::optional<ContextMenu> context_menu_;
    std::optional<Editor> editor_;
    std::uint64_t list_generation_ = 0;
    std::optional<std::uint32_t> held_key_;
    std::function<bool(std::uint32_t)> key_down_;
    system::WindowId previous_window_ = 0;
    WindowRequest window_request_;
    bool visible_ = false;
    std::uint64_t recorded_ = 0;
    std::optional<std::filesystem::path> config_path_;
    bool devices_open_ = false;
    std::string device_status_;
    PairingForm pairing_;
};

// The size text of a "file_size" format: decimal digits, one leading "+"
// allowed, within 64 bits; none for anything else.
std::optional<std::string> file_size_detail(std::string_view stored);

}  // namespace veltrana::clipboard_app
