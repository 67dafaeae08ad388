// The pages a user reaches by paging down after typing a single letter, as
// the real engine shows them with the installation's data, against the
// pages recorded in one-letter-pages.tsv. A lone letter begins tens of
// thousands of words, and the engine keeps only those that can still reach
// the list while it looks them up; paging must show the same candidates in
// the same order as when every word was kept until the ranking.
//
// The record is written only on request, with the switch of the first-page
// record:
//   VELTRANA_RECORD_FIRST_PAGES=1 build/test/apps/windows/server/veltrana-server-first-pages-tests
// replaces one-letter-pages.tsv in this folder.

#include "../typing/typist.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::server {
namespace {

namespace fs = std::filesystem;
using test_support::Desk;
using test_support::have_installation_data;

const fs::path here = VELTRANA_TEST_DIR;
const fs::path source = VELTRANA_SOURCE_DIR;

// Letters whose words fill the most pages, and a few of the fewest.
constexpr std::string_view letters = "syzjwdlxabeo";
// Pages seen per letter: the first and then one per page-down key.
constexpr int pages_per_letter = 8;
// The default key to the next page.
constexpr char32_t next_page = U']';

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = line.find(separator, start);
        out.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Letter → every candidate of its pages in order.
std::map<std::string, std::vector<std::string>> read_record(const fs::path& path) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(testing::read_text(path));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> fields = split(line, '\t');
        const std::string letter = fields.front();
        out[letter] = std::vector<std::string>(fields.begin() + 1, fields.end());
    }
    return out;
}

TEST(OneLetterPages, PagingAfterOneLetterShowsTheRecordedCandidates) {
    if (!have_installation_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    const char* record_switch = std::getenv("VELTRANA_RECORD_FIRST_PAGES");
    const bool recording = record_switch != nullptr && std::string_view(record_switch) == "1";

    Desk desk;
    desk.home.resources = source;
    ASSERT_TRUE(desk.start(""));
    std::vector<std::pair<std::string, std::vector<std::string>>> seen;
    for (char letter : letters) {
        std::vector<std::string> candidates;
        test_support::Screen screen = desk.user().type(std::string(1, letter));
        for (int page = 0; page < pages_per_letter; ++page) {
            ASSERT_TRUE(screen.answered) << "no reply on page " << page + 1 << " of " << letter;
            candidates.insert(candidates.end(), screen.candidates.begin(), screen.candidates.end());
            if (page + 1 < pages_per_letter) screen = desk.user().press(next_page);
        }
        // A letter's candidates fill more than the first page; paging that
        // shows nothing new would compare nothing.
        EXPECT_GT(candidates.size(), 9u) << letter;
        seen.emplace_back(std::string(1, letter), std::move(candidates));
        ASSERT_TRUE(desk.user().escape().answered) << "no reply to Escape after " << letter;
    }
    EXPECT_EQ(desk.server->stop(), 0);

    const fs::path record = here / "one-letter-pages.tsv";
    if (recording) {
        std::string text =
            "# The candidates of the first pages after one letter, paging down with ']': the letter, then\n"
            "# the candidates in order. Written by the test with VELTRANA_RECORD_FIRST_PAGES=1.\n";
        for (const auto& [letter, candidates] : seen) {
            text += letter;
            for (const std::string& c : candidates) text += "\t" + c;
            text += "\n";
        }
        const fs::path fresh = record.string() + ".new";
        testing::write_text(fresh, text);
        fs::rename(fresh, record);
        GTEST_SKIP() << "recorded " << seen.size() << " letters in " << record;
    }

    const auto recorded = read_record(record);
    ASSERT_EQ(recorded.size(), letters.size()) << record;
    for (const auto& [letter, candidates] : seen) {
        auto it = recorded.find(letter);
        ASSERT_NE(it, recorded.end()) << letter << " is not recorded";
        EXPECT_EQ(candidates, it->second) << "the pages after " << letter << " differ";
    }
}

}  // namespace
}  // namespace veltrana::server
