// The first page of a fixed set of inputs, as the real engine shows it with
// the installation's data, against the pages recorded in pages.tsv. Work on
// the engine's speed must not change what a user sees: any difference is
// listed input by input with the recorded page and the new one, so that an
// intended change can be reviewed and the record made anew.
//
// The record is written only on request, never by a plain run:
//   VELTRANA_RECORD_FIRST_PAGES=1 build/test/apps/windows/server/veltrana-server-first-pages-tests
// types every input and replaces pages.tsv in this folder (and the pages
// after one letter, one-letter-pages.tsv).

#include "../typing/typist.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace veltrana::server {
namespace {

namespace fs = std::filesystem;
using test_support::Desk;
using test_support::have_installation_data;

const fs::path here = VELTRANA_TEST_DIR;
const fs::path source = VELTRANA_SOURCE_DIR;

using Page = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        out.push_back(line);
    }
    return out;
}

// A candidate's text in the record: TAB, newline and backslash escaped, so
// that one input is one line and its candidates are its fields.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

std::string record_line(const std::string& input, const Page& page) {
    std::string line = input;
    for (const std::string& text : page) line += "\t" + escaped(text);
    return line + "\n";
}

// Replaces the record: the header lines, then one line per input.
void write_record(const fs::path& record, std::string text, const std::vector<std::pair<std::string, Page>>& pages) {
    for (const auto& [input, page] : pages) text += record_line(input, page);
    const fs::path fresh = record.string() + ".new";
    testing::write_text(fresh, text);
    fs::rename(fresh, record);
}

// The record: each input's page, in the inputs' order.
std::map<std::string, Page> read_record(const fs::path& path) {
    std::map<std::string, Page> out;
    for (const std::string& line : lines_of(testing::read_text(path))) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(unescaped(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        const std::string input = fields.front();
        out[input] = Page(fields.begin() + 1, fields.end());
    }
    return out;
}

std::string shown(const Page& page) {
    std::string out;
    for (const std::string& text : page) out += (out.empty() ? "" : " | ") + text;
    return out.empty() ? std::string("(nothing)") : out;
}

TEST(FirstPages, EveryInputShowsItsRecordedFirstPage) {
    if (!have_installation_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    const std::vector<std::string> inputs = lines_of(testing::read_text(here / "inputs.txt"));
    ASSERT_GE(inputs.size(), 300u);
    const char* record_switch = std::getenv("VELTRANA_RECORD_FIRST_PAGES");
    const bool recording = record_switch != nullptr && std::string_view(record_switch) == "1";

    // The installation as this checkout lays it out: its generated data and
    // assets, default settings, user folders that start empty.
    Desk desk;
    desk.home.resources = source;
    ASSERT_TRUE(desk.start(""));
    std::vector<std::pair<std::string, Page>> pages;
    for (const std::string& input : inputs) {
        const test_support::Screen screen = desk.user().type(input);
        ASSERT_TRUE(screen.answered) << "no reply while typing " << input;
        pages.emplace_back(input, screen.candidates);
        // Nothing is committed, so nothing is learnt from one input for the next.
        ASSERT_TRUE(desk.user().escape().answered) << "no reply to Escape after " << input;
    }
    EXPECT_EQ(desk.server->stop(), 0);

    const fs::path record = here / "pages.tsv";
    if (recording) {
        std::string text =
            "# The first page of each input of inputs.txt: the input, then the candidates in order.\n"
            "# Written by the test with VELTRANA_RECORD_FIRST_PAGES=1; review every change.\n";
        write_record(record, std::move(text), pages);
        GTEST_SKIP() << "recorded " << pages.size() << " pages in " << record;
    }

    const std::map<std::string, Page> recorded = read_record(record);
    std::string differences;
    std::size_t count = 0;
    for (const auto& [input, page] : pages) {
        auto it = recorded.find(input);
        if (it != recorded.end() && it->second == page) continue;
        ++count;
        differences += "  " + input + "\n    was: " + (it == recorded.end() ? "(not recorded)" : shown(it->second)) +
                       "\n    now: " + shown(page) + "\n";
    }
    EXPECT_EQ(count, 0u) << count << " of " << pages.size() << " first pages differ from " << record << ":\n"
                         << differences;
}

// The pages a user reaches by paging down after a single letter, against
// one-letter-pages.tsv (recorded with the same switch). A lone letter
// begins tens of thousands of words, and the engine keeps only those that
// can still reach the list while it looks them up; paging must show the
// same candidates in the same order as when every word was kept until the
// ranking.
TEST(FirstPages, PagingAfterOneLetterShowsTheRecordedCandidates) {
    if (!have_installation_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    // Letters whose words fill the most pages, and a few of the fewest.
    constexpr std::string_view letters = "syzjwdlxabeo";
    // Pages seen per letter: the first, then one per press of the default
    // key to the next page.
    constexpr int pages_per_letter = 8;
    const char* record_switch = std::getenv("VELTRANA_RECORD_FIRST_PAGES");
    const bool recording = record_switch != nullptr && std::string_view(record_switch) == "1";

    Desk desk;
    desk.home.resources = source;
    ASSERT_TRUE(desk.start(""));
    std::vector<std::pair<std::string, Page>> seen;
    for (char letter : letters) {
        Page candidates;
        test_support::Screen screen = desk.user().type(std::string(1, letter));
        for (int page = 0; page < pages_per_letter; ++page) {
            ASSERT_TRUE(screen.answered) << "no reply on page " << page + 1 << " of " << letter;
            candidates.insert(candidates.end(), screen.candidates.begin(), screen.candidates.end());
            if (page + 1 < pages_per_letter) screen = desk.user().press(U']');
        }
        // Paging that showed nothing past the first page would compare little.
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
        write_record(record, std::move(text), seen);
        GTEST_SKIP() << "recorded " << seen.size() << " letters in " << record;
    }

    const std::map<std::string, Page> recorded = read_record(record);
    ASSERT_EQ(recorded.size(), letters.size()) << record;
    for (const auto& [letter, candidates] : seen) {
        auto it = recorded.find(letter);
        ASSERT_NE(it, recorded.end()) << letter << " is not recorded";
        EXPECT_EQ(candidates, it->second) << "the pages after " << letter << " differ";
    }
}

}  // namespace
}  // namespace veltrana::server
