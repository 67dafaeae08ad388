#include "veltrana-platform/memory.hpp"

// Any header of the C library says whether it is glibc's.
#include <cstdlib>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrana::platform::memory {

void release_free_memory() {
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}

std::size_t free_heap_bytes() {
#if defined(__GLIBC__)
    return ::mallinfo2().fordblks;
#else
    return 0;
#endif
}

bool HeapRelease::release_if_grown() {
    const std::size_t free_now = allocator_.free_bytes();
    if (free_now <= free_after_release_ + growth_) {
        // Freed heap in use again, or merged into the top and given back by
        // the allocator itself: what is free now is the new base.
        free_after_release_ = std::min(free_after_release_, free_now);
        return false;
    }
    allocator_.give_back();
    free_after_release_ = allocator_.free_bytes();
    return true;
}

}  // namespace veltrana::platform::memory
