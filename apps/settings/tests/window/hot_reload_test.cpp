// The settings program in a real window on a private X server beside a
// running engine: a click made with real pointer events (xdotool) changes
// one key of config.toml, byte for byte, and the engine's next composition
// follows the change without a restart.

#include "settings/load.hpp"
#include "settings/system.hpp"
#include "settings/window.hpp"
#include "support/server_process.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/interact/interaction.hpp"
#include "veltrana-testing/process.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/xvfb.hpp"

#include <gtest/gtest.h>

#include <sstream>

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
namespace protocol = veltrana::platform::pipe::protocol;
namespace settings = veltrana::settings;

// A window of the size the program opens at scale 1 (Xvfb runs at 96 DPI).
constexpr std::uint32_t window_width = 900, window_height = 680;

struct Point {
    int x = 0, y = 0;
};

// Where the program draws the elements to click: the same window state built
// headless over the same configuration, with the same fonts, gives the same
// layout. Clicks go to the centre of each element in turn.
std::vector<Point> click_points(const fs::path& config, const std::vector<ui::WidgetKey>& keys) {
    settings::App app = settings::load(config, nullptr);
    auto fonts = tessaline::FontLibrary::load("zh-CN");
    EXPECT_TRUE(fonts);
    if (!fonts) return {};
    auto window = std::make_unique<settings::SettingsWindow>(std::move(app));
    tessaline::host::Host host(std::move(window), std::move(*fonts));
    std::vector<Point> points;
    for (ui::WidgetKey key : keys) {
        EXPECT_TRUE(host.build_frame(1.0f, window_width, window_height, std::chrono::steady_clock::now()));
        const ui::KeyedNode* e = host.interaction().find_entry(key);
        EXPECT_NE(e, nullptr);
        if (!e) return {};
        points.push_back({static_cast<int>(e->rect.x + e->rect.width / 2), static_cast<int>(e->rect.y + e->rect.height / 2)});
        EXPECT_TRUE(host.click_element(key));
    }
    return points;
}

std::string frame_theme(const std::optional<nlohmann::json>& reply) {
    const auto result = variant(reply, "KeyResult");
    if (!result.is_object() || !result.contains("frame")) return "";
    return result["frame"]["theme"].get<std::string>();
}

TEST(SettingsWindow, AClickChangesOneKeyAndTheRunningEngineFollows) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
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
    const std::vector<Point> points = click_points(home.config(), {nav, dark});
    ASSERT_EQ(points.size(), 2u);

    std::vector<std::string> env;
    for (std::string& e : home.environment()) {
        // Set below: the first of two entries of a name wins.
        bool ours = false;
        for (std::string_view name : {"DISPLAY=", "SDL_VIDEODRIVER=", "DBUS_SESSION_BUS_ADDRESS=", "ASAN_OPTIONS="}) {
            ours = ours || e.starts_with(name);
        }
        if (!ours) env.push_back(std::move(e));
    }
    env.push_back("DISPLAY=" + x->display());
    env.push_back("SDL_VIDEODRIVER=x11");
    // No desktop bus: the appearance question gets no answer rather than
    // starting a bus of its own.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.dir / "no-bus").string());
    // SDL's X input method modules leave allocations the leak checker
    // cannot name; the program's own code is leak-checked headless.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    Launch launch;
    launch.program = VELTRANA_SETTINGS_BIN;
    launch.arguments = {"--config", home.config().string()};
    launch.environment = env;
    launch.output = home.dir / "settings.out";
    Server window(home, launch);
    ASSERT_TRUE(window.started());

    std::vector<std::string> tool_env{"DISPLAY=" + x->display()};
    const auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        return veltrana::testing::run_program(args, {tool_env, false, true}).text;
    };
    std::string id;
    for (int i = 0; i < 400 && id.empty() && window.running(); ++i) {
        std::istringstream(xdotool({"search", "--pid", std::to_string(window.pid())})) >> id;
        if (id.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(id.empty()) << veltrana::testing::read_text(home.dir / "settings.out");
    // The first frame is painted once the window is mapped.
    std::this_thread::sleep_for(1s);
    for (const Point& p : points) {
        xdotool({"mousemove", "--window", id, std::to_string(p.x), std::to_string(p.y)});
        std::this_thread::sleep_for(300ms);
        xdotool({"click", "1"});
        std::this_thread::sleep_for(700ms);
    }

    // One key, appended to its table; the comment, the other keys and the
    // layout stay as they were.
    const std::string after = "# mine\n[general]\npage_size = 4\nappearance = \"dark\"\n\n[shortcut]\nexpression = \"v\"\n";
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && veltrana::testing::read_text(home.config()) == before) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(veltrana::testing::read_text(home.config()), after)
        << veltrana::testing::read_text(home.dir / "settings.out");

    // The engine finds the change by the file's time and reloads it.
    while (std::chrono::steady_clock::now() < until && home.log_text().find("配置已热加载") == std::string::npos) {
        ASSERT_TRUE(variant(client.ask(protocol::ClientMessage{protocol::Poll{1}}), "Update").is_object());
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    EXPECT_EQ(frame_theme(client.key(1, U'i')), "dark") << home.log_text();
    EXPECT_TRUE(window.running());
    EXPECT_EQ(engine.stop(), 0);
}

}  // namespace
