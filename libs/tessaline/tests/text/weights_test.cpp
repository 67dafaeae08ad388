// Weight aliases: every family, style and stretch gets a face for each
// weight 100..900, a copy of the face CSS weight matching picks.

#include <gtest/gtest.h>

#include "support.hpp"

#include <map>

namespace tessaline {
namespace {

// The path encodes family and weight, so "F" at 400 becomes /fonts/F400.ttf. An alias has a new
// weight but keeps this path, which is how the tests tell its source.
FaceInfo face(const char* family, std::uint16_t weight, FontStyle style = FontStyle::Normal) {
    FaceInfo f;
    f.path = std::string("/fonts/") + family + std::to_string(weight) + ".ttf";
    f.families = {{family, 0x0409}};
    f.weight = weight;
    f.style = style;
    return f;
}

// Weight -> the weight of the face each alias copies (its path tells).
std::map<std::uint16_t, std::string> aliases_of(const FontDatabase& db, const std::vector<FaceId>& aliases,
                                                FontStyle style = FontStyle::Normal) {
    // Two aliases of one weight and style would collapse into one entry here, so the tests also
    // check the database or list length.
    std::map<std::uint16_t, std::string> out;
    for (FaceId id : aliases) {
        const FaceInfo* f = db.face(id);
        if (f != nullptr && f->style == style) out[f->weight] = f->path;
    }
    return out;
}

TEST(WeightAliases, TableOfFamilies) {
    struct Case {
        std::vector<std::uint16_t> weights;
        std::map<std::uint16_t, std::uint16_t> expected;  // target -> source weight
    };
    // Weights already present get no alias. With 400 and 700, the target 500 falls back to 400,
    // while 600 looks to heavier faces first and finds 700. In the last row 400 takes 450, because
    // a target from 400 to 500 first searches upward as far as 500.
    const Case cases[] = {
        {{400, 700}, {{100, 400}, {200, 400}, {300, 400}, {500, 400}, {600, 700}, {800, 700}, {900, 700}}},
        {{300}, {{100, 300}, {200, 300}, {400, 300}, {500, 300}, {600, 300}, {700, 300}, {800, 300}, {900, 300}}},
        {{450, 900}, {{100, 450}, {200, 450}, {300, 450}, {400, 450}, {500, 450}, {600, 900}, {700, 900}, {800, 900}}},
    };
    for (const Case& c : cases) {
        FontDatabase db;
        for (auto w : c.weights) db.push_face(face("F", w));
        std::vector<FaceId> aliases;
        Fonts::refresh_database(aliases, db);
        std::map<std::uint16_t, std::string> expected;
        for (auto [t, s] : c.expected) expected[t] = "/fonts/F" + std::to_string(s) + ".ttf";
        EXPECT_EQ(aliases_of(db, aliases), expected) << c.weights.size();
        // The original faces stay beside their aliases; the first row ends with 2 + 7 = 9 faces.
        EXPECT_EQ(db.len(), c.weights.size() + c.expected.size());
    }
}

TEST(WeightAliases, OnlyTheFirstFaceOfTheChosenWeightIsCopied) {
    FontDatabase db;
    FaceInfo a = face("F", 400), b = face("F", 400);
    // Family, weight and style are equal, so only the path can show which of the two was copied.
    b.path = "/fonts/second.ttf";
    db.push_face(a);
    db.push_face(b);
    std::vector<FaceId> aliases;
    Fonts::refresh_database(aliases, db);
    // Nine weights from 100 to 900, less the 400 that exists.
    EXPECT_EQ(aliases.size(), 8u);
    for (FaceId id : aliases) EXPECT_EQ(db.face(id)->path, "/fonts/F400.ttf");
}

TEST(WeightAliases, StylesFormTheirOwnGroups) {
    FontDatabase db;
    db.push_face(face("F", 400));
    db.push_face(face("F", 700, FontStyle::Italic));
    std::vector<FaceId> aliases;
    Fonts::refresh_database(aliases, db);
    EXPECT_EQ(aliases_of(db, aliases, FontStyle::Normal).size(), 8u);
    auto italic = aliases_of(db, aliases, FontStyle::Italic);
    EXPECT_EQ(italic.size(), 8u);
    // The upright face already has weight 400, yet the italic group gets its own 400, copied from
    // its only face.
    EXPECT_EQ(italic[400], "/fonts/F700.ttf");
}

TEST(WeightAliases, ARefreshReplacesTheOldAliases) {
    FontDatabase db;
    db.push_face(face("F", 400));
    db.push_face(face("F", 700));
    std::vector<FaceId> aliases;
    Fonts::refresh_database(aliases, db);
    ASSERT_EQ(aliases_of(db, aliases)[600], "/fonts/F700.ttf");
    db.push_face(face("F", 600));
    // The same vector goes in again, still holding the ids from the first refresh, so those
    // aliases can be dropped before new ones are made.
    Fonts::refresh_database(aliases, db);
    auto now = aliases_of(db, aliases);
    EXPECT_FALSE(now.contains(600));
    // Three real faces at 400, 600 and 700, plus aliases for 100, 200, 300, 500, 800 and 900.
    EXPECT_EQ(db.len(), 3u + 6u);
    int six_hundred = 0;
    // The comparison adds 1 or 0, so this counts faces of weight 600, whether real or alias.
    for (const auto& f : db.faces()) six_hundred += f.weight == 600;
    EXPECT_EQ(six_hundred, 1);
}

TEST(WeightAliases, FacesWithoutNamesAreLeftAlone) {
    FontDatabase db;
    FaceInfo nameless = face("F", 400);
    // Aliases are grouped by family name, and a face with no name belongs to no group.
    nameless.families.clear();
    db.push_face(nameless);
    std::vector<FaceId> aliases;
    Fonts::refresh_database(aliases, db);
    EXPECT_TRUE(aliases.empty());
}

}  // namespace
}  // namespace tessaline
