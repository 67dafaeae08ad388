// What the real engine learns from a user's choices, read back from the files
// it writes: the input log, the usage statistics and the learning records.

#include "typist.hpp"


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::Contains;
using ::testing::HasSubstr;

fs::path records(const Home& home) { return home.roaming / "Veltrana" / "records"; }

// The input log's records, one JSON object per line.
std::vector<nlohmann::json> log_records(const Home& home) {
    std::vector<nlohmann::json> out;
    std::istringstream lines(testing::read_text(records(home) / "input-log.jsonl"));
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

}  // namespace
}  // namespace veltrana::server
