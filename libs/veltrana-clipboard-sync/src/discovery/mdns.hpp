#pragma once
// The few multicast DNS messages of our one service type: the query for it,
// the answer that describes this device, and the reading of other devices'
// answers. Nothing else that travels on the group is looked at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-clipboard-sync/stream.hpp"

namespace veltrana::clipboard_sync::discovery::mdns {

inline constexpr std::uint16_t port = 5353;
// "_vtclip._tcp.local" as the wire names it, without the final dot.
inline constexpr std::string_view service_name = "_vtclip._tcp.local";
inline constexpr std::uint32_t ttl_seconds = 120;

struct Announcement {
    std::string instance;  // "<32 hex digits>._vtclip._tcp.local"
    std::string host;      // "vt-<32 hex digits>.local"
    std::uint16_t port = 0;
    // In order: id, name, model, v.
    std::vector<std::pair<std::string, std::string>> txt;
    std::vector<SocketAddress> addresses;
    std::uint32_t ttl = ttl_seconds;  // 0: the goodbye
};

// Our record set for a device id, name, model and port.
Announcement describe(std::string_view device_id, std::string_view name, std::string_view model, std::uint16_t port,
                      std::vector<SocketAddress> addresses);

std::string encode_query();
std::string encode_answer(const Announcement& a);

// Whether a message is a query that asks for our service type.
bool asks_for_service(std::string_view message);

// The services of our type that a response describes, each as far as the
// message gives it. A PTR with TTL 0 gives an entry with ttl 0 (a removal).
std::vector<Announcement> read_answers(std::string_view message);

}  // namespace veltrana::clipboard_sync::discovery::mdns
