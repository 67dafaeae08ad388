/*
 * Announces this device on the local network and turns other devices' announcements into found and
 * lost events for the worker. start() sets up one of two sources, the Avahi browser or a multicast
 * socket, and run() then loops on it until told to stop. Both sources pass announcements through
 * take(), which filters them and remembers which instance name belongs to which device id. That
 * memory lets a later goodbye be matched to a device.
 */
#include "discovery_thread.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "veltrana-base/log/log.hpp"
#include "veltrana-clipboard-sync/discovery.hpp"

namespace veltrana::clipboard_sync::service {

namespace {

// Also bounds how long a quiet loop takes to notice the stop flag.
constexpr std::chrono::milliseconds browse_wait{250};
// Queries shortly after start, then at a calm pace.
constexpr std::chrono::seconds first_queries[] = {std::chrono::seconds(0), std::chrono::seconds(1),
                                                  std::chrono::seconds(3)};
constexpr std::chrono::seconds query_period{20};
constexpr std::size_t max_datagram = 9000;

Error mdns_error(int code) { return Error::storage("mdns: " + platform::IoError::from_errno(code).to_string()); }

// The first four bytes are already in network order, so they are copied without swapping.
in_addr to_in_addr(const SocketAddress& a) {
    in_addr out{};
    std::memcpy(&out, a.ip.data(), 4);
    return out;
}

}  // namespace

Result<std::unique_ptr<DiscoveryThread>> DiscoveryThread::start(const Identity& identity, const std::string& name,
                                                                const std::string& model, std::uint16_t port,
                                                                const InterfaceSource& interfaces,
                                                                bool prefer_daemon) {
    auto d = std::make_unique<DiscoveryThread>(identity.device_id());
    // Without an interface source the list stays empty; the socket is still opened, but no group
    // is joined and send() has nowhere to send.
    for (const InterfaceAddress& i : interfaces ? interfaces() : std::vector<InterfaceAddress>{}) {
        // Loopback is no way to reach another device.
        if (!i.address.v6 && discovery::address_rank(i.address) != 3) d->interfaces_.push_back(i.address);
    }
    d->ours_ = discovery::mdns::describe(d->own_id_, name, model, port, d->interfaces_);
    if (prefer_daemon) {
        // Three results are possible: an error ends the start, a browser is kept and no socket is
        // opened, and an empty pointer falls through to the built-in responder.
        auto avahi = discovery::AvahiBrowser::open(d->ours_);
        if (!avahi) return base::err(std::move(avahi).error());
        if (*avahi) {
            d->avahi_ = std::move(*avahi);
            return d;
        }
    }
    d->fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (d->fd_ < 0) return base::err(mdns_error(errno));
    // Both options must be set before bind, so that the port can be shared with another mDNS
    // program on this machine that sets them too.
    const int one = 1;
    ::setsockopt(d->fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(d->fd_, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(discovery::mdns::port);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    // On an early return the destructor of d closes the socket.
    if (::bind(d->fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return base::err(mdns_error(errno));
    const unsigned char ttl = 255;
    ::setsockopt(d->fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    // Other programs on this machine receive our messages too. Our own can come back to us as
    // well; take() drops those answers by device id.
    const unsigned char loop = 1;
    ::setsockopt(d->fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    // Membership is per interface, so the group is joined once for each address.
    for (const SocketAddress& a : d->interfaces_) {
        ip_mreq group{};
        inet_pton(AF_INET, "224.0.0.251", &group.imr_multiaddr);
        group.imr_interface = to_in_addr(a);
        // An interface without multicast is passed over; the others serve.
        ::setsockopt(d->fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
    }
    return d;
}

DiscoveryThread::~DiscoveryThread() {
    // fd_ is still -1 when the daemon is used or the socket could not be opened.
    if (fd_ >= 0) ::close(fd_);
}

void DiscoveryThread::send(const std::string& message) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(discovery::mdns::port);
    inet_pton(AF_INET, "224.0.0.251", &to.sin_addr);
    // The outgoing interface is a setting of the socket, so it is switched before each copy is
    // sent. Results are ignored, and a failure on one interface does not keep the message from the
    // others.
    for (const SocketAddress& a : interfaces_) {
        const in_addr via = to_in_addr(a);
        ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via);
        ::sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
}

std::optional<DiscoveryEvent> DiscoveryThread::take(const discovery::mdns::Announcement& a) {
    // A removal is resolved by instance name alone. Erasing the entry means a repeated goodbye
    // reports nothing the second time.
    if (a.ttl == 0) {
        auto it = full_names_.find(a.instance);
        if (it == full_names_.end()) return std::nullopt;
        Lost lost{it->second};
        full_names_.erase(it);
        return lost;
    }
    auto txt = [&](std::string_view key) -> const std::string* {
        for (const auto& [k, v] : a.txt) {
            if (k == key) return &v;
        }
        return nullptr;
    };
    const std::string* v = txt("v");
    const std::string* id = txt("id");
    if (!v || *v != "1" || !id || *id == own_id_) return std::nullopt;
    std::vector<SocketAddress> addresses = a.addresses;
    std::stable_sort(addresses.begin(), addresses.end(), [](const SocketAddress& x, const SocketAddress& y) {
        return discovery::address_rank(x) < discovery::address_rank(y);
    });
    if (addresses.empty()) return std::nullopt;
    // Recorded only after every check has passed, so a goodbye yields Lost only for a service that
    // was reported as found.
    full_names_[a.instance] = *id;
    SocketAddress best = addresses.front();
    // The port comes from the announcement, not from the address entry.
    best.port = a.port;
    best.flow = 0;
    best.scope = 0;
    const std::string* name = txt("name");
    const std::string* model = txt("model");
    return Found{*id, name ? *name : std::string(), model ? *model : std::string(), best};
}

void DiscoveryThread::run(ServiceState& state, CommandSender& sender, const std::atomic<bool>& stop) {
    if (!avahi_) {
        run_builtin(state, sender, stop);
        return;
    }
    while (!stop.load(std::memory_order_relaxed)) {
        auto a = avahi_->next(browse_wait);
        if (!a) continue;
        if (auto e = take(*a)) worker::note_nearby(state, sender, *e);
    }
    // Releases the browser as soon as the loop ends, not when this object is destroyed.
    avahi_.reset();
}

void DiscoveryThread::run_builtin(ServiceState& state, CommandSender& sender, const std::atomic<bool>& stop) {
    const auto started = base::clock::steady_now();
    std::size_t next_first = 0;
    auto last_query = started;
    const std::string answer = discovery::mdns::encode_answer(ours_);
    // Announces this device at once, without waiting for a query.
    send(answer);
    std::string buffer(max_datagram, '\0');
    while (!stop.load(std::memory_order_relaxed)) {
        const auto now = base::clock::steady_now();
        // At most one query goes out per pass. The first three are due 0, 1 and 3 seconds after
        // the start, and later ones 20 seconds after the previous, so at about 23 and 43 seconds.
        // The poll wait can delay each a little.
        if (next_first < std::size(first_queries) && now - started >= first_queries[next_first]) {
            ++next_first;
            last_query = now;
            send(discovery::mdns::encode_query());
        } else if (next_first == std::size(first_queries) && now - last_query >= query_period) {
            last_query = now;
            send(discovery::mdns::encode_query());
        }
        pollfd p{fd_, POLLIN, 0};
        // A timeout and a failed poll both return to the top, where the stop flag and the query
        // times are checked again.
        if (::poll(&p, 1, static_cast<int>(browse_wait.count())) <= 0) continue;
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n <= 0) continue;
        const std::string_view message(buffer.data(), static_cast<std::size_t>(n));
        // A message that asks for our type is only answered; any records it carries are not read.
        if (discovery::mdns::asks_for_service(message)) {
            send(answer);
            continue;
        }
        for (const auto& a : discovery::mdns::read_answers(message)) {
            if (auto e = take(a)) worker::note_nearby(state, sender, *e);
        }
    }
    // Works on a copy with TTL 0, which tells listeners to drop this device now rather than wait
    // for its records to expire.
    discovery::mdns::Announcement goodbye = ours_;
    goodbye.ttl = 0;
    send(discovery::mdns::encode_answer(goodbye));
}

}  // namespace veltrana::clipboard_sync::service
