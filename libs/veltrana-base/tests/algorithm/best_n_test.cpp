/*
 * Checks a heap that keeps the n best items offered to it, in both sort directions and among equal
 * keys. The helper offers the items one by one and then sorts what was kept, so the tests can
 * compare plain lists.
 */
#include "veltrana-base/algorithm/best_n.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

using veltrana::base::offer_to_heap;

namespace {

// The `n` best of `items` by `better` through the heap, best first.
template <class Item, class Better>
std::vector<Item> best_of(const std::vector<Item>& items, std::size_t n, Better better) {
    std::vector<Item> heap;
    for (const Item& item : items) offer_to_heap(heap, n, item, better);
    // Needs the order the heap was built with. Before this step the front is the worst item kept,
    // the one a better offer has to push out.
    std::sort_heap(heap.begin(), heap.end(), better);
    return heap;
}

}  // namespace

TEST(OfferToHeap, KeepsTheBestInOrder) {
    const std::vector<int> items{5, 3, 9, 1, 7, 3, 8, 2, 6, 0};
    struct Case {
        std::size_t n;
        std::vector<int> best;
    };
    // The second 3 counts as an item of its own, so n = 5 ends in 3, 3. With n = 20 there are just
    // ten items to keep.
    const Case cases[] = {
        {0, {}},
        {1, {0}},
        {3, {0, 1, 2}},
        {5, {0, 1, 2, 3, 3}},
        {10, {0, 1, 2, 3, 3, 5, 6, 7, 8, 9}},
        {20, {0, 1, 2, 3, 3, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(best_of(items, c.n, std::less<>{}), c.best) << "n = " << c.n;
    }
    EXPECT_EQ(best_of(items, 3, std::greater<>{}), (std::vector<int>{9, 8, 7}));
}

TEST(OfferToHeap, AmongEqualsKeepsTheEarlierWhenTheOrderSaysSo) {
    // Key, then arrival: the earlier of equal keys ranks first.
    using Item = std::pair<int, int>;
    const std::vector<Item> items{{2, 0}, {1, 1}, {2, 2}, {1, 3}, {2, 4}, {1, 5}};
    EXPECT_EQ(best_of(items, 2, std::less<>{}), (std::vector<Item>{{1, 1}, {1, 3}}));
    EXPECT_EQ(best_of(items, 4, std::less<>{}), (std::vector<Item>{{1, 1}, {1, 3}, {1, 5}, {2, 0}}));
}
