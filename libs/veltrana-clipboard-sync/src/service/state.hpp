#pragma once
// The state every thread of one running service shares. Each changing field
// has its own lock; no operation holds two of them, and none is held across
// network input or output.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-clipboard-sync/identity.hpp"
#include "veltrana-clipboard-sync/service.hpp"

namespace veltrana::clipboard_sync {

// The history store behind one lock: one store call at a time.
class SharedHistory {
public:
    explicit SharedHistory(std::unique_ptr<clipboard::HistoryAccess> store) : store_(std::move(store)) {}
    Result<std::vector<clipboard::Stamp>> stamps();
    Result<std::optional<clipboard::SyncRecord>> record_by_sync_id(const std::string& id);
    Status apply_remote(clipboard::SyncRecord record);

private:
    std::mutex mutex_;
    std::unique_ptr<clipboard::HistoryAccess> store_;
};

struct PairingOffer {
    std::string code;
    base::clock::SteadyTime expiry;
};

using CommandSender = base::channel::Sender<WorkerCommand>;

struct ServiceState {
    EventSender events;
    std::string name;
    std::string model;
    SharedHistory store;
    Identity identity;
    std::uint16_t port = 0;
    SyncConfig config;

    std::mutex peers_mutex;
    PeerStore peers;
    std::mutex nearby_mutex;
    std::map<std::string, NearbyDevice> nearby;
    std::mutex offer_mutex;
    std::optional<PairingOffer> offer;
    std::mutex contacts_mutex;
    std::map<std::string, Contact> contacts;
    std::mutex scanned_mutex;
    std::set<std::string> scanned;
    std::atomic<bool> scanning{false};
    std::atomic<bool> scan_running{false};

    // Threads that are joined rather than left running: the pairing attempts
    // and the scans. Finished ones are joined when the next one starts, the
    // rest at shutdown.
    struct Spawned {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex threads_mutex;
    std::vector<Spawned> threads;

    ServiceState(EventSender e, std::string n, std::string m, std::unique_ptr<clipboard::HistoryAccess> s,
                 Identity id, PeerStore p, SyncConfig c)
        : events(std::move(e)),
          name(std::move(n)),
          model(std::move(m)),
          store(std::move(s)),
          identity(id),
          config(std::move(c)),
          peers(std::move(p)) {}

    // Never blocks; an application that has gone drops the event.
    void send(Event e);
    // Starts `body` on a thread of its own; false when the system refuses
    // the thread (nothing runs then).
    bool spawn(std::function<void()> body);
};

// Milliseconds since the Unix epoch on the wall clock; 0 before it.
std::int64_t wall_ms();

namespace service::state {
void record_contact(ServiceState& state, const std::string& device_id, bool reached);
}

}  // namespace veltrana::clipboard_sync
