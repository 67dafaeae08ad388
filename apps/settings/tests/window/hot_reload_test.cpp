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
#include "veltrana-testing/process.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/xvfb.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <thread>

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
// The headless clicks write too: they go to a copy of the configuration, so
// that only the real window's clicks reach the file the engine reads.
std::vector<Point> click_points(const fs::path& config, const std::vector<ui::WidgetKey>& keys) {
    const veltrana::testing::ScratchDir scratch;
    const fs::path copy = scratch / "config.toml";
    veltrana::testing::write_text(copy, veltrana::testing::read_text(config));
    settings::App app = settings::load(copy, nullptr);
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

// The settings program started on the private display beside the engine,
// and clicks with the real pointer at points of its window.
class RunningWindow {
public:
    RunningWindow(Home& home, const veltrana::testing::Xvfb& x) : home_(home), display_(x.display()) {
        std::vector<std::string> env;
        for (std::string& e : home.environment()) {
            // Set below: the first of two entries of a name wins.
            bool ours = false;
            for (std::string_view name :
                 {"DISPLAY=", "SDL_VIDEODRIVER=", "DBUS_SESSION_BUS_ADDRESS=", "ASAN_OPTIONS=", "VELTRANA_DOWNLOAD_MIRROR="}) {
                ours = ours || e.starts_with(name);
            }
            if (!ours) env.push_back(std::move(e));
        }
        env.push_back("DISPLAY=" + display_);
        env.push_back("SDL_VIDEODRIVER=x11");
        // No desktop bus: the appearance question gets no answer rather than
        // starting a bus of its own.
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.dir / "no-bus").string());
        // SDL's X input method modules leave allocations the leak checker
        // cannot name; the program's own code is leak-checked headless.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        // The dictionary index it fetches at start goes to a closed port on
        // this machine, never to the makers' hosts.
        env.push_back("VELTRANA_DOWNLOAD_MIRROR=http://127.0.0.1:9");
        Launch launch;
        launch.program = VELTRANA_SETTINGS_BIN;
        launch.arguments = {"--config", home.config().string()};
        launch.environment = env;
        launch.output = home.dir / "settings.out";
        window_.emplace(home, launch);
    }

    bool started() { return window_->started(); }
    bool running() { return window_->running(); }
    std::string output() const { return veltrana::testing::read_text(home_.dir / "settings.out"); }

    // The window's id once it is mapped; empty when it never shows.
    std::string find() {
        for (int i = 0; i < 400 && id_.empty() && window_->running(); ++i) {
            std::istringstream(xdotool({"search", "--pid", std::to_string(window_->pid())})) >> id_;
            if (id_.empty()) std::this_thread::sleep_for(50ms);
        }
        // The first frame is painted once the window is mapped.
        if (!id_.empty()) std::this_thread::sleep_for(1s);
        return id_;
    }
    void click(const std::vector<Point>& points) {
        for (const Point& p : points) {
            xdotool({"mousemove", "--window", id_, std::to_string(p.x), std::to_string(p.y)});
            std::this_thread::sleep_for(300ms);
            xdotool({"click", "1"});
            std::this_thread::sleep_for(700ms);
        }
    }

private:
    std::string xdotool(std::vector<std::string> args) const {
        args.insert(args.begin(), "/usr/bin/xdotool");
        const std::vector<std::string> env{"DISPLAY=" + display_};
        return veltrana::testing::run_program(args, {env, false, true}).text;
    }

    Home& home_;
    std::string display_;
    std::optional<Server> window_;
    std::string id_;
};

// Polls the engine until its log says the configuration was reloaded.
bool wait_for_reload(Client& client, Home& home, std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
        if (home.log_text().find("配置已热加载") != std::string::npos) return true;
        if (!variant(client.ask(protocol::ClientMessage{protocol::Poll{1}}), "Update").is_object()) return false;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::string wait_for_change(const fs::path& file, const std::string& before, std::chrono::steady_clock::time_point until) {
    std::string now = veltrana::testing::read_text(file);
    while (std::chrono::steady_clock::now() < until && now == before) {
        std::this_thread::sleep_for(50ms);
        now = veltrana::testing::read_text(file);
    }
    return now;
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

    RunningWindow window(home, *x);
    ASSERT_TRUE(window.started());
    ASSERT_FALSE(window.find().empty()) << window.output();
    window.click(points);

    // One key, appended to its table; the comment, the other keys and the
    // layout stay as they were.
    const std::string after = "# mine\n[general]\npage_size = 4\nappearance = \"dark\"\n\n[shortcut]\nexpression = \"v\"\n";
    const auto until = std::chrono::steady_clock::now() + 20s;
    EXPECT_EQ(wait_for_change(home.config(), before, until), after) << window.output();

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
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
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
    const std::vector<Point> points = click_points(home.config(), {nav, minus});
    ASSERT_EQ(points.size(), 2u);

    RunningWindow window(home, *x);
    ASSERT_TRUE(window.started());
    ASSERT_FALSE(window.find().empty()) << window.output();
    window.click(points);

    const auto until = std::chrono::steady_clock::now() + 20s;
    EXPECT_EQ(wait_for_change(home.config(), before, until), "[general]\npage_size = 4\n") << window.output();
    ASSERT_TRUE(wait_for_reload(client, home, until)) << home.log_text();
    ASSERT_TRUE(variant(client.key(1, U's'), "KeyResult").is_object());
    const auto next = variant(client.key(1, U'h'), "KeyResult");
    EXPECT_EQ(veltrana::server::test_support::shown_candidates(next), 4u) << home.log_text();
    EXPECT_TRUE(window.running());
    EXPECT_EQ(engine.stop(), 0);
}

}  // namespace
