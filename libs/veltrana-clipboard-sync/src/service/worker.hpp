#pragma once
// The worker thread that starts every initiator round, the nearby-device
// update shared by discovery and the scan, and the scan itself.

#include <atomic>
#include <memory>
#include <variant>
#include <vector>

#include "state.hpp"

namespace veltrana::clipboard_sync {

struct Found {
    std::string id;
    std::string name;
    std::string model;
    SocketAddress address;
};
struct Lost {
    std::string id;
};
using DiscoveryEvent = std::variant<Found, Lost>;

namespace service::worker {

inline constexpr std::chrono::milliseconds command_wait{250};

// What one wait for commands gives the worker to do.
struct Target {
    bool every_peer = false;
    std::string device;  // when not every peer
};
// Takes the commands after `first`: a SyncAll swallows the SyncAlls queued
// behind it, and the first SyncDevice met that way is dropped.
Target drain(const WorkerCommand& first, base::channel::Receiver<WorkerCommand>& commands);

void run(base::channel::Receiver<WorkerCommand> commands, CommandSender sender, std::shared_ptr<std::atomic<bool>> stop,
         std::shared_ptr<ServiceState> state);

void note_nearby(ServiceState& state, CommandSender& sender, const DiscoveryEvent& event);

}  // namespace service::worker

namespace service::scan {

inline constexpr std::chrono::milliseconds probe_timeout{400};
inline constexpr std::size_t max_info = 1024;
inline constexpr std::size_t probe_threads = 64;

// Every other host of the /24 of each private IPv4 address, on `port`,
// sorted and without repeats.
std::vector<SocketAddress> probe_targets(const std::vector<InterfaceAddress>& interfaces, std::uint16_t port);

struct Sighting {
    DeviceInfo info;
    SocketAddress address;
};
Result<DeviceInfo> probe(const SocketAddress& address);
std::vector<Sighting> probe_all(std::vector<SocketAddress> targets, const std::string& own_id);

// Starts a scan thread unless one runs or the scan is switched off.
void start(const std::shared_ptr<ServiceState>& state, CommandSender sender);
void run(ServiceState& state, CommandSender& sender);

}  // namespace service::scan
}  // namespace veltrana::clipboard_sync
