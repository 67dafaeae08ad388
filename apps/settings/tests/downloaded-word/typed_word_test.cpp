// A dictionary downloaded by the settings' own jobs reaches the running
// engine: the index and the release come from a mirror on loopback, the
// download queue installs the container into the user's download folder,
// and a real engine started on that folder offers the downloaded word for
// its pinyin once it has noticed the new file, and not before.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "../downloads/mirror.hpp"
#include "jobs/dict_index/job.hpp"
#include "jobs/download/queue.hpp"
#include "library/library.hpp"
#include "typing/typist.hpp"

namespace veltrana::settings {
namespace {

namespace fs = std::filesystem;
namespace dict_index = jobs::dict_index;
namespace download = jobs::download;
namespace protocol = platform::pipe::protocol;
using namespace server::test_support;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::Not;

// A word of no dictionary the engine ships, and its keys.
constexpr std::string_view word = "纬创词";
constexpr std::string_view keys = "weichuangci";
constexpr std::string_view rows = "纬创词\twei chuang ci\t500\n";

// The candidates the engine shows for the keys; the composition is
// dropped afterwards so that the next look starts afresh.
std::vector<std::string> candidates_for(Typist& typist) {
    const Screen shown = typist.type(keys);
    EXPECT_TRUE(shown.answered);
    typist.escape();
    return shown.candidates;
}

TEST(DownloadedWord, TheRunningEngineOffersTheWordOnceTheDownloadIsInstalled) {
    Desk desk;
    testing::Mirror mirror;
    // This process is the settings program of the engine's user: the same
    // folders, the mirror override for its downloads.
    veltrana::testing::ScopedEnv env;
    env.set("APPDATA", desk.home.roaming.string());
    env.set("LOCALAPPDATA", desk.home.local.string());
    env.set("VELTRANA_RESOURCES", desk.home.resources.string());
    env.set("VELTRANA_DOWNLOAD_MIRROR", mirror.url());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME"}) env.set(name, std::nullopt);

    mirror.put("/index.json", R"({"format":1,"dicts":[{"id":"domain-test","name":"Test","kind":"extra",)"
                              R"("language":null,"version":"1","tag":"test-v1","bytes":10,"vt_format":1,"license":"CC0"}]})");
    mirror.release("test-v1", testing::gzip(testing::dictionary_container(desk.home.dir.path(), rows, "Test words")), 2);

    ASSERT_TRUE(desk.start("[general]\npage_size = 9\n")) << desk.home.log_text();
    EXPECT_THAT(candidates_for(desk.user()), Not(Contains(std::string(word))));

    auto index = dict_index::load_cached();
    dict_index::run(index, {});
    const auto entry = dict_index::find_entry(*index, "domain-test");
    ASSERT_TRUE(entry) << dict_index::current_state(*index).status.error;
    download::DownloadRequest request = download::request_for_entry(*entry);
    const DownloadTarget target = request.target;
    download::Downloads queue;
    ASSERT_FALSE(queue.enqueue(std::move(request), [] {}));
    std::vector<DownloadTarget> done;
    for (int i = 0; i < 4000 && done.empty(); ++i) {
        done = queue.poll();
        if (done.empty() && !queue.current()) break;
        if (done.empty()) std::this_thread::sleep_for(5ms);
    }
    const auto failed = queue.status_of(target);
    ASSERT_EQ(done.size(), 1u) << (failed ? failed->error : "");
    const fs::path installed = desk.home.local / "Veltrana" / "downloads" / "dicts" / "domain-test.vt";
    ASSERT_TRUE(fs::is_regular_file(installed));
    const library::Library lib = library::scan();
    ASSERT_EQ(lib.user.size(), 1u);
    EXPECT_EQ(lib.user[0].id, "domain-test");

    // The engine looks at its dictionary folders at most once a second,
    // on a request, and loads what changed on a thread of its own; the
    // next request after the load takes it over.
    std::vector<std::string> shown;
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(variant(desk.client->ask(protocol::ClientMessage{protocol::Poll{1}}), "Update").is_object());
        shown = candidates_for(desk.user());
        if (std::find(shown.begin(), shown.end(), word) != shown.end()) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_THAT(shown, Contains(std::string(word))) << desk.home.log_text();
    EXPECT_THAT(desk.home.log_text(), ::testing::HasSubstr("附加词库已热重装"));
    EXPECT_EQ(desk.server->stop(), 0);
}

}  // namespace
}  // namespace veltrana::settings
