#pragma once
// A non-owning reference to a callable, so that lambdas capturing the record
// being filled pass through non-template readers without allocation. The
// callable must outlive the reference (it is used within one call).

#include <memory>
#include <type_traits>
#include <utility>

namespace veltrana::base {

template <class Sig>
class FunctionRef;

template <class R, class... A>
class FunctionRef<R(A...)> {
public:
    template <class F, std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                            std::is_invocable_r_v<R, F&, A...>, int> = 0>
    FunctionRef(F&& f)  // NOLINT: implicit on purpose, like std::function
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...); }) {}

    R operator()(A... a) const { return call_(object_, std::forward<A>(a)...); }

private:
    void* object_;
    R (*call_)(void*, A...);
};

}  // namespace veltrana::base
