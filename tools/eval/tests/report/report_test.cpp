#include "report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace veltrana::tools::eval {
namespace {

// Two lines of three and two keys, the probe's keys and the sizes, as a
// child writes them.
constexpr std::string_view two_lines =
    "R\t2048.0\t120.500\n"
    "K\t900.00\t10.00\t20.00\n"
    "L\t你好\t拟好\n"
    "K\t40.00\t30.00\n"
    "L\n"
    "C\t5.00\t7.00\t6.00\n"
    "M\t10240.0\t4096.0\t5120.0\t0\n";

TEST(Report, ParsesEveryKind) {
    const ChildRun run = parse_report(two_lines, 2);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.base_kb, 2048);
    EXPECT_EQ(run.load_ms, 120.5);
    ASSERT_EQ(run.line_keys.size(), 2u);
    EXPECT_EQ(run.line_keys[0], (std::vector<double>{900, 10, 20}));
    EXPECT_EQ(run.line_keys[1], (std::vector<double>{40, 30}));
    ASSERT_EQ(run.candidates.size(), 2u);
    EXPECT_EQ(run.candidates[0], (std::vector<std::string>{"你好", "拟好"}));
    EXPECT_TRUE(run.candidates[1].empty());
    EXPECT_EQ(run.probe_keys, (std::vector<double>{5, 7, 6}));
    EXPECT_EQ(run.peak_kb, 10240);
    EXPECT_EQ(run.anon_kb, 4096);
    EXPECT_EQ(run.anon_peak_kb, 5120);
    EXPECT_FALSE(run.remote);
}

TEST(Report, AnEndedOrFailedChildIsAnError) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases{
        {"", "the engine's process ended after 0 of 2 lines"},
        // Cut before the sizes: the lines alone are not a finished pass.
        {"R\t1\t1\nK\t1\nL\ta\nK\t1\nL\tb\n", "the engine's process ended after 2 of 2 lines"},
        {"R\t1\t1\nK\t1\nL\ta\nM\t1\t1\t1\t0\n", "the engine's process ended after 1 of 2 lines"},
        {"E\tveltrana: no dictionary\n", "veltrana: no dictionary"},
    };
    for (const Case& c : cases) {
        const ChildRun run = parse_report(c.text, 2);
        ASSERT_TRUE(run.error) << c.text;
        EXPECT_EQ(*run.error, c.error) << c.text;
    }
}

// The first key of the pass ends the start-up and counts in no key figure;
// the first key of every later line is a first letter.
// One row a key, its letters so far beside it; a line with more times than
// letters keeps only as many rows as it has letters.
TEST(Report, KeyTimesOneRowAKey) {
    const ChildRun run = parse_report(two_lines, 2);
    const std::vector<std::string> pinyin{"nih", "a"};
    const std::vector<std::size_t> numbers{3, 7};
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    write_key_times(out, "veltrana", 1, 2, run, pinyin, numbers);
    std::fclose(out);
    const std::string written(text, size);
    std::free(text);
    EXPECT_EQ(written,
              "veltrana\t1\t2\t3\t1\tn\t900.00\n"
              "veltrana\t1\t2\t3\t2\tni\t10.00\n"
              "veltrana\t1\t2\t3\t3\tnih\t20.00\n"
              "veltrana\t1\t2\t7\t1\ta\t40.00\n");
}

TEST(Report, StartFiguresSetTheFirstKeyApart) {
    const StartFigures f = start_figures(parse_report(two_lines, 2));
    EXPECT_DOUBLE_EQ(f.startup_ms, 120.5 + 0.9);
    EXPECT_EQ(f.load_ms, 120.5);
    EXPECT_EQ(f.keys, 4u);  // 10, 20, 40, 30
    EXPECT_EQ(f.p50_us, 20);
    EXPECT_EQ(f.p99_us, 40);
    EXPECT_EQ(f.max_us, 40);
    EXPECT_EQ(f.first_letter_p50_us, 40);
    EXPECT_EQ(f.first_letter_p99_us, 40);
    EXPECT_EQ(f.probe_p50_us, 6);
    EXPECT_EQ(f.probe_p99_us, 7);
    EXPECT_EQ(f.peak_mb, 10);
    EXPECT_EQ(f.growth_mb, 8);
    EXPECT_EQ(f.anon_mb, 4);
    EXPECT_EQ(f.anon_peak_mb, 5);
}

TEST(Report, AnEngineBehindASocketHasNoGrowth) {
    std::string text(two_lines);
    text.replace(text.rfind("\t0\n"), 3, "\t1\n");
    const ChildRun run = parse_report(text, 2);
    EXPECT_TRUE(run.remote);
    EXPECT_TRUE(std::isnan(start_figures(run).growth_mb));
}

TEST(Report, MedianFiguresFieldByField) {
    std::vector<StartFigures> runs(3);
    runs[0].startup_ms = 300;
    runs[1].startup_ms = 100;
    runs[2].startup_ms = 200;
    runs[0].anon_peak_mb = 9;
    runs[1].anon_peak_mb = 30;
    runs[2].anon_peak_mb = 10;
    const StartFigures m = median_figures(runs);
    EXPECT_EQ(m.startup_ms, 200);
    EXPECT_EQ(m.anon_peak_mb, 10);
    for (StartFigures& r : runs) r.growth_mb = std::nan("");
    EXPECT_TRUE(std::isnan(median_figures(runs).growth_mb));
}

}  // namespace
}  // namespace veltrana::tools::eval
