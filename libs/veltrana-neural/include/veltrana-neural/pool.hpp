#pragma once
// The neural thread pool: one per process, at most four threads named
// "neural-N", built on first use and never torn down. Every model pass runs
// in it while its caller waits, and the row chunks of the products inside a
// pass spread over its threads, so one pass uses at most four processors.

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace veltrana::neural::pool {

// The pool's thread count; 0 when it could not be built (passes then run on
// the calling thread).
std::size_t thread_count();
// Whether the calling thread is one of the pool's.
bool on_pool_thread();

// At most `pieces` threads per parallel product from now on (0: the whole
// pool); for measuring the gain of the pool.
void limit_parallelism(std::size_t pieces);

// Runs `work` on a pool thread and waits for it; in place on a pool thread or
// without a pool. An exception of `work` reaches the caller.
void run(base::FunctionRef<void()> work);

template <class F>
auto run_pass(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        run([&] { f(); });
    } else {
        std::optional<R> out;
        run([&] { out.emplace(f()); });
        return std::move(*out);
    }
}

// Calls body(begin, end) over pieces of [0, count) on the pool's threads, the
// calling thread taking part, and returns when every piece is done. Pieces
// are contiguous and each runs its indices in order.
void parallel_for(std::size_t count, base::FunctionRef<void(std::size_t begin, std::size_t end)> body);

}  // namespace veltrana::neural::pool
