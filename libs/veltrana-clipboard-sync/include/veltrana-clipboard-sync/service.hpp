#pragma once
// The sync service: started once with its configuration, the history store's
// sync interface and an event sender; driven through its handle; reports
// through events. Everything that touches the network runs on its threads.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "veltrana-base/channel/channel.hpp"
#include "veltrana-clipboard-sync/error.hpp"
#include "veltrana-clipboard-sync/peers.hpp"
#include "veltrana-clipboard/history_access.hpp"

namespace veltrana::clipboard_sync {

inline constexpr std::uint16_t default_port = 53319;

// One IPv4 address of a network interface, for the nearby scan.
struct InterfaceAddress {
    std::string interface;
    SocketAddress address;  // port unused
};
using InterfaceSource = std::function<std::vector<InterfaceAddress>()>;
// The machine's interfaces with their IPv4 addresses; empty on failure.
std::vector<InterfaceAddress> system_interfaces();

struct SyncConfig {
    std::filesystem::path data_dir;
    std::string name;
    // Optional: only what the user wants any host on the network to read.
    std::string model;
    bool discovery = true;
    // Register and browse through the desktop's Avahi daemon when one runs;
    // the built-in responder (on `interfaces` only) serves otherwise and
    // always when this is off.
    bool system_mdns = true;
    // The nearby scan probes the private /24 networks of `interfaces`; off,
    // the service finds devices through discovery alone.
    bool nearby_scan = true;
    InterfaceSource interfaces = system_interfaces;
    // Where the listener binds; another port is taken when this one is busy.
    SocketAddress listen = SocketAddress::v4(0, 0, 0, 0, default_port);
    // The port the nearby scan probes.
    std::uint16_t probe_port = default_port;
    // Connections served at once, in all and from one address; more wait in
    // a short queue or are closed at once.
    std::size_t max_connections = 16;
    std::size_t max_per_address = 4;
};

namespace event {
struct DevicesChanged {};
struct Paired {
    std::string name;
};
struct PairingFailed {};
struct TransferStarted {
    std::string peer;
};
struct TransferProgress {
    std::string peer;
    std::uint64_t done = 0;
    std::uint64_t size = 0;
    std::uint64_t rate = 0;
};
struct TransferFinished {
    std::string peer;
    std::optional<std::string> latest;
    clipboard::SyncKind kind = clipboard::SyncKind::Text;
};
struct TransferFailed {
    std::string peer;
};
struct SyncFailed {
    std::string peer;
};
}  // namespace event

using Event = std::variant<event::DevicesChanged, event::Paired, event::PairingFailed, event::TransferStarted,
                           event::TransferProgress, event::TransferFinished, event::TransferFailed, event::SyncFailed>;
using EventSender = base::channel::Sender<Event>;

struct WorkerCommand {
    // Empty: a round with every paired peer; else with that device only.
    std::optional<std::string> device;
};

struct ServiceState;

class SyncHandle {
public:
    SyncHandle(SyncHandle&&) noexcept;
    SyncHandle& operator=(SyncHandle&&) noexcept;
    ~SyncHandle();

    std::vector<PairedDevice> paired_devices() const;
    std::vector<NearbyDevice> nearby_devices() const;
    // Pairs on a thread of its own; the outcome arrives as Paired or PairingFailed.
    void pair(const SocketAddress& address, std::string code);
    void set_scanning(bool on);
    Result<std::string> offer_pairing_code();
    void withdraw_pairing_code();
    void sync_now();
    Status unpair(const std::string& device_id);
    void shutdown();

    std::uint16_t port() const;
    std::string device_id() const;

private:
    friend Result<SyncHandle> start(SyncConfig, std::unique_ptr<clipboard::HistoryAccess>, EventSender);
    struct Inner;
    explicit SyncHandle(std::unique_ptr<Inner> inner);
    std::unique_ptr<Inner> inner_;
};

Result<SyncHandle> start(SyncConfig config, std::unique_ptr<clipboard::HistoryAccess> store, EventSender events);

// An adjective and a character name from two bytes (each taken modulo the
// table's size), in Chinese or in English.
std::string default_device_name(std::uint8_t adjective, std::uint8_t name, bool chinese);
// The last four bytes of an id, when they start on a character boundary.
std::string short_device_id(std::string_view device_id);

// The reply to the device-information mode.
struct DeviceInfo {
    std::string id;
    std::string name;
    std::string model;
    std::uint32_t version = 1;

    std::string to_json() const;
    static Result<DeviceInfo> from_json(std::string_view bytes);
};

}  // namespace veltrana::clipboard_sync
