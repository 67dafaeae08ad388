#include "veltrana-platform/memory.hpp"

// Any header of the C library says whether it is glibc's.
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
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
    // the walk does not fault the released code back. The list of mappings
    // only: the per-mapping counts would walk the page tables of every
    // data file too, many times the cost of the release itself.
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) return 0;
    struct Code {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        bool executable = false;
        std::string path;
    };
    std::vector<Code> mapped;
    char line[4096];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        int path_at = 0;
        // "start-end perms offset dev inode   path"; private and a file's,
        // executable or only readable (not the vDSO, which has no file).
        // A read-only mapping is told by its whole path, which a line
        // longer than the buffer does not hold.
        const bool whole = std::strchr(line, '\n') != nullptr;
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &path_at) == 3 && path_at > 0 &&
            line[path_at] == '/' && end > start &&
            (std::strcmp(perms, "r-xp") == 0 || (std::strcmp(perms, "r--p") == 0 && whole))) {
            std::string path(line + path_at);
            if (!path.empty() && path.back() == '\n') path.pop_back();
            mapped.push_back({start, end, perms[2] == 'x', std::move(path)});
        }
        // The rest of a line longer than the buffer.
        while (std::strchr(line, '\n') == nullptr && std::fgets(line, sizeof line, maps) != nullptr) {
        }
    }
    std::fclose(maps);
    // The code of a program or a library, and the read-only parts of the
    // same files: their symbol tables, which the loader read through at
    // start, and constants. A data file mapped for reading has no code
    // mapping and keeps its pages: typing reads it all day.
    std::vector<std::string> code_files;
    for (const Code& m : mapped) {
        if (m.executable) code_files.push_back(m.path);
    }
    std::vector<Code> code;
    for (Code& m : mapped) {
        if (m.executable || std::find(code_files.begin(), code_files.end(), m.path) != code_files.end()) {
            code.push_back(std::move(m));
        }
    }
    // A mapping with a page of the process's own (present but not the
    // file's, or swapped out) keeps its pages; one that cannot be checked
    // too.
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return 0;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::uint64_t present = std::uint64_t{1} << 63;
    constexpr std::uint64_t swapped = std::uint64_t{1} << 62;
    constexpr std::uint64_t file_page = std::uint64_t{1} << 61;
    auto only_file_pages = [&](const Code& c) {
        std::uint64_t entries[512];
        for (std::uintptr_t at = c.start / page; at < c.end / page;) {
            const std::size_t n = std::min<std::uintptr_t>(std::size(entries), c.end / page - at);
            const ssize_t got =
                ::pread(pagemap, entries, n * sizeof entries[0], static_cast<off_t>(at * sizeof entries[0]));
            if (got != static_cast<ssize_t>(n * sizeof entries[0])) return false;
            for (std::size_t i = 0; i < n; ++i) {
                if ((entries[i] & swapped) != 0 || ((entries[i] & present) != 0 && (entries[i] & file_page) == 0)) {
                    return false;
                }
            }
            at += n;
        }
        return true;
    };
    for (const Code& c : code) {
        if (!only_file_pages(c)) continue;
        if (::madvise(reinterpret_cast<void*>(c.start), c.end - c.start, MADV_DONTNEED) == 0) {
            released += c.end - c.start;
        }
    }
    ::close(pagemap);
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
