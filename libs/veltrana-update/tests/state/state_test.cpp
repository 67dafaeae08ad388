/*
 * Checks how the result of an update check is kept on disk: the exact JSON written, what the
 * reader accepts, and the trip through a real file. `from_json` answers bad text with nothing,
 * while `parse_state_file` turns a missing or unusable file into a default state.
 */
#include "veltrana-update/state.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veltrana::update {
namespace {

namespace fs = std::filesystem;

TEST(UpdateState, WrittenLayout) {
    UpdateState none{1700000000, Channel::Stable, std::nullopt};
    EXPECT_EQ(state::to_json(none),
              "{\n  \"checked_at\": 1700000000,\n  \"channel\": \"stable\",\n  \"available\": null\n}");
    UpdateState offer{5, Channel::Beta, Available{"0.4.0", "beta", "2026-01-02", {"新功能", "a\tb\x01"}}};
    EXPECT_EQ(state::to_json(offer),
              "{\n  \"checked_at\": 5,\n  \"channel\": \"beta\",\n  \"available\": {\n    \"version\": \"0.4.0\",\n"
              "    \"channel\": \"beta\",\n    \"date\": \"2026-01-02\",\n    \"notes\": [\n      \"新功能\",\n"
              "      \"a\\tb\\u0001\"\n    ]\n  }\n}");
    // An empty list stays on one line as `[]`, unlike the filled one above, which has a line for
    // each note.
    UpdateState empty_notes{0, std::nullopt, Available{"1.0.0", "x", "", {}}};
    EXPECT_NE(state::to_json(empty_notes).find("\"notes\": []"), std::string::npos);
    EXPECT_EQ(state::from_json(state::to_json(offer)), offer);
    EXPECT_EQ(state::from_json(state::to_json(empty_notes)), empty_notes);
}

TEST(UpdateState, ReadingRules) {
    struct Case {
        std::string text;
        std::optional<UpdateState> expected;
    };
    const Available a{"1.0.0", "Nightly", "d", {"n"}};
    // One bad field refuses the whole text: a missing `date` inside `available` also loses
    // `checked_at` 9. Absent top-level fields take defaults, and arrays are read by position and
    // may stop early, as in `[3, "stable"]`. The user's channel must be exactly "stable" or
    // "beta", but the channel inside `available` is free text, so "Nightly" passes there. Repeated
    // keys and text after the value are refused.
    const std::vector<Case> cases = {
        {"{}", UpdateState{}},
        {" {\"channel\": null, \"checked_at\": 7, \"other\": [1, {}]} \n", UpdateState{7, std::nullopt, std::nullopt}},
        {"{\"channel\": {\"beta\": null}}", UpdateState{0, Channel::Beta, std::nullopt}},
        {"[3, \"stable\"]", UpdateState{3, Channel::Stable, std::nullopt}},
        {"{\"available\": {\"version\": \"1.0.0\", \"channel\": \"Nightly\", \"date\": \"d\", \"notes\": [\"n\"], "
         "\"x\": 1}}",
         UpdateState{0, std::nullopt, a}},
        {"{\"available\": [\"1.0.0\", \"Nightly\", \"d\", [\"n\"]]}", UpdateState{0, std::nullopt, a}},
        {"{\"checked_at\": 9, \"channel\": \"beta\", \"available\": {\"version\": \"1\", \"channel\": \"b\", "
         "\"notes\": []}}",
         std::nullopt},
        {"{\"channel\": \"Stable\"}", std::nullopt},
        {"{\"channel\": \"nightly\"}", std::nullopt},
        {"{\"checked_at\": -1}", std::nullopt},
        {"{\"checked_at\": 1.0}", std::nullopt},
        {"{\"checked_at\": null}", std::nullopt},
        {"{\"checked_at\": 1, \"checked_at\": 2}", std::nullopt},
        {"{} x", std::nullopt},
        {"{\"available\": {\"version\": \"1\", \"channel\": \"b\", \"date\": \"\", \"notes\": [1]}}", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(state::from_json(c.text), c.expected);
    }
}

TEST(UpdateState, FileWriteAndRead) {
    testing::ScratchDir dir;
    // Nothing here makes the two directories, so `write` has to create them.
    const fs::path path = dir / "local" / "cache" / "update.json";
    // Reading before the first write is normal and gives the default state.
    EXPECT_EQ(parse_state_file(path), UpdateState{});
    const UpdateState s{42, Channel::Stable, Available{"0.3.6", "stable", "", {"更快"}}};
    ASSERT_TRUE(state::write(s, path));
    EXPECT_EQ(parse_state_file(path), s);
    EXPECT_EQ(testing::read_text(path), state::to_json(s));
    // Nothing is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path())) ++files;
    // The count would be 2 if writing left a temporary file behind.
    EXPECT_EQ(files, 1u);

    // `available` lacks required fields, so the good `checked_at` of 5 is not kept either; the
    // state is the default one.
    testing::write_text(path, "{\"available\": {\"version\": \"1\"}, \"checked_at\": 5}");
    EXPECT_EQ(parse_state_file(path), UpdateState{});
    // One byte over the size limit gives the same default state.
    testing::write_text(path, std::string(max_state_file_bytes + 1, ' '));
    EXPECT_EQ(parse_state_file(path), UpdateState{});
}

}  // namespace
}  // namespace veltrana::update
