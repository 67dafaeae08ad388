// GCC 12 at -O3 takes the moved strings of an event inside the channel's
// error type for uninitialised (they are not); its warning points into the
// standard headers, so the headers are read with it off in this file alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <string>
#include <variant>

#include "state.hpp"
#pragma GCC diagnostic pop

#include <system_error>

#include "veltrana-base/log/log.hpp"

namespace veltrana::clipboard_sync {

namespace {

// Turns the clipboard library's error into this library's storage error, keeping only its text.
Error storage(const clipboard::ClipboardError& e) { return Error::storage(e.to_string()); }

}  // namespace

Result<std::vector<clipboard::Stamp>> SharedHistory::stamps() {
    std::lock_guard lock(mutex_);
    auto r = store_->stamps();
    if (!r) return base::err(storage(r.error()));
    return std::move(*r);
}

Result<std::optional<clipboard::SyncRecord>> SharedHistory::record_by_sync_id(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto r = store_->record_by_sync_id(id);
    if (!r) return base::err(storage(r.error()));
    return std::move(*r);
}

// The store's own success value is dropped; the caller learns only whether the record was applied
// without an error.
Status SharedHistory::apply_remote(clipboard::SyncRecord record) {
    std::lock_guard lock(mutex_);
    auto r = store_->apply_remote(std::move(record));
    if (!r) return base::err(storage(r.error()));
    return {};
}

void ServiceState::send(Event e) { (void)events.try_send(std::move(e)); }

// Joins the threads that have finished, then starts the new one, all under threads_mutex. `body`
// runs outside that lock, on the new thread.
bool ServiceState::spawn(std::function<void()> body) {
    std::lock_guard lock(threads_mutex);
    for (auto it = threads.begin(); it != threads.end();) {
        // The flag is set after `body` returns, so this join waits only for a thread that is about
        // to exit.
        if (it->done->load()) {
            it->thread.join();
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
    // Shared between the thread and its list entry, so the flag stays valid for whichever of them
    // lasts longer.
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        threads.push_back({std::thread([body = std::move(body), done] {
                               body();
                               done->store(true);
                           }),
                           done});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::int64_t wall_ms() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(base::clock::wall_now().time_since_epoch()).count();
    return ms < 0 ? 0 : ms;
}

namespace service::state {

// Notes the outcome of one attempt to reach a device and announces a change only when the device's
// rating differs before and after it. Repeated failures with the same rating therefore send no
// further events.
void record_contact(ServiceState& state, const std::string& device_id, bool reached) {
    const std::int64_t now = wall_ms();
    ContactState before = ContactState::Connecting;
    ContactState after = ContactState::Connecting;
    {
        std::lock_guard lock(state.contacts_mutex);
        auto [it, inserted] = state.contacts.try_emplace(device_id);
        // A freshly inserted entry is empty; passing nullopt rates the device as never contacted
        // instead of rating that blank entry.
        before = contact_state(inserted ? std::nullopt : std::optional<Contact>(it->second), now);
        if (reached) {
            it->second.last_ok = now;
        } else {
            it->second.last_failed = now;
        }
        after = contact_state(it->second, now);
    }
    // The contacts lock is released by now, so the two locks are never nested. A failed save is
    // only logged, and the contact noted above still counts.
    if (reached) {
        std::lock_guard lock(state.peers_mutex);
        if (auto st = state.peers.touch(device_id, now, std::nullopt); !st) {
            VLOG_WARN("veltrana_clipboard_sync::service::state", "cannot save last seen",
                      base::log::field("error", st.error().to_string()));
        }
    }
    if (before != after) state.send(event::DevicesChanged{});
}

}  // namespace service::state
}  // namespace veltrana::clipboard_sync
