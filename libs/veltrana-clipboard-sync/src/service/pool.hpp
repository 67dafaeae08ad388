#pragma once
// The bounded pool that serves incoming connections: a few threads, a short
// queue, and a cap per remote address, so that no host can make the service
// spawn threads without end or take every slot.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "veltrana-clipboard-sync/stream.hpp"

namespace veltrana::clipboard_sync::service {

class ConnectionPool {
public:
    using Handler = std::function<void(Stream, const SocketAddress&)>;
    ConnectionPool(std::size_t max_connections, std::size_t max_per_address, Handler handler);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Queues the connection, or closes it when the pool or the address is
    // at its cap; false then.
    bool offer(Stream stream, const SocketAddress& remote);
    // Ends the connections being served and joins the threads.
    void stop();

private:
    struct Job {
        Stream stream;
        SocketAddress remote;
    };
    void work();

    const std::size_t max_connections_;
    const std::size_t max_per_address_;
    Handler handler_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::map<std::string, std::size_t> per_address_;  // queued and served
    std::set<int> watched_;                           // duplicates of the served sockets
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace veltrana::clipboard_sync::service
