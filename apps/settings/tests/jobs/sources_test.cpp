/*
 * Checks which download addresses result from each value of VELTRANA_DOWNLOAD_MIRROR. An accepted
 * mirror becomes the sole source for raw files and releases alike, while any other value gives the
 * two default hosts, whose paths depend on the dictionary or model repository.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/download/sources.hpp"
#include "veltrana-testing/scratch.hpp"

namespace download = veltrana::settings::jobs::download;
using veltrana::testing::ScopedEnv;

namespace {

TEST(Sources, MirrorReplacesBothHosts) {
    struct Case {
        std::optional<std::string> mirror;
        // Empty: the two code hosts.
        std::string base;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"/", ""},
        {"https://mirror.example//", "https://mirror.example"},
        {"https://mirror.example/dl", "https://mirror.example/dl"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"http://localhost:1", "http://localhost:1"},
        // Plain http elsewhere is not used for downloads.
        {"http://mirror.example/", ""},
        {"ftp://mirror.example/", ""},
        {"http://127.0.0.1.example/", ""},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.set("VELTRANA_DOWNLOAD_MIRROR", c.mirror);
        for (bool dicts : {true, false}) {
            const std::vector<std::string> raw = download::raw_sources(dicts);
            const std::vector<std::string> releases = download::sources(dicts);
            if (c.base.empty()) {
                // Both sizes are asserted, since the checks below index into the list.
                ASSERT_EQ(raw.size(), 2u) << c.mirror.value_or("(unset)");
                ASSERT_EQ(releases.size(), 2u);
                const std::string repo = dicts ? "/veltrana-dicts" : "/veltrana-models";
                EXPECT_TRUE(raw[0].ends_with(repo + "/raw/main")) << raw[0];
                EXPECT_TRUE(raw[1].ends_with(repo + "/main")) << raw[1];
                for (const std::string& r : releases) EXPECT_TRUE(r.ends_with(repo + "/releases/download")) << r;
                for (const std::string& r : raw) EXPECT_TRUE(r.starts_with("https://")) << r;
            } else {
                // The mirror address is used bare, with no repository name added.
                EXPECT_EQ(raw, std::vector<std::string>{c.base}) << *c.mirror;
                EXPECT_EQ(releases, std::vector<std::string>{c.base}) << *c.mirror;
            }
        }
    }
}

}  // namespace
