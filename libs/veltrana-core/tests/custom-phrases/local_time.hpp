/*
 * Builds LocalDateTime values from plain ints, narrowing each to its field without a range check,
 * so a day past the month's end goes through as given. The function and the shared value are
 * inline, so several test files can include them.
 */
#pragma once
// A fixed local date-time for the placeholder tests.

#include "veltrana-core/shortcut/calendar.hpp"

#include <cstdint>

namespace veltrana::core::custom_phrase::test {

inline shortcut::calendar::LocalDateTime at(int year, int month, int day, int hour = 9, int minute = 7,
                                            int second = 3) {
    shortcut::calendar::LocalDateTime now;
    now.date = {static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
    now.hour = static_cast<std::uint8_t>(hour);
    now.minute = static_cast<std::uint8_t>(minute);
    now.second = static_cast<std::uint8_t>(second);
    return now;
}

// Sunday 2024-05-05, 09:07:03.
inline const shortcut::calendar::LocalDateTime sunday = at(2024, 5, 5);

}  // namespace veltrana::core::custom_phrase::test
