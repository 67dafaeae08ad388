/*
 * Starts and stops the sync service for the current settings. Starting runs in steps, each needing
 * the one before: identity, a store of its own for the service, the event channel, then the
 * service. A step that fails is logged and leaves no handle, so the rest of the program runs on
 * without sync.
 */
#include "clipboard_app/link.hpp"

#include <thread>

#include <pthread.h>

#include "clipboard_app/picture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-clipboard-sync/identity.hpp"
#include "veltrana-clipboard/store.hpp"

#define LOG_TARGET "veltrana_clipboard::link"

namespace veltrana::clipboard_app {

namespace fs = std::filesystem;
namespace log = base::log;

namespace {

void warn(const std::string& error) {
    VLOG_WARN(LOG_TARGET, "cannot start clipboard sync", log::field("error", error));
}

}  // namespace

// "data/history.db" gives "data/sync"; a bare "history.db" gives "sync" in the working directory.
fs::path SyncLink::sync_folder() const {
    const fs::path folder = database_.parent_path();
    return folder.empty() ? fs::path("sync") : folder / "sync";
}

// A name of blanks counts as none. The default is built from two bytes of the public key, so it
// stays the same while the identity and language do. An unset language counts as Chinese, as does
// "zh-TW".
std::string SyncLink::device_name_for(const clipboard::ClipboardSettings& settings, const clipboard_sync::Key& key) {
    const std::string_view own = base::text::trim(settings.device_name);
    if (!own.empty()) return std::string(own);
    const std::string language = clipboard::settings::ui_language(settings);
    const bool chinese = language.empty() || language.starts_with("zh");
    return clipboard_sync::default_device_name(key[0], key[1], chinese);
}

void SyncLink::stop() {
    // Dropping the handle stops the service; its event thread ends when
    // the service closes the channel.
    handle_.reset();
}

void SyncLink::start_sync(const clipboard::ClipboardSettings& settings) {
    // Stops even when sync is now disabled: this is how switching it off takes effect.
    stop();
    if (!settings.sync_enabled) return;

    const fs::path folder = sync_folder();
    auto identity = clipboard_sync::identity::load(folder / "identity.key");
    if (!identity) return warn(identity.error().to_string());
    device_name_ = device_name_for(settings, identity->public_key);

    auto access = clipboard::store::Store::open_for_sync(
        database_, settings.history_limit, [](std::string_view bytes) -> std::optional<clipboard::store::PreparedImage> {
            auto made = picture::from_encoded(bytes);
            if (!made) return std::nullopt;
            return clipboard::store::PreparedImage{std::move(made->png), std::move(made->thumbnail)};
        });
    if (!access) return warn(access.error().to_string());

    auto [events, received] = base::channel::unbounded<clipboard_sync::Event>();
    if (forward_) {
        try {
            // The detached thread owns the receiver and a copy of the forwarder and touches
            // nothing of this object, so it may outlive it. It ends when the channel closes or the
            // forwarder returns false.
            std::thread([received = std::move(received), forward = forward_]() mutable {
                ::pthread_setname_np(::pthread_self(), "clipboard-sync");
                while (auto event = received.recv()) {
                    if (!forward(std::move(*event))) return;
                }
            }).detach();
        } catch (const std::system_error& error) {
            return warn(error.what());
        }
    }

    clipboard_sync::SyncConfig config;
    config.data_dir = folder;
    config.name = device_name_;
    // The model text is read by every host on the network, paired or not;
    // no setting lets the user ask for it, so none is sent.
    config.discovery = true;
    // Runs last, so it can override any value set above.
    if (configure_) configure_(config);
    auto started = clipboard_sync::start(std::move(config),
                                         std::make_unique<clipboard::store::Store>(std::move(*access)),
                                         std::move(events));
    if (!started) return warn(started.error().to_string());
    handle_.emplace(std::move(*started));
}

}  // namespace veltrana::clipboard_app
