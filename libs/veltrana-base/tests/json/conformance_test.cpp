// The JSON parsing suite: every y_ case must parse, every n_ case must be
// refused, and i_ cases (either is allowed) must not crash or hang.

#include "veltrana-base/json/content.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace json = veltrana::base::json;
namespace fs = std::filesystem;

namespace {

// The macro must expand to a string literal, since it is joined to the text beside it at compile
// time.
const fs::path suite_dir = VELTRANA_SOURCE_DIR "/../shared/conformance/json-test-suite/test_parsing";

using veltrana::testing::read_text;

}  // namespace

TEST(JsonConformance, ParsingSuite) {
    // Has to stop the test here: directory_iterator throws on a missing directory.
    ASSERT_TRUE(fs::is_directory(suite_dir)) << "conformance suite missing: " << suite_dir
                                             << " (shared/ must lie beside the checkout)";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(suite_dir)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // A directory is listed in no fixed order; sorting keeps the failure list the same from run to
    // run.
    std::sort(files.begin(), files.end());

    int accepted = 0, refused = 0, implementation_defined = 0, either_accepted = 0;
    // Collected and reported after the loop, so the summary comes first and one bad case does not
    // hide the rest.
    std::vector<std::string> failures;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        auto result = json::parse(read_text(file));
        // The first letter of the file name picks the rule. Anything but y or n lands in the
        // default branch, where either result is counted and neither fails.
        switch (name[0]) {
            case 'y':
                if (result) {
                    ++accepted;
                } else {
                    failures.push_back(name + " refused: " + result.error().to_string());
                }
                break;
            case 'n':
                if (!result) {
                    ++refused;
                } else {
                    failures.push_back(name + " accepted");
                }
                break;
            default:
                ++implementation_defined;
                if (result) ++either_accepted;
        }
    }
    std::cout << "JSON suite: " << accepted << " y_ accepted, " << refused << " n_ refused, "
              << implementation_defined << " i_ ran (" << either_accepted << " accepted), " << failures.size()
              << " failed\n";
    for (const auto& f : failures) ADD_FAILURE() << f;
    // An empty or partly copied suite would give no failures at all; these lower bounds catch
    // that.
    EXPECT_GT(accepted, 90);
    EXPECT_GT(refused, 180);
}
