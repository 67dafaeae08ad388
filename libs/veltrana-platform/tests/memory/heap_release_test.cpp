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

namespace {

// An allocator whose free heap the test sets; giving back keeps the pages
// counted as free, as glibc's statistics do.
struct FakeHeap {
    static inline std::size_t free = 0;
    static inline int given_back = 0;
    static std::size_t free_bytes() { return free; }
    static void give_back() { ++given_back; }
};

constexpr std::size_t mb = std::size_t{1} << 20;

}  // namespace

// Runs everywhere, the sanitizer build included, where the real allocator's
// test above has nothing to measure.
TEST(HeapRelease, FollowsTheFreeHeapItIsShown) {
    struct Step {
        std::size_t free_mb;
        bool released;
    };
    // Bound 4 MB. Each step: the free heap the allocator reports, then
    // whether the release gave it back.
    const Step steps[] = {
        {3, false},   // below the bound from nothing
        {10, true},   // 10 past a base of 0
        {12, false},  // 2 grew since the release left 10
        {15, true},   // 5 grew
        {2, false},   // the free heap was used again: 2 is the new base
        {5, false},   // 3 grew past 2
        {7, true},    // 5 grew past 2
    };
    FakeHeap::free = 0;
    FakeHeap::given_back = 0;
    memory::HeapRelease release(4 * mb, {FakeHeap::free_bytes, FakeHeap::give_back});
    int expected_given_back = 0;
    for (const Step& step : steps) {
        FakeHeap::free = step.free_mb * mb;
        EXPECT_EQ(release.release_if_grown(), step.released) << "free " << step.free_mb << " MB";
        if (step.released) ++expected_given_back;
        EXPECT_EQ(FakeHeap::given_back, expected_given_back) << "free " << step.free_mb << " MB";
    }
}
