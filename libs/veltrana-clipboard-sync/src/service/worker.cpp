/*
 * Runs the loop that starts sync rounds with paired peers, and records devices as they appear and
 * vanish. Commands and an elapsed period both lead to a round, after which the loop decides
 * whether a network scan is due. note_nearby feeds back into the loop by queueing a sync for a
 * newly seen device. Peers are copied under their lock before use, so that no lock is held while a
 * round talks to the network.
 */
#include "worker.hpp"

#include "round.hpp"
#include "veltrana-base/log/log.hpp"

namespace veltrana::clipboard_sync::service::worker {

namespace {

constexpr std::chrono::seconds round_period{120};
constexpr std::chrono::seconds round_period_scanning{10};
constexpr std::chrono::seconds scan_interval_scanning{30};
constexpr std::chrono::seconds scan_interval_unreachable{300};

std::vector<Peer> peers_copy(ServiceState& state) {
    std::lock_guard lock(state.peers_mutex);
    return state.peers.peers();
}

}  // namespace

Target drain(const WorkerCommand& first, base::channel::Receiver<WorkerCommand>& commands) {
    // A command for one device takes nothing else from the queue.
    if (first.device) return Target{false, *first.device};
    // Bounded by what is queued now: senders cannot outrun this loop for long,
    // and the cap keeps a flood from holding the worker here.
    for (int i = 0; i < 10'000; ++i) {
        auto next = commands.try_recv();
        // The device command dropped here loses nothing for a stored peer, since the full round
        // that follows visits them all.
        if (!next || next->device) break;
    }
    return Target{true, {}};
}

void run(base::channel::Receiver<WorkerCommand> commands, CommandSender sender, std::shared_ptr<std::atomic<bool>> stop,
         std::shared_ptr<ServiceState> state) {
    auto last_round = base::clock::steady_now();
    auto last_scan = last_round;
    while (!stop->load(std::memory_order_relaxed)) {
        auto command = commands.recv_timeout(command_wait);
        Target target;
        if (!command) {
            if (command.error() == base::channel::RecvTimeoutError::Disconnected) return;
            const auto period = state->scanning.load(std::memory_order_relaxed) ? round_period_scanning : round_period;
            // Checked after each 250 ms wait without a command. Skipping here also skips the scan
            // check below, which is reached only after a round or a command.
            if (base::clock::steady_now() - last_round < period) continue;
            target.every_peer = true;
            last_round = base::clock::steady_now();
        } else {
            target = drain(*command, commands);
            // A full round on request restarts the period; a sync with one device leaves the
            // periodic round where it was.
            if (target.every_peer) last_round = base::clock::steady_now();
        }
        for (const Peer& p : peers_copy(*state)) {
            // Checked between peers so that a stop request waits for at most the round in
            // progress.
            if (stop->load(std::memory_order_relaxed)) return;
            if (target.every_peer || p.device_id == target.device) round::sync_with_peer(*state, p);
        }
        const auto since_scan = base::clock::steady_now() - last_scan;
        // Copied again because the rounds may have taken a while and pairings can have changed
        // meanwhile.
        const auto peers = peers_copy(*state);
        bool unreachable = false;
        bool scanning = false;
        {
            std::lock_guard lock(state->contacts_mutex);
            for (const Peer& p : peers) {
                auto it = state->contacts.find(p.device_id);
                if (it != state->contacts.end() && contact_state(it->second, 0) == ContactState::Unreachable) {
                    unreachable = true;
                }
            }
            scanning = state->scanning.load(std::memory_order_relaxed);
        }
        std::optional<std::chrono::seconds> interval;
        if (scanning) {
            interval = scan_interval_scanning;
        } else if (unreachable) {
            interval = scan_interval_unreachable;
        }
        // With periodic rounds alone, at about 120, 240 and 360 seconds, the 300-second interval
        // is first met after the third.
        if (interval && since_scan >= *interval) {
            last_scan = base::clock::steady_now();
            scan::start(state, sender);
        }
    }
}

// Updates the nearby list from one sighting or loss. Events and commands go out after the locks
// are released.
void note_nearby(ServiceState& state, CommandSender& sender, const DiscoveryEvent& event) {
    if (const auto* lost = std::get_if<Lost>(&event)) {
        {
            std::lock_guard lock(state.nearby_mutex);
            state.nearby.erase(lost->id);
        }
        state.send(event::DevicesChanged{});
        return;
    }
    const auto& found = std::get<Found>(event);
    bool is_new = false;
    {
        std::lock_guard lock(state.nearby_mutex);
        auto it = state.nearby.find(found.id);
        if (it != state.nearby.end()) {
            it->second.name = found.name;
            it->second.model = found.model;
            it->second.add_address(found.address);
        } else {
            state.nearby.emplace(found.id, NearbyDevice::make(found.id, found.name, found.model, found.address));
            is_new = true;
        }
    }
    {
        // Done on every sighting, new or not, so that the last-seen time keeps moving.
        std::lock_guard lock(state.peers_mutex);
        if (auto st = state.peers.touch(found.id, wall_ms(), std::nullopt); !st) {
            VLOG_WARN("veltrana_clipboard_sync::service::worker", "cannot save peer last seen",
                      base::log::field("error", st.error().to_string()));
        }
    }
    // Repeated sightings of a listed device queue no sync. Once it has been lost, the next
    // sighting counts as new again.
    if (is_new) {
        (void)sender.try_send(WorkerCommand{found.id});
        state.send(event::DevicesChanged{});
    }
}

}  // namespace veltrana::clipboard_sync::service::worker
