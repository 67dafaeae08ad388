// What the real engine learns from a user's choices, read back from the files
// it writes: the input log, the usage statistics and the learning records.

#include "typist.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

fs::path records(const Home& home) { return home.roaming / "Veltrana" / "records"; }
fs::path learning(const Home& home) { return home.roaming / "Veltrana" / "learning"; }

// The input log's records, one JSON object per line.
std::vector<nlohmann::json> log_records(const Home& home) {
    std::vector<nlohmann::json> out;
    std::istringstream lines(testing::read_text(home.input_log()));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) out.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return out;
}

std::vector<nlohmann::json> events(const Home& home, std::string_view kind) {
    std::vector<nlohmann::json> out;
    for (auto& r : log_records(home)) {
        if (r.is_object() && r.value("event", std::string()) == kind) out.push_back(r);
    }
    return out;
}

// The sum of one column of the hourly usage file (0 is the date).
std::uint64_t usage_column(const Home& home, std::size_t column) {
    std::istringstream lines(testing::read_text(records(home) / "usage-hourly.tsv"));
    std::string line;
    std::uint64_t sum = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string field;
        for (std::size_t i = 0; std::getline(fields, field, '\t'); ++i) {
            if (i == column) sum += std::stoull(field);
        }
    }
    return sum;
}

bool han_only(std::string_view text) {
    if (text.empty()) return false;
    for (char32_t c : base::text::scalars(text)) {
        if (c < U'\u4E00' || c > U'\u9FFF') return false;
    }
    return true;
}

// The number on the page of the first other Chinese word as long as `text`.
std::optional<unsigned> other_than(const Screen& screen, std::string_view text) {
    for (unsigned i = 0; i < screen.candidates.size() && i < 9; ++i) {
        const std::string& c = screen.candidates[i];
        if (c != text && han_only(c) && base::text::count_scalars(c) == base::text::count_scalars(text)) return i + 1;
    }
    return std::nullopt;
}

TEST(Learning, ACommitOfTheFirstCandidateIsLoggedWithTheListShownAndCounted) {
    Desk desk;
    ASSERT_TRUE(desk.start(""));
    const Screen shown = desk.user().type("nihao");
    ASSERT_EQ(shown.first(), "你好");
    ASSERT_EQ(desk.user().press(U' ').commit, "你好");
    EXPECT_EQ(desk.server->stop(), 0);

    const auto commits = events(desk.home, "commit");
    ASSERT_EQ(commits.size(), 1u);
    const nlohmann::json& commit = commits.front();
    EXPECT_EQ(commit["scope"], "nihao");
    EXPECT_EQ(commit["pinyin"], "ni'hao");
    ASSERT_TRUE(commit["top"].is_array());
    ASSERT_FALSE(commit["top"].empty());
    EXPECT_EQ(commit["top"][0], "你好");
    EXPECT_EQ(commit["index"], 0);
    EXPECT_EQ(commit["english"], false);
    // "首选", the eighth column: one pick of the first candidate.
    EXPECT_EQ(usage_column(desk.home, 7), 1u);
}

TEST(Learning, DeletingTheOnlyCommitAndChoosingAnotherWordTakesItsLearningBack) {
    Desk desk;
    ASSERT_TRUE(desk.start("[general]\npage_size = 9\n"));
    Typist& user = desk.user();
    const std::string first = user.type("shijian").first();
    ASSERT_EQ(user.press(U' ').commit, first);
    // The host deletes the two characters again.
    user.backspace();
    user.backspace();

    const Screen again = user.type("shijian");
    const std::optional<unsigned> other = other_than(again, first);
    ASSERT_TRUE(other) << "only " << first << " offered";
    const std::string chosen = again.candidates[*other - 1];
    ASSERT_EQ(user.choose(*other).commit, chosen);
    EXPECT_EQ(desk.server->stop(), 0);

    const auto retracts = events(desk.home, "retract");
    ASSERT_EQ(retracts.size(), 1u) << testing::read_text(desk.home.input_log());
    EXPECT_EQ(retracts[0]["text"], first);
    EXPECT_EQ(retracts[0]["chosen"], chosen);
    EXPECT_THAT(testing::read_text(learning(desk.home) / "user.tsv"), Not(HasSubstr(first)));
    EXPECT_THAT(testing::read_text(learning(desk.home) / "user.tsv"), HasSubstr(chosen));
}

// The user corrects the sentence the engine put first by picking another
// one it offered: the next time the same letters give the corrected one.
TEST(Learning, APickedSentenceAlternativeIsLearnedAndComesFirstNextTime) {
    Desk desk;
    ASSERT_TRUE(desk.start("[general]\npage_size = 9\n"));
    Typist& user = desk.user();
    constexpr std::string_view keys = "zhegewentihenjiandan";
    const Screen shown = user.type(keys);
    ASSERT_FALSE(shown.candidates.empty());
    const std::string first = shown.first();
    // The last sentence of the page other than the first.
    std::optional<unsigned> alternative;
    for (unsigned i = 1; i < shown.candidates.size(); ++i) {
        if (shown.kinds[i] == "Sentence") alternative = i + 1;
    }
    ASSERT_TRUE(alternative) << "no sentence offered beside " << first;
    const std::string chosen = shown.candidates[*alternative - 1];
    ASSERT_EQ(user.choose(*alternative).commit, chosen);

    EXPECT_EQ(user.type(keys).first(), chosen) << "still first: " << first;
    user.escape();
    EXPECT_EQ(desk.server->stop(), 0);
    // Learned word by word, as the first sentence would have been.
    EXPECT_FALSE(testing::read_text(learning(desk.home) / "user-ngram.tsv").empty());
}

}  // namespace
}  // namespace veltrana::server
