#pragma once
// The best few of a stream of items, kept without sorting the stream: a
// heap whose top is the worst kept item, so each new item costs one
// comparison unless it displaces that one.

#include <algorithm>
#include <cstddef>

namespace veltrana::base {

// Keeps in `heap` the `n` best of the items offered, `better(a, b)` telling
// whether a ranks before b; the worst kept is on top. `heap` is any
// random-access list with push_back, front and back (a std::vector or an
// inline list); std::sort_heap with the same `better` leaves it best first.
template <class Heap, class Item, class Better>
void offer_to_heap(Heap& heap, std::size_t n, const Item& item, Better&& better) {
    if (heap.size() < n) {
        heap.push_back(item);
        std::push_heap(heap.begin(), heap.end(), better);
    } else if (n > 0 && better(item, heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), better);
        heap.back() = item;
        std::push_heap(heap.begin(), heap.end(), better);
    }
}

}  // namespace veltrana::base
