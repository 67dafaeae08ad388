#include "veltrana-platform/memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace memory = veltrana::platform::memory;

namespace {

// Frees every other block of `count` small ones, so the freed half stays in
// the allocator's free lists instead of merging into the top of the heap.
class FreedHalf {
public:
    explicit FreedHalf(std::size_t count) {
        blocks_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) blocks_.push_back(std::make_unique<char[]>(block_size));
        for (std::size_t i = 0; i < count; i += 2) blocks_[i].reset();
    }
    static constexpr std::size_t block_size = 4000;

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
};

}  // namespace

TEST(HeapRelease, GivesBackOnlyWhatGrewPastTheBound) {
    const std::size_t free_before = memory::free_heap_bytes();
    memory::HeapRelease release(std::size_t{4} << 20);
    memory::HeapRelease never(std::size_t{1} << 40);
    const FreedHalf small(2 * 256);  // about 1 MB freed
    if (memory::free_heap_bytes() < free_before + (std::size_t{1} << 19)) {
        GTEST_SKIP() << "this allocator does not report its free heap";
    }
    // The first call sets the base from nothing: any free heap past the
    // bound is given back once.
    (void)release.release_if_grown();
    EXPECT_FALSE(release.release_if_grown()) << "nothing grew since";

    const FreedHalf large(2 * 4096);  // about 16 MB freed
    EXPECT_FALSE(never.release_if_grown());
    EXPECT_TRUE(release.release_if_grown());
    EXPECT_FALSE(release.release_if_grown()) << "what was given back does not count again";
}
