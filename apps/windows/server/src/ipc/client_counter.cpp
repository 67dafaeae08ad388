/*
 * Checks both limits and raises both counts under one mutex, so simultaneous connections cannot
 * overshoot either. acquire hands out an Admission whose destructor calls release, which lowers
 * the counts and wakes wait_until_at_most.
 */
#include "ipc/client_counter.hpp"

namespace veltrana::server::ipc::pipe {

std::shared_ptr<ClientCounter> ClientCounter::create(std::uint64_t per_process, std::uint64_t total) {
    return std::shared_ptr<ClientCounter>(new ClientCounter(per_process, total));
}

ClientCounter::Acquired ClientCounter::acquire(std::uint32_t pid) {
    {
        std::lock_guard lock(mutex_);
        if (open_ >= total_) return {nullptr, Refusal::Total};
        auto& count = counts_[pid];
        if (count >= per_process_) return {nullptr, Refusal::Process};
        ++count;
        ++open_;
    }
    // With an admission set, the refusal value beside it carries no meaning.
    return {std::make_unique<Admission>(shared_from_this(), pid), Refusal::Process};
}

void ClientCounter::release(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(pid);
    if (it == counts_.end()) return;
    // Erased at zero, so the map does not grow with every process that ever connected.
    if (--it->second == 0) counts_.erase(it);
    --open_;
    released_.notify_all();
}

std::uint64_t ClientCounter::open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void ClientCounter::wait_until_at_most(std::uint64_t open) const {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return open_ <= open; });
}

}  // namespace veltrana::server::ipc::pipe
