#pragma once
// The state of the UI thread: the history connection of the panel, the
// settings in force, and the handling of the signals that background threads
// send (a recorded copy, new settings). Background threads never touch it;
// they send Signal values on its channel.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>

#include "clipboard_app/startup.hpp"
#include "veltrana-base/channel/channel.hpp"
#include "veltrana-clipboard/content.hpp"
#include "veltrana-clipboard/settings.hpp"
#include "veltrana-clipboard/store.hpp"

namespace veltrana::clipboard_app {

struct Captured {
    clipboard::ClipContent content;
};
struct SettingsChanged {
    clipboard::ClipboardSettings settings;
};
using Signal = std::variant<Captured, SettingsChanged>;

class App {
public:
    App(RunInput input, std::function<std::int64_t()> now_ms);

    // Applies every signal queued now; true when one was handled.
    bool drain(base::channel::Receiver<Signal>& signals);
    void handle(Signal signal);

    const clipboard::ClipboardSettings& settings() const { return settings_; }
    bool paused() const { return settings_.paused; }
    clipboard::store::Store& store() { return store_; }
    const std::filesystem::path& database() const { return database_; }
    clipboard::PanelEdge edge() const { return edge_; }
    // How many copies were recorded since the start.
    std::uint64_t recorded() const { return recorded_; }

private:
    void record(const clipboard::ClipContent& content);
    void apply(clipboard::ClipboardSettings settings);

    clipboard::store::Store store_;
    std::filesystem::path database_;
    clipboard::ClipboardSettings settings_;
    std::optional<clipboard::PanelEdge> fixed_edge_;
    clipboard::PanelEdge edge_;
    std::function<std::int64_t()> now_ms_;
    std::uint64_t recorded_ = 0;
};

}  // namespace veltrana::clipboard_app
