#pragma once
// One sync round over one connection: stamp lists, the ids each side wants,
// and the records sent and received, as initiator or as responder.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state.hpp"
#include "veltrana-clipboard-sync/channel.hpp"

namespace veltrana::clipboard_sync::service::round {

class ProgressReporter {
public:
    ProgressReporter(ServiceState& state, std::string peer) : state_(state), peer_(std::move(peer)) {}
    void start();
    void chunk(std::uint64_t received, std::uint64_t size);
    bool started() const { return start_.has_value(); }
    const std::string& peer() const { return peer_; }
    ServiceState& state() { return state_; }

private:
    ServiceState& state_;
    std::string peer_;
    std::optional<base::clock::SteadyTime> start_;
    std::uint64_t finished_ = 0;
};

// The remote items to ask for, in the remote list's order. A remote time
// more than the store's allowed skew ahead of `now` cannot be trusted: such
// an item is taken only when this device has nothing under its id, since the
// store clamps the time it keeps and the item would otherwise travel again
// in every round.
std::vector<std::string> wanted_ids(std::span<const clipboard::Stamp> local, std::span<const clipboard::Stamp> remote,
                                    std::int64_t now);

Status send_records(SecureChannel& channel, SharedHistory& store, std::span<const std::string> ids);
Result<std::size_t> receive_records(SecureChannel& channel, SharedHistory& store,
                                    std::span<const clipboard::Stamp> remote, std::span<const std::string> ids,
                                    ProgressReporter& progress);

Result<std::size_t> exchange_as_initiator(SecureChannel& channel, SharedHistory& store, ProgressReporter& progress);
Result<std::size_t> exchange_as_responder(SecureChannel& channel, SharedHistory& store, ProgressReporter& progress);

std::optional<std::int64_t> latest_live_at(SharedHistory& store);
void report_received(ProgressReporter& progress, bool ok, SharedHistory& store, std::optional<std::int64_t> before);

// The candidate addresses of a peer: its last address, then its nearby ones.
std::vector<SocketAddress> candidates(const Peer& peer, std::span<const SocketAddress> nearby);

void sync_with_peer(ServiceState& state, const Peer& peer);
Status serve_sync(Stream stream, const SocketAddress& remote, ServiceState& state);

}  // namespace veltrana::clipboard_sync::service::round
