#pragma once
// The program's own clipboard writes, counted: while any write is under way
// (and for a short while after its last step, so that the change it caused
// is seen inside that window) the reader records nothing. A count and not a
// flag, because two writers overlap: the first one to finish must not clear
// the mark while the second still writes.

#include <atomic>
#include <chrono>

namespace veltrana::clipboard_app::system {

class OwnWrites {
public:
    // How long a write stays marked after its last step.
    static constexpr std::chrono::milliseconds linger{100};

    void begin() { count_.fetch_add(1, std::memory_order_acq_rel); }
    void end() { count_.fetch_sub(1, std::memory_order_acq_rel); }
    bool active() const { return count_.load(std::memory_order_acquire) > 0; }

    // Marks one write for the life of the object.
    class Hold {
    public:
        explicit Hold(OwnWrites& writes) : writes_(writes) { writes_.begin(); }
        ~Hold() { writes_.end(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        OwnWrites& writes_;
    };

private:
    std::atomic<int> count_{0};
};

// The process's one count, shared by the writers and the listener.
OwnWrites& own_writes();

}  // namespace veltrana::clipboard_app::system
