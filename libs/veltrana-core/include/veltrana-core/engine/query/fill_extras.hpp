#pragma once
// The date, time, weekday and UUID candidates that a typed text asks for.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/shortcut/calendar.hpp"

#include <string_view>
#include <vector>

namespace veltrana::core::engine::query::extras {

// "rq", "sj" and "xq" (the initials of 日期, 时间 and 星期) ask for the date
// forms, the clock and the weekday of `now`, "uuid" for fresh UUIDs. The
// texts are appended as Shortcut candidates behind the list, each only when
// no candidate has it yet; any other text adds nothing. (The full words
// 日期, 时间 and 星期 get theirs from the time candidates behind each
// candidate.)
void fill_extras(std::vector<Candidate>& candidates, std::string_view typed,
                 const shortcut::calendar::LocalDateTime& now);

}  // namespace veltrana::core::engine::query::extras
