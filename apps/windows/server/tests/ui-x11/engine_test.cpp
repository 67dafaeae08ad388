// The real engine on a test display: a text service's client types through
// the pipe, and the candidate window appears on the screen beside the caret
// it reported, drawn by the theme renderer or, when chosen, plain.

#include "engine_fixture.hpp"

#include "veltrana-testing/scratch.hpp"

#include <algorithm>

namespace veltrana::server::ui {
namespace {

class EngineOnX11Test : public EngineOnX11 {
protected:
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

    // The shown page of the composition, after a poll.
    std::optional<std::uint64_t> shown_page(support::Client& client, std::optional<std::string>* commit = nullptr) {
        const nlohmann::json update = support::variant(client.ask(ClientMessage{protocol::Poll{session}}), "Update");
        if (!update.is_object()) return std::nullopt;
        if (commit != nullptr && update.contains("commit") && update["commit"].is_string()) {
            *commit = update["commit"].get<std::string>();
        }
        if (!update.contains("frame") || !update["frame"].contains("page")) return std::nullopt;
        return update["frame"]["page"].get<std::uint64_t>();
    }

    // The highlighted row of a vertical candidate window's picture: its top
    // and bottom, found down a column right of the candidates' text where
    // only the panel's fill or the highlight lies.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> highlight_band(const tessaline::Pixmap& shot) {
        const std::uint32_t x = shot.width() * 3 / 4;
        std::optional<std::uint32_t> fill;
        std::optional<std::uint32_t> top;
        for (std::uint32_t y = 0; y < shot.height(); ++y) {
            const std::uint32_t p = shot.pixel(x, y);
            if ((p >> 24) < 250) {
                if (top) return std::pair{*top, y};
                continue;
            }
            if (!fill) fill = p;
            if (p != *fill && !top) top = y;
            if (p == *fill && top) return std::pair{*top, y};
        }
        return std::nullopt;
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


TEST_F(EngineOnX11Test, TheWheelPagesAndAClickOnTheSecondCandidateCommitsIt) {
    support::Home home;
    // Each choice goes to the application at once: 你 for "ni", "hao" left.
    std::filesystem::create_directories(home.config().parent_path());
    std::ofstream(home.config()) << "[general]\nhold_selections = false\n";
    std::optional<support::Server> engine;
    auto client = start_engine(home, engine);
    ASSERT_TRUE(client) << "the engine did not come up";
    const std::vector<std::string> texts = type_nihao(*client);
    ASSERT_GE(texts.size(), 2u);
    const auto window = candidate_window();
    ASSERT_TRUE(window) << "no candidate window beside the caret:" << screen_contents() << "\n" << home.log_text();
    XWindowAttributes a{};
    ASSERT_NE(XGetWindowAttributes(reader, *window, &a), 0);
    const std::string middle_x = std::to_string(a.x + a.width / 2);
    const std::string middle_y = std::to_string(a.y + a.height / 2);
    auto page_becomes = [&](std::uint64_t page) {
        for (int i = 0; i < 100; ++i) {
            if (shown_page(*client) == page) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    ASSERT_EQ(shown_page(*client), std::optional<std::uint64_t>(0));
    // A notch toward the user is the next page, one away from the user the
    // previous one.
    ASSERT_TRUE(xdotool({"mousemove", middle_x, middle_y, "click", "5"}));
    EXPECT_TRUE(page_becomes(1));
    ASSERT_TRUE(xdotool({"click", "4"}));
    EXPECT_TRUE(page_becomes(0));

    const auto again = candidate_window();
    ASSERT_TRUE(again);
    const tessaline::Pixmap shot = settled(*again);
    save(shot, "engine-nihao-before-click.png");
    const auto band = highlight_band(shot);
    ASSERT_TRUE(band) << "no highlighted row in the picture";
    ASSERT_NE(XGetWindowAttributes(reader, *again, &a), 0);
    // The row below the highlighted first one, on its label and text: the
    // content's left edge is the caret's, and a row's region is as wide as
    // what it shows.
    const std::uint32_t height = band->second - band->first;
    const int x = caret.left + 16;
    const int y = a.y + static_cast<int>(band->second + height / 2 + 2);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
    std::optional<std::string> commit;
    for (int i = 0; i < 100 && !commit; ++i) {
        (void)shown_page(*client, &commit);
        if (!commit) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(commit, std::optional<std::string>(texts[1]))
        << "clicked at " << x << "," << y << " window " << a.x << "," << a.y << " band " << band->first
        << "-" << band->second << " "
        << support::variant(client->ask(ClientMessage{protocol::Poll{session}}), "Update").dump().substr(0, 600);
    EXPECT_EQ(support::fatal_signal_line(home.log_text()), "");
}

TEST_F(EngineOnX11Test, AClickOnTheStatusBarsModeCellSwitchesToEnglish) {
    support::Home home;
    std::filesystem::create_directories(home.config().parent_path());
    std::ofstream(home.config()) << "[status_bar]\nenabled = true\nx = 100\ny = 600\n";
    std::optional<support::Server> engine;
    auto client = start_engine(home, engine);
    ASSERT_TRUE(client) << "the engine did not come up";
    ASSERT_TRUE(client->open(session));
    const nlohmann::json mode = support::variant(client->ask(ClientMessage{protocol::SyncMode{session}}), "ModeSync");
    ASSERT_TRUE(mode.is_object());
    EXPECT_EQ(mode["english"], false);
    const auto bar = shown_window_at(110, 610);
    ASSERT_TRUE(bar) << "no status bar:" << screen_contents() << "\n" << home.log_text();
    const tessaline::Pixmap before = settled(*bar);
    save(before, "engine-status-chinese.png");
    // The mode cell is the bar's first, at its left end.
    ASSERT_TRUE(xdotool({"mousemove", "112", "612", "click", "1"}));
    bool english = false;
    for (int i = 0; i < 100 && !english; ++i) {
        const nlohmann::json now = support::variant(client->ask(ClientMessage{protocol::SyncMode{session}}), "ModeSync");
        english = now.is_object() && now["english"] == true;
        if (!english) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(english);
    const auto shown = shown_window_at(110, 610);
    ASSERT_TRUE(shown);
    const tessaline::Pixmap after = settled(*shown);
    save(after, "engine-status-english.png");
    EXPECT_FALSE(after == before) << "the mode cell shows 英 now";
    EXPECT_EQ(support::fatal_signal_line(home.log_text()), "");
}

}  // namespace
}  // namespace veltrana::server::ui
