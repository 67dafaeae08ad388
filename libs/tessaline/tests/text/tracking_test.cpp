// Tracking from 'trak' tables: the value at a point size, its pixels, and
// the tables that give none.

#include <gtest/gtest.h>

#include "support.hpp"
#include "tessaline/text/tracking.hpp"

namespace tessaline {
namespace {

using testing::Bytes;
using testing::head_table;
using testing::sfnt;
using testing::trak_table;

TEST(Tracking, NineAndTwelveGiveFortyAndTwenty) {
    // The test font has one track with value 0.0, carrying 40 at size 9 and 20 at size 12, in a
    // face of 1000 units per em.
    Bytes font = sfnt({{"head", head_table(1000)}, {"trak", trak_table({9, 12}, {{0.0f, {40, 20}}})}});
    auto table = fonts::read_tracking_table(font.data, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->sizes, (std::vector<float>{9, 12}));
    EXPECT_EQ(table->values, (std::vector<std::int16_t>{40, 20}));
    EXPECT_EQ(table->units_per_em, 1000);
    struct Case {
        float point;
        float value;
    };
    // 10.5 lies halfway between 9 and 12, so it gives 40 + 0.5 * (20 - 40) = 30. Sizes 8 and 14
    // fall outside the list and take the nearest end value, with no extrapolation.
    const Case cases[] = {{10.5f, 30}, {8, 40}, {14, 20}, {9, 40}, {12, 20}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(table->value_at(c.point), c.value) << c.point;
    // 30 font units of 1000 per em, at 20 pixels per em: 30 / 1000 * 20 = 0.6.
    EXPECT_FLOAT_EQ(table->pixels(10.5f, 20), 0.6f);
}

TEST(Tracking, EqualSizesTakeTheEarlierValue) {
    // Two equal sizes leave an interval of zero width, which interpolation must not divide by.
    TrackingTable t{{9, 9, 12}, {40, 10, 20}, 1000};
    EXPECT_FLOAT_EQ(t.value_at(8), 40);
    EXPECT_FLOAT_EQ(t.value_at(9), 40);
    TrackingTable empty{{}, {}, 1000};
    EXPECT_FLOAT_EQ(empty.value_at(10), 0);
    // With no sizes to choose between, the single value holds at every size.
    TrackingTable no_sizes{{}, {7}, 1000};
    EXPECT_FLOAT_EQ(no_sizes.value_at(10), 7);
}

TEST(Tracking, OnlyTheNormalTrackCounts) {
    Bytes loose = sfnt({{"head", head_table(1000)}, {"trak", trak_table({9, 12}, {{-1.0f, {40, 20}}})}});
    EXPECT_FALSE(fonts::read_tracking_table(loose.data, 0));
    // The wanted track is the second record, so its values start 4 bytes after the first track's.
    // Reading 5 and 6 shows that the record's own offset is followed.
    Bytes second = sfnt({{"head", head_table(2048)},
                         {"trak", trak_table({9, 12}, {{-1.0f, {1, 2}}, {0.0f, {5, 6}}})}});
    auto table = fonts::read_tracking_table(second.data, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->values, (std::vector<std::int16_t>{5, 6}));
    EXPECT_EQ(table->units_per_em, 2048);
}

TEST(Tracking, BrokenTablesGiveNone) {
    EXPECT_FALSE(fonts::read_tracking_table({}, 0));
    Bytes no_head = sfnt({{"trak", trak_table({9}, {{0.0f, {1}}})}});
    EXPECT_FALSE(fonts::read_tracking_table(no_head.data, 0));
    Bytes no_trak = sfnt({{"head", head_table(1000)}});
    EXPECT_FALSE(fonts::read_tracking_table(no_trak.data, 0));
    Bytes whole = sfnt({{"head", head_table(1000)}, {"trak", trak_table({9, 12}, {{0.0f, {40, 20}}})}});
    // Cut inside the track values: the table record no longer fits the file.
    Bytes cut = whole;
    // 'trak' is the last table and each value takes two bytes, so the two pops remove exactly the
    // 20.
    cut.data.pop_back();
    cut.data.pop_back();
    EXPECT_FALSE(fonts::read_tracking_table(cut.data, 0));
}

TEST(Tracking, ACollectionUsesTheRequestedFacesDirectory) {
    // ttcf header with two faces; face 1 has the table, face 0 has none.
    Bytes face0 = sfnt({{"head", head_table(1000)}}, 20);
    // Table offsets count from the start of the whole file. Face 0 takes 12 + 16 + 54 = 82 bytes,
    // so face 1 starts at 102.
    Bytes face1 = sfnt({{"head", head_table(1000)}, {"trak", trak_table({9, 12}, {{0.0f, {40, 20}}})}},
                       20 + face0.size());
    Bytes file;
    file.tag("ttcf");
    file.u32(0x00010000);
    file.u32(2);
    // The header is 20 bytes: tag, version and face count at 4 each, then two 4-byte offsets.
    file.u32(20);
    file.u32(static_cast<std::uint32_t>(20 + face0.size()));
    file.append(face0);
    file.append(face1);
    EXPECT_FALSE(fonts::read_tracking_table(file.data, 0));
    auto table = fonts::read_tracking_table(file.data, 1);
    ASSERT_TRUE(table);
    EXPECT_FLOAT_EQ(table->value_at(10.5f), 30);
    EXPECT_FALSE(fonts::read_tracking_table(file.data, 2));
}

}  // namespace
}  // namespace tessaline
