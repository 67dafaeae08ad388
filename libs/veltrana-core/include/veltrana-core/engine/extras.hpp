#pragma once
// Extras the query weaves into its candidate list: interjections pinyin
// cannot spell, shortcut results, date and time texts behind a time keyword,
// and fresh identifiers for the uuid mode. English words and the emoji,
// kaomoji and symbol extras are english/extras.hpp's and
// engine/query/seams.hpp's.
//
// The clock and the random source are the system's: when either cannot be
// read the extra that needs it is left out with a warning, and the rest of
// the query goes on.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/candidate_list.hpp"
#include "veltrana-core/shortcut/calendar.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/function_ref.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::extras {

// The local date and time from the current clock; none (logged) when the
// clock cannot be read or reads a time before 1970, which no date text can
// honestly show.
std::optional<shortcut::calendar::LocalDateTime> read_local_time();

// Interjections ("hng" 哼, "ng" 嗯, "hm" 噷) at their places, then the
// shortcut results for `typed`: the first three after the first candidate,
// the others at the end. Without a time (an unreadable clock) only the
// interjections are added.
void fill_extras(const Engine& engine, CandidateList& candidates, std::string_view typed,
                 const std::optional<shortcut::calendar::LocalDateTime>& now);
void fill_extras(const Engine& engine, std::vector<Candidate>& candidates, std::string_view typed,
                 const std::optional<shortcut::calendar::LocalDateTime>& now);
// The same with the current local time.
void fill_extras(const Engine& engine, CandidateList& candidates, std::string_view typed);

// Behind the first of the first five candidates that are no emoji, kaomoji
// or symbol whose text is a time keyword (日期, 时间, 星期): its first three
// texts, the others at the end. Nothing when a Shortcut candidate is in the
// list already or there is no time.
void time_candidates(CandidateList& candidates, const std::optional<shortcut::calendar::LocalDateTime>& now);
void time_candidates(std::vector<Candidate>& candidates, const std::optional<shortcut::calendar::LocalDateTime>& now);

// Fills the bytes from a cryptographic random source; false when it fails.
using RandomFill = base::FunctionRef<bool(std::span<std::uint8_t>)>;
// libsodium's source.
bool system_random(std::span<std::uint8_t> out);

// One version-4 and one version-7 UUID: the v4 hyphenated in lower case,
// the v7 the same, the v4 in capitals, the v4 as 32 digits. None (logged)
// when the random source fails or the wall time is before 1970 or past the
// 48 bits of milliseconds a v7 holds.
std::optional<std::vector<std::string>> uuid_texts(RandomFill fill, base::clock::WallTime now);

}  // namespace veltrana::core::engine::extras
