/*
 * Keeps a counted sequence in one of two places: the raw bytes of storage_ while it fits, or heap_
 * once it has spilled. data() picks the place by on_heap_, and size_ counts the elements in both.
 * push_back and reserve cross over through spill; only a move, out of the list or into it, returns
 * it to inline storage. Growth past the capacity or a move invalidates pointers, iterators and
 * spans taken earlier.
 */
#pragma once
// A list that keeps its first N elements inside itself and moves to the heap
// only when it grows past them. Lookups run on every keystroke and mostly
// return a handful of results; those must not cost an allocation.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltrana::dictionary::tables {

template <class T, std::size_t N>
class InlineList {
    // Elements are moved as bytes between the inline store and the heap.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(N > 0);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineList() = default;
    InlineList(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
    InlineList(const InlineList& other) { assign(other.begin(), other.end()); }
    InlineList(InlineList&& other) noexcept { take(std::move(other)); }
    InlineList& operator=(const InlineList& other) {
        // On self-assignment clear() would empty the source before it is read.
        if (this != &other) {
            clear();
            assign(other.begin(), other.end());
        }
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept {
        if (this != &other) {
            clear();
            heap_ = {};
            // take sets on_heap_ only for a source on the heap; left true here, it would make
            // data() read heap_ after inline elements were copied in.
            on_heap_ = false;
            take(std::move(other));
        }
        return *this;
    }

    void push_back(const T& value) {
        if (on_heap_) {
            heap_.push_back(value);
        } else if (size_ < N) {
            ::new (static_cast<void*>(inline_data() + size_)) T(value);
        } else {
            // With N = 16 the 17th element calls spill(17), which reserves 32. A value that refers
            // to an element of this list stays readable, since spill leaves the inline bytes
            // untouched.
            spill(size_ + 1);
            heap_.push_back(value);
        }
        ++size_;
    }

    void reserve(std::size_t n) {
        if (n <= capacity()) return;
        if (on_heap_) {
            heap_.reserve(n);
        } else {
            spill(n);
        }
    }

    // Keeps the first n elements (n not above size()).
    void truncate(std::size_t n) {
        if (n >= size_) return;
        // Keeps the vector's own size equal to size_, so that the next push_back lands directly
        // after the last kept element.
        if (on_heap_) heap_.resize(n);
        size_ = n;
    }
    void clear() { truncate(0); }

    T* data() { return on_heap_ ? heap_.data() : inline_data(); }
    const T* data() const { return on_heap_ ? heap_.data() : inline_data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return on_heap_ ? heap_.capacity() : N; }
    // Whether the elements moved to the heap; false for every list of at most N.
    bool on_heap() const { return on_heap_; }

    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    std::span<const T> span() const { return {data(), size_}; }

    friend bool operator==(const InlineList& a, const InlineList& b) {
        // The four-iterator form compares the lengths too, and a spilled list can equal an inline
        // one.
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    T* inline_data() { return std::launder(reinterpret_cast<T*>(storage_)); }
    const T* inline_data() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

    template <class It>
    void assign(It first, It last) {
        // Sizes the list in one step, so a long source spills at most once; the callers start from
        // an empty list.
        reserve(static_cast<std::size_t>(last - first));
        for (; first != last; ++first) push_back(*first);
    }

    void spill(std::size_t n) {
        std::vector<T> heap;
        heap.reserve(std::max(n, 2 * N));
        heap.assign(inline_data(), inline_data() + size_);
        // The switch comes after the allocation and the copy, so a failed allocation leaves the
        // inline list as it was.
        heap_ = std::move(heap);
        on_heap_ = true;
    }

    void take(InlineList&& other) {
        if (other.on_heap_) {
            heap_ = std::move(other.heap_);
            on_heap_ = true;
        } else if (other.size_ > 0) {
            std::memcpy(static_cast<void*>(storage_), other.storage_, other.size_ * sizeof(T));
        }
        size_ = other.size_;
        // Leaves the source empty and inline, ready for reuse.
        other.heap_ = {};
        other.on_heap_ = false;
        other.size_ = 0;
    }

    // Raw bytes, so an empty list constructs no T and T needs no default constructor.
    alignas(T) std::byte storage_[N * sizeof(T)];
    std::vector<T> heap_;
    std::size_t size_ = 0;
    bool on_heap_ = false;
};

}  // namespace veltrana::dictionary::tables
