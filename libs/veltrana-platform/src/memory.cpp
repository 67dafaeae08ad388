#include "veltrana-platform/memory.hpp"

// Any header of the C library says whether it is glibc's.
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrana::platform::memory {

void release_free_memory() {
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}

std::size_t release_code_pages() {
    std::size_t released = 0;
#if defined(__linux__)
    // Every mapping is read before any is released, so that the rest of
    // the walk does not fault the released code back.
    std::FILE* maps = std::fopen("/proc/self/smaps", "re");
    if (maps == nullptr) return 0;
    struct Code {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        bool copied = false;
    };
    std::vector<Code> code;
    bool in_code = false;
    char line[4096];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        int path_at = 0;
        // A mapping's first line: "start-end perms offset dev inode   path".
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &path_at) == 3 && path_at > 0) {
            // Executable, private, and a file's: the code of a program or
            // a library (not the vDSO, which has no file).
            in_code = std::strcmp(perms, "r-xp") == 0 && line[path_at] == '/';
            if (in_code) code.push_back({start, end, false});
            continue;
        }
        unsigned long kb = 0;
        if (in_code && std::sscanf(line, "Anonymous: %lu kB", &kb) == 1 && kb > 0) code.back().copied = true;
    }
    std::fclose(maps);
    for (const Code& c : code) {
        if (c.copied || c.end <= c.start) continue;
        if (::madvise(reinterpret_cast<void*>(c.start), c.end - c.start, MADV_DONTNEED) == 0) {
            released += c.end - c.start;
        }
    }
#endif
    return released;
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
