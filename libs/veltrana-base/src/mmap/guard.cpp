#include "mmap/guard.hpp"

#ifndef _WIN32

#include "signal/chain.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace veltrana::base::mmap::detail {
namespace {

// A mapping in use, or a free slot (start 0). The signal handler reads the
// slots without a lock, so each field is atomic and `start` is published
// last and withdrawn first.
struct Slot {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> damaged{false};
};

// Far more than the dictionaries, tables and models of one process.
constexpr std::size_t slot_count = 1024;
constinit std::array<Slot, slot_count> slots{};

struct Registry {
    std::mutex mutex;
    std::array<std::string, slot_count> paths;
    std::array<bool, slot_count> reported{};
};
Registry& registry() {
    // Never destroyed: mappings may go while the process exits.
    static Registry* r = new Registry();
    return *r;
}

struct sigaction previous_bus {};

void on_bus(int sig, siginfo_t* info, void* context) {
    // Only a fault of an access (si_code > 0) is the kernel's report about
    // the file; a SIGBUS that someone sent is passed on.
    if (info != nullptr && info->si_code > 0 && recover_bus_fault(info->si_addr)) return;
    signal::pass_on(previous_bus, sig, info, context);
}

void install_handler() {
    static std::once_flag once;
    std::call_once(once, [] { signal::install(SIGBUS, on_bus, previous_bus); });
}

std::size_t page_rounded(std::size_t length) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (length + page - 1) / page * page;
}

}  // namespace

std::optional<std::size_t> guard(const void* address, std::size_t length, std::string_view path) {
    install_handler();
    page_rounded(0);  // the page size is known before any fault
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (std::size_t i = 0; i < slot_count; ++i) {
        Slot& s = slots[i];
        if (s.start.load(std::memory_order_relaxed) != 0) continue;
        r.paths[i] = path;
        r.reported[i] = false;
        s.damaged.store(false, std::memory_order_relaxed);
        s.length.store(length, std::memory_order_relaxed);
        s.start.store(reinterpret_cast<std::uintptr_t>(address), std::memory_order_release);
        return i;
    }
    return std::nullopt;
}

void unguard(std::size_t slot) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    slots[slot].start.store(0, std::memory_order_release);
    r.paths[slot].clear();
}

bool damaged(std::size_t slot) { return slots[slot].damaged.load(std::memory_order_acquire); }

bool recover_bus_fault(const void* address) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (Slot& s : slots) {
        const std::uintptr_t start = s.start.load(std::memory_order_acquire);
        if (start == 0 || at < start) continue;
        const std::size_t length = page_rounded(s.length.load(std::memory_order_relaxed));
        if (at - start >= length) continue;
        // The whole mapping, not just the faulting page: a file rewritten in
        // place holds other data before its new end too, and zeros are what
        // every reader is safe with.
        void* zeros = ::mmap(reinterpret_cast<void*>(start), length, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) return false;
        s.damaged.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

std::vector<std::string> take_damaged_paths() {
    std::vector<std::string> out;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (std::size_t i = 0; i < slot_count; ++i) {
        if (slots[i].start.load(std::memory_order_relaxed) == 0 || r.reported[i]) continue;
        if (!slots[i].damaged.load(std::memory_order_acquire)) continue;
        r.reported[i] = true;
        out.push_back(r.paths[i]);
    }
    return out;
}

}  // namespace veltrana::base::mmap::detail

#else

namespace veltrana::base::mmap::detail {

// Windows refuses to shorten a mapped file, so there is nothing to guard.
std::optional<std::size_t> guard(const void*, std::size_t, std::string_view) { return std::nullopt; }
void unguard(std::size_t) {}
bool damaged(std::size_t) { return false; }
bool recover_bus_fault(const void*) noexcept { return false; }
std::vector<std::string> take_damaged_paths() { return {}; }

}  // namespace veltrana::base::mmap::detail

#endif
