#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>

#include "../socket_address.hpp"
#include "veltrana-clipboard-sync/discovery.hpp"
#include "worker.hpp"

namespace veltrana::clipboard_sync {

std::vector<InterfaceAddress> system_interfaces() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        sockaddr_storage storage{};
        std::memcpy(&storage, i->ifa_addr, sizeof(sockaddr_in));
        if (auto a = detail::from_sockaddr(storage)) out.push_back({i->ifa_name ? i->ifa_name : "", *a});
    }
    ::freeifaddrs(list);
    return out;
}

namespace service::scan {

std::vector<SocketAddress> probe_targets(const std::vector<InterfaceAddress>& interfaces, std::uint16_t port) {
    std::vector<SocketAddress> out;
    for (const InterfaceAddress& i : interfaces) {
        const SocketAddress& a = i.address;
        if (a.v6 || discovery::address_rank(a) != 0) continue;
        for (int h = 1; h <= 254; ++h) {
            if (h == a.ip[3]) continue;
            out.push_back(SocketAddress::v4(a.ip[0], a.ip[1], a.ip[2], static_cast<std::uint8_t>(h), port));
        }
    }
    std::sort(out.begin(), out.end(), [](const SocketAddress& x, const SocketAddress& y) {
        return std::tie(x.ip, x.port) < std::tie(y.ip, y.port);
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Result<DeviceInfo> probe(const SocketAddress& address) {
    auto stream = Stream::connect(address, probe_timeout);
    if (!stream) return base::err(std::move(stream).error());
    if (auto st = stream->set_timeouts(probe_timeout, probe_timeout); !st) return base::err(std::move(st).error());
    if (auto st = stream->write_all(std::string_view("\x03", 1)); !st) return base::err(std::move(st).error());
    unsigned char len[2];
    if (auto st = stream->read_exact(reinterpret_cast<char*>(len), 2); !st) return base::err(std::move(st).error());
    const std::size_t size = static_cast<std::size_t>(len[0]) << 8 | len[1];
    if (size > max_info) return base::err(Error::protocol("info too large"));
    std::string body(size, '\0');
    if (auto st = stream->read_exact(body.data(), size); !st) return base::err(std::move(st).error());
    auto info = DeviceInfo::from_json(body);
    if (!info) return info;
    if (info->version != 1) return base::err(Error::protocol("other version"));
    return info;
}

std::vector<Sighting> probe_all(std::vector<SocketAddress> targets, const std::string& own_id) {
    std::mutex stack_mutex;
    std::mutex result_mutex;
    std::vector<Sighting> found;
    auto body = [&] {
        for (;;) {
            SocketAddress a;
            {
                std::lock_guard lock(stack_mutex);
                if (targets.empty()) return;
                a = targets.back();
                targets.pop_back();
            }
            auto info = probe(a);
            if (!info || info->id == own_id) continue;
            std::lock_guard lock(result_mutex);
            found.push_back({std::move(*info), a});
        }
    };
    std::vector<std::thread> threads;
    const std::size_t n = std::min(probe_threads, targets.size());
    threads.reserve(n);
    try {
        for (std::size_t i = 0; i < n; ++i) threads.emplace_back(body);
    } catch (const std::system_error&) {
        // Fewer probe threads take longer; none at all probe here.
        if (threads.empty()) body();
    }
    for (auto& t : threads) t.join();
    return found;
}

void run(ServiceState& state, CommandSender& sender) {
    const auto interfaces = state.config.interfaces ? state.config.interfaces() : std::vector<InterfaceAddress>{};
    auto found = probe_all(probe_targets(interfaces, state.config.probe_port), state.identity.device_id());
    std::set<std::string> ids;
    for (const Sighting& s : found) {
        ids.insert(s.info.id);
        worker::note_nearby(state, sender, Found{s.info.id, s.info.name, s.info.model, s.address});
    }
    std::vector<std::string> gone;
    {
        std::lock_guard lock(state.scanned_mutex);
        for (const std::string& id : state.scanned) {
            if (!ids.contains(id)) gone.push_back(id);
        }
    }
    for (const std::string& id : gone) worker::note_nearby(state, sender, Lost{id});
    std::lock_guard lock(state.scanned_mutex);
    state.scanned = std::move(ids);
}

void start(const std::shared_ptr<ServiceState>& state, CommandSender sender) {
    if (!state->config.nearby_scan) return;
    if (state->scan_running.exchange(true)) return;
    const bool started = state->spawn([state, sender]() mutable {
        run(*state, sender);
        state->scan_running.store(false);
    });
    if (!started) state->scan_running.store(false);
}

}  // namespace service::scan
}  // namespace veltrana::clipboard_sync
