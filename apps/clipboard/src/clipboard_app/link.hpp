#pragma once
// The link to the LAN sync service: (re)started with the clipboard settings
// whenever one of the values the service runs with changes. It prepares the
// device identity and name, a second history connection for the service,
// and a thread ("clipboard-sync-events") that hands every service event to
// the App's signal channel.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "veltrana-base/channel/channel.hpp"
#include "veltrana-clipboard-sync/service.hpp"
#include "veltrana-clipboard/settings.hpp"

namespace veltrana::clipboard_app {

class SyncLink {
public:
    using Forward = std::function<bool(clipboard_sync::Event)>;

    explicit SyncLink(std::filesystem::path database) : database_(std::move(database)) {}
    SyncLink(SyncLink&&) = default;
    SyncLink& operator=(SyncLink&&) = default;
    ~SyncLink() { stop(); }

    // Where events go (false: the App is gone); without it they are dropped.
    void set_forward(Forward forward) { forward_ = std::move(forward); }
    // A last change to the service's configuration at every start: the
    // tests keep the service on loopback, away from the network.
    using Configure = std::function<void(clipboard_sync::SyncConfig&)>;
    void set_configure(Configure configure) { configure_ = std::move(configure); }

    // Stops a running service, then starts one when sync is on. Failures are
    // one warning, and sync stays off.
    void start_sync(const clipboard::ClipboardSettings& settings);
    void stop();

    bool running() const { return handle_.has_value(); }
    clipboard_sync::SyncHandle* handle() { return handle_ ? &*handle_ : nullptr; }
    const std::string& device_name() const { return device_name_; }

    // <database folder>/sync.
    std::filesystem::path sync_folder() const;
    // The name the service announces: the setting, trimmed, else the
    // default name from the identity's key, in Chinese unless the UI
    // language is another one.
    static std::string device_name_for(const clipboard::ClipboardSettings& settings, const clipboard_sync::Key& key);

private:
    std::filesystem::path database_;
    Forward forward_;
    Configure configure_;
    std::optional<clipboard_sync::SyncHandle> handle_;
    std::string device_name_;
};

}  // namespace veltrana::clipboard_app
