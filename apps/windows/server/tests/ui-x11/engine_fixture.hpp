#pragma once
// The real engine on the test display: started for a scratch home with the
// display in its environment, a text service's client connected to it, and
// the candidate window it shows beside the caret that client reports.

#include "../support/server_process.hpp"

#include "x11_fixture.hpp"

namespace veltrana::server::ui {

namespace support = test_support;
namespace protocol = platform::pipe::protocol;
using protocol::ClientMessage;
using protocol::ScreenRect;

constexpr std::uint64_t session = 1;
constexpr ScreenRect caret{300, 200, 302, 220};

class EngineOnX11 : public X11Test {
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
};

}  // namespace veltrana::server::ui
