/*
 * Lets a function return either outcome directly: a plain value converts to a success, while `err`
 * wraps a failure in `Err`, whose distinct type selects the error constructor. Callers test `ok()`
 * before reading `value()` or `error()`, since each asserts that its side is held. `Result<void,
 * E>` follows the same protocol with a flag in place of a value.
 */
#pragma once
// A value or the error that stopped it. Failures across the system are
// returned, not thrown, so every caller sees them in the type.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace veltrana::base {

template <class E>
struct Err {
    E error;
};
template <class E>
Err(E) -> Err<E>;

// Decay makes `Err` own its error rather than refer to it; a string literal becomes a `const
// char*`, which a `Result` whose E is `std::string` then converts.
template <class E>
Err<std::decay_t<E>> err(E&& e) {
    return {std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&>, int> = 0>
    Result(U&& value) : data_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class F>
    Result(Err<F> e) : data_(std::in_place_index<1>, std::move(e.error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(data_); }
    const T& value() const& { assert(ok()); return std::get<0>(data_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(data_)); }
    E& error() & { assert(!ok()); return std::get<1>(data_); }
    const E& error() const& { assert(!ok()); return std::get<1>(data_); }
    E&& error() && { assert(!ok()); return std::get<1>(std::move(data_)); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    // Built and read by index, not by type, so T and E may be the same type.
    std::variant<T, E> data_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <class F>
    Result(Err<F> e) : error_(std::move(e.error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    E& error() & { assert(failed_); return error_; }
    const E& error() const& { assert(failed_); return error_; }
    E&& error() && { assert(failed_); return std::move(error_); }

private:
    // Exists on success too, so E must be default-constructible; only `failed_` tells the outcomes
    // apart.
    E error_{};
    bool failed_ = false;
};

}  // namespace veltrana::base
