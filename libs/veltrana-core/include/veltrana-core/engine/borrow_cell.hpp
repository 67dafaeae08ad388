#pragma once
// A value that code holding a shared reference to the engine may still fill,
// one borrower at a time. The engine lives on one thread, so the flag is a
// plain bool; a second borrow while one is held is a programming fault and
// ends the process at once rather than letting two writers race.

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace veltrana::core::engine {

template <class T>
class BorrowCell {
public:
    class Guard {
    public:
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard(Guard&& other) noexcept : value_(other.value_), flag_(std::exchange(other.flag_, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (flag_ != nullptr) *flag_ = false;
        }

        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }
        T& get() const { return *value_; }

    private:
        friend class BorrowCell;
        Guard(T* value, bool* flag) : value_(value), flag_(flag) {}
        T* value_;
        bool* flag_;
    };

    BorrowCell() = default;
    explicit BorrowCell(T value) : value_(std::move(value)) {}
    // A moved or copied cell starts unborrowed: guards never travel with it.
    BorrowCell(const BorrowCell& other) : value_(other.value_) {}
    BorrowCell(BorrowCell&& other) noexcept : value_(std::move(other.value_)) {}
    BorrowCell& operator=(const BorrowCell& other) {
        value_ = other.value_;
        return *this;
    }
    BorrowCell& operator=(BorrowCell&& other) noexcept {
        value_ = std::move(other.value_);
        return *this;
    }

    // Exclusive access until the guard goes.
    Guard borrow() const {
        if (borrowed_) {
            std::fputs("veltrana: nested borrow of an engine cache\n", stderr);
            std::abort();
        }
        borrowed_ = true;
        return Guard(&value_, &borrowed_);
    }
    bool is_borrowed() const { return borrowed_; }

    // Replaces the value under a borrow of its own.
    void replace(T value) const { *borrow() = std::move(value); }

private:
    mutable T value_{};
    mutable bool borrowed_ = false;
};

}  // namespace veltrana::core::engine
