#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../config/fixture.hpp"
#include "jobs/dict_index/job.hpp"
#include "jobs/restore/restore.hpp"
#include "library/library.hpp"
#include "mirror.hpp"
#include "settings/handler.hpp"
#include "tessaline-i18n/catalog.hpp"

namespace veltrana::settings {
namespace {

using State = jobs::DownloadStatus::State;

// The settings model end to end: the index fetch, a download from the
// shelf, the job poll, the library and the restore list.
TEST(DownloadShelf, DownloadsAnEntryAndListsIt) {
    tessaline::i18n::catalog::set_locale("en");
    testing::Mirror mirror;
    testing::Rig rig;
    rig.env.set("VELTRANA_DOWNLOAD_MIRROR", mirror.url());
    rig.env.set("APPDATA", (rig.dir / "roaming").string());
    rig.env.set("LOCALAPPDATA", (rig.dir / "local").string());
    rig.write("[general]\nlearning_language = \"off\"\n[dictionaries]\ndomains = [\"test\"]\ndisabled = [\"general\"]\n");
    mirror.put("/index.json", R"({"format":1,"dicts":[{"id":"domain-test","name":"Test","kind":"extra","version":"1",)"
                              R"("tag":"test-v1","bytes":10,"vt_format":1,"license":"CC0"}]})");
    mirror.release("test-v1", testing::gzip(testing::dictionary_container(rig.dir.path(), "纬创\twei chuang\t9\n", "Test")));

    // No restore.txt: the list is derived from the configuration, and the
    // restore step queues the one entry it names as soon as the index is in.
    std::atomic<int> wakes{0};
    rig.app.waker = [&] { ++wakes; };
    rig.app.library = std::make_shared<library::Library>(library::scan());
    app::update(rig.app, msg::RefreshIndex{});
    bool listed = false;
    for (int i = 0; i < 2000 && !listed; ++i) {
        app::poll_jobs(rig.app);
        listed = rig.app.library && !rig.app.library->user.empty();
        if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(listed) << (rig.app.notice.text ? *rig.app.notice.text : "");
    EXPECT_GT(wakes.load(), 0);
    EXPECT_EQ(rig.app.library->user[0].id, "domain-test");
    EXPECT_FALSE(rig.app.jobs.downloads->status_of(DownloadTarget(std::in_place_type<std::string>, "domain-test")));
    // Restored, so no longer on the list.
    EXPECT_EQ(veltrana::testing::read_text(rig.dir / "local/Veltrana/downloads/restore.txt"), "");

    // Downloading it again from the shelf replaces it in place.
    app::update(rig.app, msg::DownloadEntry{"domain-test"});
    EXPECT_FALSE(rig.app.notice.text);
    for (int i = 0; i < 2000 && rig.app.jobs.downloads->current(); ++i) {
        app::poll_jobs(rig.app);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(rig.app.jobs.downloads->current());
    EXPECT_EQ(rig.app.library->user.size(), 1u);

    app::update(rig.app, msg::DownloadEntry{"not-listed"});
    ASSERT_TRUE(rig.app.notice.shown_at("dicts_download"));
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

}  // namespace
}  // namespace veltrana::settings
