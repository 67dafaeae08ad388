#include "pool.hpp"

#include <sys/socket.h>
#include <unistd.h>

namespace veltrana::clipboard_sync::service {

ConnectionPool::ConnectionPool(std::size_t max_connections, std::size_t max_per_address, Handler handler)
    : max_connections_(std::max<std::size_t>(1, max_connections)),
      max_per_address_(std::max<std::size_t>(1, max_per_address)),
      handler_(std::move(handler)) {}

ConnectionPool::~ConnectionPool() { stop(); }

bool ConnectionPool::offer(Stream stream, const SocketAddress& remote) {
    const std::string ip = remote.ip_string();
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    std::size_t& from_here = per_address_[ip];
    // Served and queued together stay within the pool's size.
    std::size_t total = 0;
    for (const auto& [_, n] : per_address_) total += n;
    if (from_here >= max_per_address_ || total >= max_connections_) {
        if (from_here == 0) per_address_.erase(ip);
        return false;
    }
    ++from_here;
    queue_.push_back(Job{std::move(stream), remote});
    if (idle_ == 0 && threads_.size() < max_connections_) {
        threads_.emplace_back([this] { work(); });
    } else {
        wake_.notify_one();
    }
    return true;
}

void ConnectionPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (stopping_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        const int watch = ::dup(job.stream.fd());
        if (watch >= 0) watched_.insert(watch);
        lock.unlock();
        handler_(std::move(job.stream), job.remote);
        lock.lock();
        if (watch >= 0) {
            watched_.erase(watch);
            ::close(watch);
        }
        const std::string ip = job.remote.ip_string();
        if (auto it = per_address_.find(ip); it != per_address_.end() && --it->second == 0) per_address_.erase(it);
    }
}

void ConnectionPool::stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : watched_) ::shutdown(fd, SHUT_RDWR);
        queue_.clear();
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) t.join();
}

}  // namespace veltrana::clipboard_sync::service
