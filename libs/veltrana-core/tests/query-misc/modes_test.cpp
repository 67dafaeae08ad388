// The uuid and ts mode texts and their one-entry cache.

#include "veltrana-core/engine/query/modes.hpp"

#include "veltrana-base/clock/clock.hpp"

#include <date/date.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace veltrana::core::engine::query::modes {
namespace {

using namespace std::chrono_literals;
namespace vclock = ::veltrana::base::clock;

// Accepts the canonical lowercase form alone: 36 characters, dashes at 8, 13, 18 and 23, and hex
// digits elsewhere. Uppercase hex fails. The size test comes first so that the fixed indexes below
// stay in range.
bool is_v4_uuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    // Index 14 holds the version digit. Index 19 holds the variant, whose top two bits are 10,
    // which leaves 8, 9, a or b.
    return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

TEST(UuidCandidates, FourFreshTextsLedByAVersion4Identifier) {
    auto first = uuid_candidates();
    auto second = uuid_candidates();
    ASSERT_EQ(first.size(), 4u);
    std::set<std::string> all;
    for (const auto& list : {first, second}) {
        EXPECT_TRUE(is_v4_uuid(list[0])) << list[0];
        all.insert(list.begin(), list.end());
    }
    // The set drops duplicates, so 8 means the texts differ within each call and between the two
    // calls.
    EXPECT_EQ(all.size(), 8u);
}

vclock::WallTime wall(std::chrono::sys_time<std::chrono::nanoseconds> t) {
    return std::chrono::time_point_cast<vclock::WallTime::duration>(t);
}

TEST(ModeCache, SameKeyServesTheSameTexts) {
    std::optional<ModeCacheEntry> cache;
    auto a = detail::serve(cache, "uuid", "");
    auto b = detail::serve(cache, "uuid", "");
    // Fresh identifiers would differ, so equality shows that the second call was answered from the
    // cache.
    EXPECT_EQ(a, b);
    ASSERT_TRUE(cache.has_value());
    EXPECT_EQ(cache->key, "uuid;");
    // A new composition empties the cache: new identifiers.
    cache.reset();
    EXPECT_NE(detail::serve(cache, "uuid", ""), a);
}

TEST(ModeCache, TimestampsShowTheFirstQueryUntilTheKeyChanges) {
    vclock::ManualClock clock(wall(date::sys_days{date::year{2024} / 5 / 1} + 6h));
    vclock::ScopedOverride use(clock);
    std::optional<ModeCacheEntry> cache;
    auto first = detail::serve(cache, "ts", "");
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "1714543200");
    clock.advance(5s);
    // The clock has moved five seconds, yet the texts still show the first query's time.
    EXPECT_EQ(detail::serve(cache, "ts", ""), first);
    // Another key, then back: computed again at the new time.
    EXPECT_TRUE(detail::serve(cache, "ts", "2024-2-30").empty());
    // February 30 does not exist. The empty answer still takes the single entry, pushing out
    // "ts;", so the next call computes 1714543200 + 5.
    EXPECT_EQ(cache->key, "ts;2024-2-30");
    EXPECT_EQ(detail::serve(cache, "ts", "")[0], "1714543205");
}

TEST(ModeCache, TypedDateAndUnknownWord) {
    std::optional<ModeCacheEntry> cache;
    auto texts = detail::serve(cache, "ts", "2024-5-1");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_THAT(texts[3], testing::StartsWith("2024-05-01T00:00:00.000"));
    EXPECT_TRUE(detail::serve(cache, "bit", "").empty());
    ASSERT_TRUE(cache.has_value());
    EXPECT_EQ(cache->key, "bit;");
    // An unknown word is cached too, with an empty list.
    EXPECT_TRUE(cache->texts.empty());
}

}  // namespace
}  // namespace veltrana::core::engine::query::modes
