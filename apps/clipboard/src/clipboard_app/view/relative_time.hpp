#pragma once
// How long ago an item was copied, as its card says it: "刚刚" under a
// minute, minutes under an hour, then hours on the same local date,
// "昨天", "前天", and the date itself further back.

#include <cstdint>
#include <string>

namespace veltrana::clipboard_app::view {

// Both times in Unix milliseconds; local calendar dates in the process's
// time zone. Empty when a time has no local date.
std::string relative_time(std::int64_t now_ms, std::int64_t item_ms);

}  // namespace veltrana::clipboard_app::view
