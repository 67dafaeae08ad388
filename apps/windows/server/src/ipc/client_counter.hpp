#pragma once
// Open connections per client process and in all, shared by the acceptors
// and every client thread. A connection holds an Admission while it lives.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace veltrana::server::ipc::pipe {

inline constexpr std::uint64_t max_connections_per_process = 64;
// Bounds threads and descriptors when many processes connect at once.
inline constexpr std::uint64_t max_connections_total = 512;

class ClientCounter : public std::enable_shared_from_this<ClientCounter> {
public:
    enum class Refusal { Process, Total };

    // Releases its process's share when it goes.
    class Admission {
    public:
        Admission(std::shared_ptr<ClientCounter> counter, std::uint32_t pid) : counter_(std::move(counter)), pid_(pid) {}
        Admission(Admission&&) noexcept = default;
        Admission& operator=(Admission&&) = delete;
        ~Admission() {
            if (counter_) counter_->release(pid_);
        }

    private:
        std::shared_ptr<ClientCounter> counter_;
        std::uint32_t pid_;
    };

    static std::shared_ptr<ClientCounter> create(std::uint64_t per_process = max_connections_per_process,
                                                 std::uint64_t total = max_connections_total);

    // An admission while the process has fewer than the per-process limit and
    // all processes together fewer than the total; else why not.
    struct Acquired {
        std::unique_ptr<Admission> admission;  // null when refused
        Refusal refusal = Refusal::Process;
    };
    Acquired acquire(std::uint32_t pid);
    void release(std::uint32_t pid);

    std::uint64_t open() const;
    // Blocks until at most `open` connections are open.
    void wait_until_at_most(std::uint64_t open) const;

private:
    ClientCounter(std::uint64_t per_process, std::uint64_t total) : per_process_(per_process), total_(total) {}
    const std::uint64_t per_process_;
    const std::uint64_t total_;
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    std::unordered_map<std::uint32_t, std::uint64_t> counts_;
    std::uint64_t open_ = 0;
};

}  // namespace veltrana::server::ipc::pipe
