#pragma once
// Memory the allocator holds for the process after large work is done.

#include <cstddef>

namespace veltrana::platform::memory {

// Gives the pages of freed heap memory back to the system. Start-up and a
// reload of the ground data free most of what they built on the way; the
// allocator keeps those pages otherwise, and they count as the engine's for
// as long as it runs. Costs a walk of the free lists: for after such work,
// never per key.
void release_free_memory();

// Takes the pages of the loaded programs' code (this program's and its
// libraries') out of the process's resident set, with the read-only parts of
// the same files (symbol tables, constants); the next call into any of them
// maps its page back from the page cache. Start-up runs much code that
// typing never runs again, and the loader reads the symbol tables of every
// library once; every page touched stays counted as the engine's otherwise,
// with the neighbours each fault mapped around it. Only mappings that hold
// nothing but the file's own bytes are released (a debugger's breakpoint
// makes a private copy of its page, relocations of their read-only data:
// those stay), and a read-only file without code (a data file) keeps its
// pages. For once after start-up, never per key. The size of the mappings
// released, resident or not.
std::size_t release_code_pages();

// The heap the allocator holds free for reuse, in bytes, counting pages
// already given back (0 where the allocator does not say).
std::size_t free_heap_bytes();

// Gives the free heap back after work that is repeated all day (one typed
// line after another) only once the free heap has grown by more than
// `growth` bytes since this release last gave it back. Giving back the few
// megabytes each line frees costs the next line a page fault per page it
// touches again, many times the line's own work; a line that left much more
// free heap than that still has it given back, so the heap stays bounded.
// What a release asks of the allocator: the process's own unless a test
// stands in for it (a sanitizer's allocator reports no free heap).
struct Allocator {
    std::size_t (*free_bytes)() = free_heap_bytes;
    void (*give_back)() = release_free_memory;
};

class HeapRelease {
public:
    explicit HeapRelease(std::size_t growth, Allocator allocator = {}) : growth_(growth), allocator_(allocator) {}
    // True when it gave the free heap back.
    bool release_if_grown();

private:
    std::size_t growth_;
    Allocator allocator_;
    // The free heap right after the last release: the pages of it that
    // were given back also count as free, and only what grew since is new.
    std::size_t free_after_release_ = 0;
};

}  // namespace veltrana::platform::memory
