#pragma once
// Discovery of our one service type. Where the desktop's Avahi daemon runs it
// registers and browses through it; elsewhere a built-in multicast DNS
// responder and browser answers queries for "_vtclip._tcp.local." with this
// device's records, asks for the type now and then, and turns other devices'
// answers into found and lost devices, speaking only on the interfaces it
// is given.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "../discovery/avahi.hpp"
#include "../discovery/mdns.hpp"
#include "state.hpp"
#include "worker.hpp"

namespace veltrana::clipboard_sync::service {

class DiscoveryThread {
public:
    // Registers through the daemon when `prefer_daemon` and one runs, else
    // opens the multicast socket; Storage "mdns: ..." when that fails.
    static Result<std::unique_ptr<DiscoveryThread>> start(const Identity& identity, const std::string& name,
                                                          const std::string& model, std::uint16_t port,
                                                          const InterfaceSource& interfaces, bool prefer_daemon);
    explicit DiscoveryThread(std::string own_id) : own_id_(std::move(own_id)) {}
    ~DiscoveryThread();
    DiscoveryThread(const DiscoveryThread&) = delete;
    DiscoveryThread& operator=(const DiscoveryThread&) = delete;

    // Serves until `stop`, then says goodbye.
    void run(ServiceState& state, CommandSender& sender, const std::atomic<bool>& stop);

    // One service of our type as a device found or lost; none for our own,
    // for one without "v=1", an id or an address, and for removals of names
    // never resolved.
    std::optional<DiscoveryEvent> take(const discovery::mdns::Announcement& a);

private:
    void send(const std::string& message);
    void run_builtin(ServiceState& state, CommandSender& sender, const std::atomic<bool>& stop);

    std::string own_id_;
    int fd_ = -1;
    std::vector<SocketAddress> interfaces_;
    discovery::mdns::Announcement ours_;
    std::map<std::string, std::string> full_names_;
    // Set where the desktop's daemon runs; the built-in responder otherwise.
    std::unique_ptr<discovery::AvahiBrowser> avahi_;
};

}  // namespace veltrana::clipboard_sync::service
