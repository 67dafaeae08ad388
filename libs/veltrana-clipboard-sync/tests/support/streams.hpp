#pragma once
// Two connected ends of a local stream, for exchanges run inside one test.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <utility>

#include "veltrana-clipboard-sync/stream.hpp"

namespace sync_test {

inline std::pair<veltrana::clipboard_sync::Stream, veltrana::clipboard_sync::Stream> stream_pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    veltrana::clipboard_sync::Stream a(fds[0]);
    veltrana::clipboard_sync::Stream b(fds[1]);
    (void)a.set_timeouts(std::chrono::seconds(20), std::chrono::seconds(20));
    (void)b.set_timeouts(std::chrono::seconds(20), std::chrono::seconds(20));
    return {std::move(a), std::move(b)};
}

}  // namespace sync_test
