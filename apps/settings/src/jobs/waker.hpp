#pragma once

#include <functional>

namespace veltrana::settings::jobs {

// Wakes the window's event loop from any thread.
using Waker = std::function<void()>;

}  // namespace veltrana::settings::jobs
