// The settings program in a real window on a private X server beside a
// running engine: a click made with real pointer events (xdotool) changes
// one key of config.toml, byte for byte, and the engine's next composition
// follows the change without a restart.

#include "settings/load.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "settings/window.hpp"
#include "support/server_process.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/interact/interaction.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/x_window.hpp"
#include "veltrana-testing/xvfb.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;
namespace ui = tessaline::ui;
using namespace std::chrono_literals;
using veltrana::server::test_support::Client;
using veltrana::server::test_support::connect_when_ready;
using veltrana::server::test_support::Home;
using veltrana::server::test_support::Launch;
using veltrana::server::test_support::Server;
using veltrana::server::test_support::variant;
using veltrana::server::test_support::wait_for_reload;
namespace protocol = veltrana::platform::pipe::protocol;
namespace settings = veltrana::settings;

// A window of the size the program opens at scale 1 (Xvfb runs at 96 DPI).
constexpr std::uint32_t window_width = 900, window_height = 680;

// Where to click: the window state built headless over a copy of the same
// configuration.
std::vector<veltrana::testing::WindowPoint> click_points(const fs::path& config, const std::vector<ui::WidgetKey>& keys) {
    const veltrana::testing::FileCopy copy(config);
    auto fonts = tessaline::FontLibrary::load("zh-CN");
    EXPECT_TRUE(fonts);
    if (!fonts) return {};
    tessaline::host::Host host(std::make_unique<settings::SettingsWindow>(settings::load(copy.path(), nullptr)),
                               std::move(*fonts));
    return veltrana::testing::element_centres(host, window_width, window_height, keys);
}

std::string frame_theme(const std::optional<nlohmann::json>& reply) {
    const auto result = variant(reply, "KeyResult");
    if (!result.is_object() || !result.contains("frame")) return "";
    return result["frame"]["theme"].get<std::string>();
}

// The settings program started on the private display beside the engine,
// and clicks with the real pointer at points of its window.
class RunningWindow {
public:
    RunningWindow(Home& home, const veltrana::testing::Xvfb& x) : home_(home), pointer_(x.display()) {
        Launch launch;
        launch.program = VELTRANA_SETTINGS_BIN;
        launch.arguments = {"--config", home.config().string()};
        // The dictionary index it fetches at start goes to a closed port on
        // this machine, never to the makers' hosts.
        launch.environment = veltrana::testing::window_environment(home.environment(), x.display(), home.dir.path(),
                                                                   {"VELTRANA_DOWNLOAD_MIRROR=http://127.0.0.1:9"});
        launch.output = home.dir / "settings.out";
        window_.emplace(home, launch);
    }

    bool started() { return window_->started(); }
    bool running() { return window_->running(); }
    std::string output() const { return veltrana::testing::read_text(home_.dir / "settings.out"); }

    // The window's id once it is mapped; empty when it never shows.
    std::string find() {
        if (id_.empty()) id_ = pointer_.window_of(window_->pid(), [&] { return window_->running(); });
        return id_;
    }
    void click(const std::vector<veltrana::testing::WindowPoint>& points) { pointer_.click(id_, points); }

private:
    Home& home_;
    veltrana::testing::XdoTool pointer_;
    std::optional<Server> window_;
    std::string id_;
};

TEST(SettingsWindow, AClickChangesOneKeyAndTheRunningEngineFollows) {
    if (!veltrana::testing::XdoTool::installed()) GTEST_SKIP() << "xdotool is not installed";
    auto x = veltrana::testing::Xvfb::start();
    if (!x) GTEST_SKIP() << "Xvfb is not installed or gave no display";

    Home home;
    const std::string before = "# mine\n[general]\npage_size = 4\n\n[shortcut]\nexpression = \"v\"\n";
    veltrana::testing::write_text(home.config(), before);
    Server engine(home);
    Client client(connect_when_ready(engine, home.socket()));
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    EXPECT_EQ(frame_theme(client.key(1, U'i')), "system");
    ASSERT_TRUE(variant(client.ask(protocol::ClientMessage{protocol::Commit{1}}), "Committed").is_object());

    const ui::WidgetKey nav = settings::nav_key(settings::Page::Appearance);
    // The segmented control keys its chips by position: 2 is 深色.
    const ui::WidgetKey dark = ui::key::child_at(ui::key::derive(0, "appearance"), 2);
    const auto points = click_points(home.config(), {nav, dark});
    ASSERT_EQ(points.size(), 2u);

    RunningWindow window(home, *x);
    ASSERT_TRUE(window.started());
    ASSERT_FALSE(window.find().empty()) << window.output();
    window.click(points);

    // One key, appended to its table; the comment, the other keys and the
    // layout stay as they were.
    const std::string after = "# mine\n[general]\npage_size = 4\nappearance = \"dark\"\n\n[shortcut]\nexpression = \"v\"\n";
    const auto until = std::chrono::steady_clock::now() + 20s;
    EXPECT_EQ(veltrana::testing::changed_text(home.config(), before, until), after) << window.output();

    // The engine finds the change by the file's time and reloads it.
    ASSERT_TRUE(wait_for_reload(client, home, until)) << home.log_text();
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    EXPECT_EQ(frame_theme(client.key(1, U'i')), "dark") << home.log_text();
    EXPECT_TRUE(window.running());
    EXPECT_EQ(engine.stop(), 0);
}

// The candidates page's page-size stepper, pressed with the real pointer:
// the stored size drops by one and the engine's next frame shows that many
// candidates, without a restart.
TEST(SettingsWindow, ThePageSizeStepperChangesTheEnginesNextFrame) {
    if (!veltrana::testing::XdoTool::installed()) GTEST_SKIP() << "xdotool is not installed";
    if (!veltrana::server::test_support::have_installation_data()) GTEST_SKIP() << "no installation data";
    auto x = veltrana::testing::Xvfb::start();
    if (!x) GTEST_SKIP() << "Xvfb is not installed or gave no display";

    Home home;
    const std::string before = "[general]\npage_size = 5\n";
    veltrana::testing::write_text(home.config(), before);
    Server engine(home);
    Client client(connect_when_ready(engine, home.socket()));
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(variant(client.key(1, U's'), "KeyResult").is_object());
    const auto first = variant(client.key(1, U'h'), "KeyResult");
    EXPECT_EQ(veltrana::server::test_support::shown_candidates(first), 5u);
    ASSERT_TRUE(variant(client.ask(protocol::ClientMessage{protocol::Commit{1}}), "Committed").is_object());

    const ui::WidgetKey nav = settings::nav_key(settings::Page::Candidates);
    const ui::WidgetKey minus = ui::key::derive(ui::key::derive(0, "page-size"), "decrease");
    const auto points = click_points(home.config(), {nav, minus});
    ASSERT_EQ(points.size(), 2u);

    RunningWindow window(home, *x);
    ASSERT_TRUE(window.started());
    ASSERT_FALSE(window.find().empty()) << window.output();
    window.click(points);

    const auto until = std::chrono::steady_clock::now() + 20s;
    EXPECT_EQ(veltrana::testing::changed_text(home.config(), before, until), "[general]\npage_size = 4\n") << window.output();
    ASSERT_TRUE(wait_for_reload(client, home, until)) << home.log_text();
    ASSERT_TRUE(variant(client.key(1, U's'), "KeyResult").is_object());
    const auto next = variant(client.key(1, U'h'), "KeyResult");
    EXPECT_EQ(veltrana::server::test_support::shown_candidates(next), 4u) << home.log_text();
    EXPECT_TRUE(window.running());
    EXPECT_EQ(engine.stop(), 0);
}

}  // namespace
