#include "veltrana-platform/memory.hpp"

// Any header of the C library says whether it is glibc's.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrana::platform::memory {

void release_free_memory() {
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}

}  // namespace veltrana::platform::memory
