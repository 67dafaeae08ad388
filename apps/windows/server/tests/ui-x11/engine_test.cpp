// The real engine on a test display: a text service's client types through
// the pipe, and the candidate window appears on the screen beside the caret
// it reported, drawn by the theme renderer or, when chosen, plain.

#include "../support/server_process.hpp"

#include "x11_fixture.hpp"

#include "veltrana-testing/scratch.hpp"

#include <algorithm>

namespace veltrana::server::ui {
namespace {

namespace support = test_support;
namespace protocol = platform::pipe::protocol;
using protocol::ClientMessage;
using protocol::ScreenRect;

constexpr std::uint64_t session = 1;
constexpr ScreenRect caret{300, 200, 302, 220};

class EngineOnX11Test : public X11Test {
protected:
    // The engine for the home, on the test display; its client, connected.
    std::unique_ptr<support::Client> start_engine(support::Home& home, std::optional<support::Server>& server) {
        std::vector<std::string> env = home.environment();
        env.push_back("DISPLAY=" + this->server->display());
        server.emplace(home, support::Launch{.environment = env});
        if (!server->started()) return nullptr;
        auto client = std::make_unique<support::Client>(support::connect_when_ready(*server, home.socket()));
        if (!client->connected()) return nullptr;
        return client;
    }

    // Types "nihao" after reporting the caret; the last reply's candidates.
    std::vector<std::string> type_nihao(support::Client& client) {
        EXPECT_TRUE(client.open(session));
        nlohmann::json body;
        for (char32_t c : std::u32string_view(U"nihao")) {
            body = support::variant(client.key(session, c), "KeyResult");
            // As a text service does once the composition has a caret: the
            // session is the active one from its first key on.
            // It gets no reply: asking for one would wait out the patience.
            if (c == U'n') {
                EXPECT_TRUE(client.send(ClientMessage{protocol::PositionCandidates{session, caret}}));
            }
        }
        std::vector<std::string> texts;
        if (!body.is_object() || !body.contains("frame")) return texts;
        for (const auto& item : body["frame"]["candidates"]["items"]) texts.push_back(item["text"].get<std::string>());
        return texts;
    }

    // The candidate window: the viewable window that holds a point just
    // below the caret.
    std::optional<::Window> candidate_window() { return shown_window_at(caret.left + 20, caret.bottom + 20); }

    // What is on the screen, for a failure's message.
    std::string screen_contents() {
        std::string text;
        for (const auto& [window, a] : viewable()) {
            text += " window at " + std::to_string(a.x) + "," + std::to_string(a.y) + " size " +
                    std::to_string(a.width) + "x" + std::to_string(a.height) + ";";
        }
        return text.empty() ? " nothing shown" : text;
    }

    // Counts the pixels that are drawn (alpha of at least 200) and those of
    // them that are dark (text), in the picture.
    static std::pair<std::size_t, std::size_t> drawn_and_dark(const tessaline::Pixmap& shot) {
        std::size_t drawn = 0, dark = 0;
        for (std::uint32_t y = 0; y < shot.height(); ++y) {
            for (std::uint32_t x = 0; x < shot.width(); ++x) {
                const std::uint32_t p = shot.pixel(x, y);
                if ((p >> 24) < 200) continue;
                ++drawn;
                const std::uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                if (r + g + b < 3 * 100) ++dark;
            }
        }
        return {drawn, dark};
    }

    // The window's picture once the UI thread has painted the last frame:
    // the same picture twice 150 ms apart (within 5 s).
    tessaline::Pixmap settled(::Window window) {
        tessaline::Pixmap last = screenshot(window);
        for (int round = 0; round < 33; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            tessaline::Pixmap now = screenshot(window);
            if (now == last) return now;
            last = std::move(now);
        }
        return last;
    }

    void expect_window_beside_caret(::Window window, const std::string& name) {
        const tessaline::Pixmap shot = settled(window);
        save(shot, name);
        XWindowAttributes a{};
        ASSERT_NE(XGetWindowAttributes(reader, window, &a), 0);
        // Below the caret, left edges together but for the shadow's margin.
        EXPECT_LE(a.x, caret.left);
        EXPECT_GE(a.x, caret.left - 64);
        EXPECT_LE(a.y, caret.bottom + 4);
        EXPECT_GE(a.y + 64, caret.bottom);
        EXPECT_GE(a.width, 80);
        EXPECT_GE(a.height, 60);
        const auto [drawn, dark] = drawn_and_dark(shot);
        EXPECT_GT(drawn, shot.width() * shot.height() / 3) << "a panel covers most of the picture";
        EXPECT_GT(dark, 50u) << "the candidates' text is drawn on it";
    }
};

TEST_F(EngineOnX11Test, TypingShowsTheThemedCandidateWindowAtTheCaretAndEscapeHidesIt) {
    support::Home home;
    std::optional<support::Server> engine;
    auto client = start_engine(home, engine);
    ASSERT_TRUE(client) << "the engine did not come up";
    const std::vector<std::string> texts = type_nihao(*client);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "你好"), texts.end());
    const auto window = candidate_window();
    ASSERT_TRUE(window) << "no candidate window beside the caret:" << screen_contents() << "\n" << home.log_text();
    expect_window_beside_caret(*window, "engine-nihao-themed.png");

    // Escape ends the composition and the window goes.
    EXPECT_TRUE(client->press(session, 0x1B));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = std::none_of(viewable().begin(), viewable().end(), [&](const auto& w) { return w.first == *window; });
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(support::fatal_signal_line(home.log_text()), "");
}

TEST_F(EngineOnX11Test, WithThePlainDrawingChosenTheWindowIsDrawnPlain) {
    support::Home home;
    std::filesystem::create_directories(home.config().parent_path());
    std::ofstream(home.config()) << "[general]\nrenderer = \"system\"\n";
    std::optional<support::Server> engine;
    auto client = start_engine(home, engine);
    ASSERT_TRUE(client) << "the engine did not come up";
    const std::vector<std::string> texts = type_nihao(*client);
    ASSERT_FALSE(texts.empty());
    const auto window = candidate_window();
    ASSERT_TRUE(window) << "no candidate window beside the caret:" << screen_contents() << "\n" << home.log_text();
    expect_window_beside_caret(*window, "engine-nihao-plain.png");
    // The plain panel's fill, a few pixels inside its corner (the shadow's
    // margin is 16 at 96 DPI).
    EXPECT_EQ(screenshot(*window).pixel(20, 20), tessaline::Color::rgba(0xF8, 0xF8, 0xF8).value);
}

}  // namespace
}  // namespace veltrana::server::ui
