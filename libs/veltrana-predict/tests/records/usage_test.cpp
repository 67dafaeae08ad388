/*
 * Covers the two records kept of API use: a JSON file of running totals and, beside it, a
 * tab-separated table by hour. Recording a request raises the totals, while recording usage
 * updates the totals and also adds to the hourly table. The tests work on real files in a scratch
 * folder and read both records back, including after damage, overflow and growth past the
 * compaction size.
 */
#include "veltrana-predict/usage.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::predict {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using nlohmann::json;

// dir must stay declared before usage, since usage is built from it. The records folder is only
// named here, not created, so a first record has to make it.
struct Files {
    veltrana::testing::ScratchDir dir;
    fs::path usage = dir / "records" / "api-usage.json";
    ApiUsageStats read() const { return ApiUsageStats::read_file(usage).value(); }
    std::vector<usage::HourlyRow> rows() const {
        return usage::parse_hourly(veltrana::testing::read_text(usage::hourly_path(usage)));
    }
};

TEST(UsageRecord, FileForm) {
    // The values follow the field order, so a swapped pair of fields would show up in the text
    // below.
    ApiUsageStats s{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(s.to_pretty_json(),
              "{\n  \"requests\": 1,\n  \"responses\": 2,\n  \"failures\": 3,\n  \"unreported_usage\": 4,\n"
              "  \"input_tokens\": 5,\n  \"output_tokens\": 6,\n  \"total_tokens\": 7,\n"
              "  \"cached_input_tokens\": 8,\n  \"since_unix_secs\": 9\n}");
    EXPECT_EQ(ApiUsageStats::from_json(s.to_pretty_json()).value(), s);
    EXPECT_EQ(ApiUsageStats::from_json("{}").value(), ApiUsageStats{});
    // Missing counters read as zero and unknown keys are skipped, so files with fewer or more
    // fields still load. A known counter with a bad value, even null, spoils the whole file.
    EXPECT_EQ(ApiUsageStats::from_json(R"({"failures": 2, "other": [1], "requests": 1})").value(),
              (ApiUsageStats{1, 0, 2}));
    for (std::string bad : {"hello", R"({"requests": -1})", R"({"requests": 1.5})", R"({"requests": "1"})",
                            R"({"requests": null})", R"({"requests": 1, "requests": 2})", "[]"}) {
        EXPECT_FALSE(ApiUsageStats::from_json(bad)) << bad;
    }
}

TEST(UsageRecord, RequestsRepliesAndFailures) {
    Files f;
    usage::stats::record_request(f.usage);
    EXPECT_TRUE(fs::exists(usage::lock_path(f.usage)));
    EXPECT_EQ(usage::lock_path(f.usage).filename(), "api-usage.lock");
    ApiUsageStats s = f.read();
    EXPECT_EQ(s.requests, 1u);
    EXPECT_GT(s.since_unix_secs, 0u);
    // The start time is set by the first record and must survive all later ones, so it is compared
    // again at the end.
    const std::uint64_t since = s.since_unix_secs;

    const json with_cache_hit = {{"usage", {{"prompt_tokens", 100}, {"completion_tokens", 20}, {"prompt_cache_hit_tokens", 80}}}};
    const json with_details = {
        {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 20}, {"total_tokens", 150},
                   {"prompt_tokens_details", {{"cached_tokens", 64}}}}}};
    const json fractional = {{"usage", {{"prompt_tokens", 1.5}, {"completion_tokens", 2}}}};
    const json lacking = {{"usage", {{"prompt_tokens", 3}}}};
    // The first reply has no total, so 100 + 20 = 120 is used; the second states 150, giving 270.
    // Cached tokens are found under either key: 80 + 64 = 144.
    usage::stats::record_usage(f.usage, &with_cache_hit);
    usage::stats::record_usage(f.usage, &with_details);
    // A fractional or missing count makes the whole usage unreported, and not even its valid half
    // is added. A null reply counts as a failure and as unreported, which gives 4 responses, 1
    // failure and 3 unreported.
    usage::stats::record_usage(f.usage, &fractional);
    usage::stats::record_usage(f.usage, &lacking);
    usage::stats::record_usage(f.usage, nullptr);
    usage::stats::record_request(f.usage);
    s = f.read();
    EXPECT_EQ(s, (ApiUsageStats{2, 4, 1, 3, 200, 40, 270, 144, since}));
    const auto rows = f.rows();
    ASSERT_EQ(rows.size(), 1u);
    // The hourly table counts the five record_usage calls, not the two record_request calls.
    EXPECT_EQ(rows[0].requests, 5u);
    EXPECT_EQ(rows[0].failures, 1u);
    EXPECT_EQ(rows[0].input, 200u);
    EXPECT_EQ(rows[0].total, 270u);
    EXPECT_TRUE(veltrana::testing::read_text(usage::hourly_path(f.usage)).starts_with(std::string(usage::hourly_header) + "\n"));
}

TEST(UsageRecord, CountersSaturate) {
    Files f;
    // Counters stop at the largest value. Plain unsigned addition would wrap, turning requests
    // into 0 and input tokens into 4.
    ApiUsageStats full{UINT64_MAX, UINT64_MAX, 0, 0, UINT64_MAX, 0, 0, 0, 7};
    veltrana::testing::write_text(f.usage, full.to_pretty_json());
    usage::stats::record_request(f.usage);
    const json reply = {{"usage", {{"prompt_tokens", 5}, {"completion_tokens", 1}}}};
    usage::stats::record_usage(f.usage, &reply);
    const ApiUsageStats s = f.read();
    EXPECT_EQ(s.requests, UINT64_MAX);
    EXPECT_EQ(s.responses, UINT64_MAX);
    EXPECT_EQ(s.input_tokens, UINT64_MAX);
    EXPECT_EQ(s.since_unix_secs, 7u);
}

TEST(UsageRecord, ADamagedFileIsMovedAsideAndCountingGoesOn) {
    Files f;
    veltrana::testing::write_text(f.usage, "hello");
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    usage::stats::record_request(f.usage);
    EXPECT_THAT(capture.text(), HasSubstr("API 用量统计文件坏了"));
    fs::path aside = f.usage;
    // The suffix is appended to the full name, giving api-usage.json.damaged, so the old content
    // stays available while counting restarts from zero.
    aside += ".damaged";
    EXPECT_EQ(veltrana::testing::read_text(aside), "hello");
    EXPECT_EQ(f.read().requests, 1u);
}

TEST(UsageRecord, AnUnreadableFileIsLeftAlone) {
    Files f;
    // A failed read is not the same as damaged content: the path must not be moved aside or
    // replaced, and the only effect is a log message.
    fs::create_directories(f.usage);  // a folder in its place
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    usage::stats::record_request(f.usage);
    EXPECT_THAT(capture.text(), HasSubstr("API 用量统计保存失败"));
    EXPECT_TRUE(fs::is_directory(f.usage));
}

TEST(HourlyTable, RowsAndCompaction) {
    const auto rows = usage::parse_hourly(
        "# header\r\n2024-03-05\t9\t1\t0\t10\t2\t12\r\n2024-03-05\t+9\t1\t1\t0\t0\t0\textra\n"
        "2024-02-30\t1\t1\t0\t0\t0\t0\n2024-03-04\t23\t2\t0\t1\t1\t2\n2024-03-04\t24\t1\t0\t0\t0\t0\n"
        "2024-03-04\t1\t1\t0\t0\n\n2024-03-04\t1\tx\t0\t0\t0\t0\n");
    // The two rows for hour 9 merge: "+9" reads as 9, the extra column is ignored, and requests
    // add up to 2. February 30, hour 24, the short row and the "x" are dropped. The result is
    // sorted by time, not by file order.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (usage::HourlyRow{"2024-03-04", 23, 2, 0, 1, 1, 2}));
    EXPECT_EQ(rows[1], (usage::HourlyRow{"2024-03-05", 9, 2, 1, 10, 2, 12}));

    Files f;
    const fs::path hourly = usage::hourly_path(f.usage);
    // The last row lacks its line break. Appending must add one first, or the old and new rows
    // would run together into one.
    veltrana::testing::write_text(hourly, "# h\n2024-01-01\t0\t1\t0\t0\t0\t0");
    ASSERT_TRUE(usage::stats::append_hourly(hourly, 0, 1, 2, 3));
    const std::string text = veltrana::testing::read_text(hourly);
    EXPECT_TRUE(text.starts_with("# h\n2024-01-01\t0\t1\t0\t0\t0\t0\n"));
    EXPECT_EQ(usage::parse_hourly(text).size(), 2u);

    // Fills the file just past the compaction size with repeats of one hour and broken rows. The
    // next append rewrites it under the standard header, with one merged row for that hour and the
    // broken rows gone.
    std::string big = "# h\n";
    while (big.size() <= usage::hourly_compact_bytes) big += "2024-01-01\t5\t1\t0\t1\t1\t2\nbroken row\n";
    veltrana::testing::write_text(hourly, big);
    ASSERT_TRUE(usage::stats::append_hourly(hourly, 1, 0, 0, 0));
    const std::string compacted = veltrana::testing::read_text(hourly);
    EXPECT_LT(compacted.size(), 200u);
    EXPECT_TRUE(compacted.starts_with(std::string(usage::hourly_header) + "\n2024-01-01\t5\t"));
    EXPECT_EQ(compacted.find("broken"), std::string::npos);
}

}  // namespace
}  // namespace veltrana::predict
