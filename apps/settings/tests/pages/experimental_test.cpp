/*
 * Tests the experimental page, which offers local models and the clipboard history, along with the
 * texts for a download's progress. Helpers are checked with tables. The fixture gives the page a
 * scratch folder to look for models in, so a test decides what is installed by writing files
 * before frame(), then clicks widgets and compares the requests in app->said.
 */
#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-testing/scratch.hpp"
#include "view/pages/experimental/page.hpp"
#include "view/parts/downloads.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace ep = pages::experimental;

struct ExperimentalPage : PageTest {
    veltrana::testing::ScratchDir dir;
    platform::config::Config config;
    Notice notice;
    std::optional<LocalModelKind> pending_model;
    std::optional<Action> pending_action;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        platform::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return ep::build(f, look,
                             ep::PageState{config, notice, dir.path(), nullptr, pending_model, pending_action,
                                           std::nullopt},
                             m);
        };
        height = 2600;
    }
    // Writes a few bytes of text where the descriptor says the model file belongs. That is enough
    // for the page to offer use and removal, so neither needs a real model.
    void install(LocalModelKind kind) {
        const ModelDescriptor model = model_descriptor(kind);
        veltrana::testing::write_text(dir / model.folder / model.file, "model");
    }
};

TEST(ExperimentalChoices, LimitChipsAndRemovals) {
    // A limit that matches no chip falls back to index 2, the chip for 1000: this holds for 2000
    // and also for 0, so it is not the nearest chip that is chosen.
    const std::pair<std::uint32_t, std::size_t> chips[] = {{100, 0}, {500, 1}, {1000, 2}, {2000, 2}, {5000, 3}, {0, 2}};
    for (const auto& [limit, chip] : chips) EXPECT_EQ(ep::history_limit_chip(limit), chip) << limit;
    // Removal goes by position, not by name: taking out index 0 leaves the second "KeePass" in the
    // list.
    const std::vector<std::string> apps{"KeePass", "Bitwarden", "KeePass"};
    EXPECT_EQ(ep::without(apps, 1), (std::vector<std::string>{"KeePass", "KeePass"}));
    EXPECT_EQ(ep::without(apps, 0), (std::vector<std::string>{"Bitwarden", "KeePass"}));
}

TEST(DownloadTexts, StatusLines) {
    tessaline::i18n::catalog::set_locale("en");
    using State = jobs::DownloadStatus::State;
    // A total of 0 means the size is not known yet, so 5 bytes of 0 still read as connecting. No
    // status and an install in progress both give an empty line.
    const struct {
        std::optional<jobs::DownloadStatus> status;
        const char* text;
    } cases[] = {
        {std::nullopt, ""},
        {jobs::DownloadStatus{State::Queued, 0, 0, ""}, "Queued, starts when the one ahead finishes"},
        {jobs::DownloadStatus{State::Downloading, 5, 0, ""}, "Connecting…"},
        {jobs::DownloadStatus{State::Downloading, 9'999'999, 12'345'678, ""}, "Downloading 10.0 MB / 12.345678 MB"},
        {jobs::DownloadStatus{State::Failed, 0, 0, "timed out"}, "Download failed: timed out"},
        {jobs::DownloadStatus{State::Installing, 0, 0, ""}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(parts::download_status_text(c.status), c.text);
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

TEST_F(ExperimentalPage, NothingDownloaded) {
    frame();
    const ui::Interaction& seen = host.interaction();
    EXPECT_NE(seen.find_entry(ui::key::derive(0, "start", "tavun-onnx-v1.0.0")), nullptr);
    EXPECT_NE(seen.find_entry(ui::key::derive(0, "start", "peltaris-serradel-v1.0.0")), nullptr);
    EXPECT_EQ(seen.find_entry(ui::key::derive(0, "use-tavun-onnx-v1.0.0")), nullptr);
    click(ui::key::derive(0, "start", "tavun-onnx-v1.0.0"));
    click(ui::key::derive(0, "clipboard-enabled"));
    // Clearing works while the clipboard history is off, unlike adding or removing an app, which
    // stay silent below.
    click(ui::key::derive(0, "clipboard-clear"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"download model 1", "set clipboard.enabled = true", "action 5"}));
    // With the clipboard off its controls ask for nothing.
    app->said.clear();
    (void)host.click_element(ui::key::derive(0, "clipboard-add-app"));
    (void)host.click_element(ui::key::derive(0, "clipboard-remove-app", "KeePass"));
    EXPECT_TRUE(app->said.empty());
    shoot("experimental.png");
}

TEST_F(ExperimentalPage, InstalledAndInUse) {
    install(LocalModelKind::Tavun);
    // Enabled and named together, these put the installed model in use, so its use button now asks
    // for "use no model".
    config.model.enabled = true;
    config.model.name = platform::config::LocalModel::Tavun;
    config.clipboard.enabled = true;
    config.clipboard.history_limit = 2000;
    pending_model = LocalModelKind::Tavun;
    notice.set("download", "下载失败：连接超时");
    frame();
    click(ui::key::derive(0, "use-tavun-onnx-v1.0.0"));
    click(ui::key::derive(0, "remove", "tavun-onnx-v1.0.0"));
    // Children are counted from 0, so this is the third tier, "accurate"; child 0 of the limit
    // chips is 100 in the same way.
    click(ui::key::child_at(ui::key::derive(0, "tavun-tier"), 2));
    click(ui::key::child_at(ui::key::derive(0, "clipboard-limit"), 0));
    // The request carries the whole remaining list, not just the removed name, and keeps its
    // order.
    click(ui::key::derive(0, "clipboard-remove-app", "KeePassXC"));
    click(ui::key::derive(0, "clipboard-add-app"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"use no model", "remove model 1", "set model.tavun_tier = \"accurate\"",
                                                    "set clipboard.history_limit = 100",
                                                    "set clipboard.excluded_apps = [KeePass,1Password,Bitwarden]",
                                                    "add excluded app"}));
    shoot("experimental-installed.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
