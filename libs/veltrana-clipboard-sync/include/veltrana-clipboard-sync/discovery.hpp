#pragma once
// Finding the devices of the service type "_vtclip._tcp.local." on the local
// network, and the preference among a device's addresses.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-clipboard-sync/error.hpp"
#include "veltrana-clipboard-sync/stream.hpp"

namespace veltrana::clipboard_sync::discovery {

inline constexpr std::string_view service_type = "_vtclip._tcp.local.";
// TXT values are cut to this many bytes, on a character boundary.
inline constexpr std::size_t max_txt_value = 180;

// 0 private IPv4, 1 other IPv4 and IPv6, 2 link-local and benchmark IPv4,
// 3 loopback; smaller is preferred. The port plays no part.
int address_rank(const SocketAddress& address);

// The longest prefix of at most `max_bytes` that ends on a UTF-8 boundary.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes);

}  // namespace veltrana::clipboard_sync::discovery
