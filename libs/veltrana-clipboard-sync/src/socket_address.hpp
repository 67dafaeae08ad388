/*
 * Converts between SocketAddress and the kernel's sockaddr_storage, swapping port and flow label
 * to network byte order and back while the address bytes, already in that order, are copied as
 * they are.
 */
#pragma once
// Conversions between our socket address and the system's.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>

#include "veltrana-clipboard-sync/stream.hpp"

namespace veltrana::clipboard_sync::detail {

inline socklen_t to_sockaddr(const SocketAddress& a, sockaddr_storage& out) {
    // Clears padding and the fields that are not set below.
    std::memset(&out, 0, sizeof out);
    if (a.v6) {
        auto* s = reinterpret_cast<sockaddr_in6*>(&out);
        s->sin6_family = AF_INET6;
        s->sin6_port = htons(a.port);
        s->sin6_flowinfo = htonl(a.flow);
        s->sin6_scope_id = a.scope;
        std::memcpy(&s->sin6_addr, a.ip.data(), 16);
        return sizeof(sockaddr_in6);
    }
    auto* s = reinterpret_cast<sockaddr_in*>(&out);
    s->sin_family = AF_INET;
    // Port 8080 is 0x1F90 and has to lie in memory as the bytes 1F 90 on every machine.
    s->sin_port = htons(a.port);
    // An IPv4 address takes up just the first four bytes of `ip`.
    std::memcpy(&s->sin_addr, a.ip.data(), 4);
    return sizeof(sockaddr_in);
}

inline std::optional<SocketAddress> from_sockaddr(const sockaddr_storage& in) {
    SocketAddress a;
    if (in.ss_family == AF_INET6) {
        const auto* s = reinterpret_cast<const sockaddr_in6*>(&in);
        a.v6 = true;
        a.port = ntohs(s->sin6_port);
        a.flow = ntohl(s->sin6_flowinfo);
        a.scope = s->sin6_scope_id;
        std::memcpy(a.ip.data(), &s->sin6_addr, 16);
        return a;
    }
    if (in.ss_family == AF_INET) {
        const auto* s = reinterpret_cast<const sockaddr_in*>(&in);
        a.port = ntohs(s->sin_port);
        std::memcpy(a.ip.data(), &s->sin_addr, 4);
        return a;
    }
    // Other address families have no counterpart here, so callers must check for an empty result.
    return std::nullopt;
}

}  // namespace veltrana::clipboard_sync::detail
