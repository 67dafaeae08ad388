#pragma once
// Buffers a thread keeps between uses, so that work done again and again
// reuses their capacity instead of allocating it each time.

#include <memory>

namespace veltrana::base {

// Lends this thread's T to one borrower at a time and calls its release()
// when the loan ends, however it ends. A borrower that comes while another
// holds it on the same thread gets a T of its own.
template <class T>
class ThreadBorrowed {
public:
    ThreadBorrowed() : value_(own()) {
        if (busy()) {
            nested_ = std::make_unique<T>();
            value_ = nested_.get();
        } else {
            busy() = true;
        }
    }
    ~ThreadBorrowed() {
        value_->release();
        if (!nested_) busy() = false;
    }
    ThreadBorrowed(const ThreadBorrowed&) = delete;
    ThreadBorrowed& operator=(const ThreadBorrowed&) = delete;

    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

private:
    static T* own() {
        thread_local T value;
        return &value;
    }
    static bool& busy() {
        thread_local bool in_use = false;
        return in_use;
    }

    T* value_;
    std::unique_ptr<T> nested_;
};

}  // namespace veltrana::base
