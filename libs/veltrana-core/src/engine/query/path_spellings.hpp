#pragma once
// The spellings of a path for one conversion at a time: a keystroke
// converts several paths, each spelled out only while it is converted, so a
// thread's buffer serves them all.

#include "veltrana-core/engine/query/converting_core.hpp"

#include "veltrana-base/thread_borrowed.hpp"

#include <cstddef>
#include <vector>

namespace veltrana::core::engine::query::converting {

struct PathSpellings {
    std::vector<Spelling> spellings;

    // A long composition's spellings are not kept for the next path.
    void release() {
        constexpr std::size_t kept_spellings = 64;
        if (spellings.capacity() > kept_spellings) spellings = std::vector<Spelling>();
    }
};

using BorrowedSpellings = base::ThreadBorrowed<PathSpellings>;

}  // namespace veltrana::core::engine::query::converting
