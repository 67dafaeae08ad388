// The legacy settings program in a real window on a private X server
// beside a running engine: a real click on the page size's "+" on the
// general page writes page_size, and the engine's next frame shows one
// candidate more.

#include <gtest/gtest.h>

#include <sstream>

#include "panel/window.hpp"
#include "support/server_process.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/interact/interaction.hpp"
#include "veltrana-testing/process.hpp"
#include "veltrana-testing/scratch.hpp"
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
namespace protocol = veltrana::platform::pipe::protocol;

// The window's size at scale 1 (Xvfb runs at 96 DPI).
constexpr std::uint32_t window_width = 1000, window_height = 720;

struct Point {
    int x = 0, y = 0;
};

class Headless : public panel::System {
public:
    std::optional<panel::ToggleHotkey> read_toggle_hotkey() override { return std::nullopt; }
    bool set_toggle_hotkey(const panel::ToggleHotkey&) override { return false; }
    std::optional<std::string> start_program(const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void run_job(std::function<panel::SettingsMessage()>) override {}
};

// Where the program draws the element: the same state built headless over
// the same configuration with the same fonts gives the same layout.
std::optional<Point> centre_of(const fs::path& config, ui::WidgetKey key) {
    auto fonts = tessaline::FontLibrary::load("zh-CN");
    if (!fonts) return std::nullopt;
    auto window = std::make_unique<panel::LegacyWindow>(panel::load_state(std::make_shared<Headless>(), config),
                                                        std::make_shared<panel::MessageQueue>());
    tessaline::host::Host host(std::move(window), std::move(*fonts));
    if (!host.build_frame(1.0f, window_width, window_height, std::chrono::steady_clock::now())) return std::nullopt;
    const ui::KeyedNode* e = host.interaction().find_entry(key);
    if (!e) return std::nullopt;
    return Point{static_cast<int>(e->rect.x + e->rect.width / 2), static_cast<int>(e->rect.y + e->rect.height / 2)};
}

std::size_t candidate_count(const std::optional<nlohmann::json>& reply) {
    const auto result = variant(reply, "KeyResult");
    if (!result.is_object() || !result.contains("frame")) return 0;
    return result["frame"]["candidates"]["items"].size();
}

TEST(LegacyWindow, APageSizeClickReachesTheRunningEngine) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    auto x = veltrana::testing::Xvfb::start();
    if (!x) GTEST_SKIP() << "Xvfb is not installed or gave no display";

    Home home;
    const std::string before = "# mine\n[general]\npage_size = 4\n";
    veltrana::testing::write_text(home.config(), before);
    Server engine(home);
    Client client(connect_when_ready(engine, home.socket()));
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    EXPECT_EQ(candidate_count(client.key(1, U'i')), 4u);
    ASSERT_TRUE(variant(client.ask(protocol::ClientMessage{protocol::Commit{1}}), "Committed").is_object());

    const ui::WidgetKey plus = ui::key::derive(ui::key::derive(0, "page_size"), "increase");
    const auto point = centre_of(home.config(), plus);
    ASSERT_TRUE(point);

    std::vector<std::string> env;
    for (std::string& e : home.environment()) {
        bool ours = false;
        for (std::string_view name : {"DISPLAY=", "SDL_VIDEODRIVER=", "DBUS_SESSION_BUS_ADDRESS=", "ASAN_OPTIONS="}) {
            ours = ours || e.starts_with(name);
        }
        if (!ours) env.push_back(std::move(e));
    }
    env.push_back("DISPLAY=" + x->display());
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.dir / "no-bus").string());
    // SDL's X input method modules leave allocations the leak checker
    // cannot name; the program's own code is leak-checked headless.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    Launch launch;
    launch.program = VELTRANA_SETTINGS_LEGACY_BIN;
    launch.environment = env;
    launch.output = home.dir / "legacy.out";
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
    ASSERT_FALSE(id.empty()) << veltrana::testing::read_text(home.dir / "legacy.out");
    std::this_thread::sleep_for(1s);
    xdotool({"mousemove", "--window", id, std::to_string(point->x), std::to_string(point->y)});
    std::this_thread::sleep_for(300ms);
    xdotool({"click", "1"});

    const std::string after = "# mine\n[general]\npage_size = 5\n";
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && veltrana::testing::read_text(home.config()) == before) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(veltrana::testing::read_text(home.config()), after) << veltrana::testing::read_text(home.dir / "legacy.out");

    while (std::chrono::steady_clock::now() < until && home.log_text().find("配置已热加载") == std::string::npos) {
        ASSERT_TRUE(variant(client.ask(protocol::ClientMessage{protocol::Poll{1}}), "Update").is_object());
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(variant(client.key(1, U'n'), "KeyResult").is_object());
    EXPECT_EQ(candidate_count(client.key(1, U'i')), 5u) << home.log_text();
    EXPECT_TRUE(window.running());
    EXPECT_EQ(engine.stop(), 0);
}

}  // namespace
