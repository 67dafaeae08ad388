// The legacy settings program in a real window on a private X server
// beside a running engine: a real click on the page size's "+" on the
// general page writes page_size, and the engine's next frame shows one
// candidate more.

#include <gtest/gtest.h>

#include "panel/window.hpp"
#include "support/server_process.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/interact/interaction.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/x_window.hpp"
#include "veltrana-testing/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
namespace ui = tessaline::ui;
namespace panel = veltrana::panel;
using namespace std::chrono_literals;
using veltrana::server::test_support::Client;
using veltrana::server::test_support::connect_when_ready;
using veltrana::server::test_support::Home;
using veltrana::server::test_support::Launch;
using veltrana::server::test_support::Server;
using veltrana::server::test_support::variant;
using veltrana::server::test_support::wait_for_reload;
namespace protocol = veltrana::platform::pipe::protocol;

// The window's size at scale 1 (Xvfb runs at 96 DPI).
constexpr std::uint32_t window_width = 1000, window_height = 720;

// Stands in for the machine behind the settings state: no hotkey is reported, setting one fails,
// no program starts and jobs are dropped. The state can then be built for its layout alone,
// without touching the system the test runs on.
class Headless : public panel::System {
public:
    std::optional<panel::ToggleHotkey> read_toggle_hotkey() override { return std::nullopt; }
    bool set_toggle_hotkey(const panel::ToggleHotkey&) override { return false; }
    std::optional<std::string> start_program(const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void run_job(std::function<panel::SettingsMessage()>) override {}
};

// Where to click: the window state built headless over a copy of the same
// configuration.
std::vector<veltrana::testing::WindowPoint> click_points(const fs::path& config, const std::vector<ui::WidgetKey>& keys) {
    // The test later compares the original's text, so the state gets a path of its own to work on.
    const veltrana::testing::FileCopy copy(config);
    auto fonts = tessaline::FontLibrary::load("zh-CN");
    EXPECT_TRUE(fonts);
    // gtest's fatal assertions need a void function, so a failed font load returns an empty list
    // here and the caller's check for one point stops the test.
    if (!fonts) return {};
    tessaline::host::Host host(std::make_unique<panel::LegacyWindow>(panel::load_state(std::make_shared<Headless>(), copy.path()),
                                                                     std::make_shared<panel::MessageQueue>()),
                               std::move(*fonts));
    // The centres hold for a layout of exactly this size. The real window must open at 1000 by 720
    // for the click to land on the button.
    return veltrana::testing::element_centres(host, window_width, window_height, keys);
}

std::size_t candidate_count(const std::optional<nlohmann::json>& reply) {
    return veltrana::server::test_support::shown_candidates(variant(reply, "KeyResult"));
}

// Two processes share one home folder: the engine, which must answer with the old page size first,
// and the settings window, whose click rewrites the file under it.
TEST(LegacyWindow, APageSizeClickReachesTheRunningEngine) {
    if (!veltrana::testing::XdoTool::installed()) GTEST_SKIP() << "xdotool is not installed";
    auto x = veltrana::testing::Xvfb::start();
    if (!x) GTEST_SKIP() << "Xvfb is not installed or gave no display";

    Home home;
    // The comment line belongs to the check: the text expected later differs from this in one
    // digit, so the save has to leave everything else as it was.
    const std::string before = "# mine\n[general]\npage_size = 4\n";
    veltrana::testing::write_text(home.config(), before);
    Server engine(home);
    Client client(connect_when_ready(engine, home.socket()));
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    EXPECT_EQ(candidate_count(client.key(1, U'i')), 4u);
    // Ends the first input, so that the same two keys later start from nothing and the counts 4
    // and 5 can be compared.
    ASSERT_TRUE(variant(client.ask(protocol::ClientMessage{protocol::Commit{1}}), "Committed").is_object());

    // The key is derived step by step from 0, first the setting and then its button. Both names
    // must match those the window derives its own keys from.
    const ui::WidgetKey plus = ui::key::derive(ui::key::derive(0, "page_size"), "increase");
    const auto points = click_points(home.config(), {plus});
    ASSERT_EQ(points.size(), 1u);

    Launch launch;
    launch.program = VELTRANA_SETTINGS_LEGACY_BIN;
    launch.environment = veltrana::testing::window_environment(home.environment(), x->display(), home.dir.path());
    launch.output = home.dir / "legacy.out";
    // The same process wrapper serves for the settings program, since the launch names another
    // binary.
    Server window(home, launch);
    ASSERT_TRUE(window.started());

    const veltrana::testing::XdoTool pointer(x->display());
    const std::string id = pointer.window_of(window.pid(), [&] { return window.running(); });
    ASSERT_FALSE(id.empty()) << veltrana::testing::read_text(home.dir / "legacy.out");
    pointer.click(id, points);

    const std::string after = "# mine\n[general]\npage_size = 5\n";
    // One deadline covers both waits: if the file takes 15 seconds to change, 5 are left for the
    // reload.
    const auto until = std::chrono::steady_clock::now() + 20s;
    EXPECT_EQ(veltrana::testing::changed_text(home.config(), before, until), after)
        << veltrana::testing::read_text(home.dir / "legacy.out");
    // Without this wait the next keys could still be answered with the old page size of 4.
    ASSERT_TRUE(wait_for_reload(client, home, until)) << home.log_text();
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    EXPECT_EQ(candidate_count(client.key(1, U'i')), 5u) << home.log_text();
    EXPECT_TRUE(window.running());
    EXPECT_EQ(engine.stop(), 0);
}

}  // namespace
