#pragma once
// A user at the keyboard of a text service connected to the real engine:
// keys go out as the text service sends them (US layout virtual keys and
// the typed character), and each reply is read back as what the user sees:
// the composition, the candidates and the committed text.

#include "../support/server_process.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::server::test_support {

// The Windows virtual key a US keyboard gives for a printable ASCII
// character (shifted symbols under their key); 0 for others.
inline std::uint32_t us_virtual_key(char32_t c) {
    if (c >= U'a' && c <= U'z') return 0x41 + (c - U'a');
    if (c >= U'A' && c <= U'Z') return 0x41 + (c - U'A');
    if (c >= U'0' && c <= U'9') return 0x30 + (c - U'0');
    switch (c) {
        case U' ': return 0x20;
        case U';': case U':': return 0xBA;
        case U'=': case U'+': return 0xBB;
        case U',': case U'<': return 0xBC;
        case U'-': case U'_': return 0xBD;
        case U'.': case U'>': return 0xBE;
        case U'/': case U'?': return 0xBF;
        case U'`': case U'~': return 0xC0;
        case U'[': case U'{': return 0xDB;
        case U'\\': case U'|': return 0xDC;
        case U']': case U'}': return 0xDD;
        case U'\'': case U'"': return 0xDE;
        default: return 0;
    }
}

// What one reply shows.
struct Screen {
    bool answered = false;
    std::string preedit;
    std::vector<std::string> candidates;  // the page shown, in order
    std::vector<std::string> kinds;       // each one's kind ("Chinese", "Sentence", ...)
    std::optional<std::string> commit;
    nlohmann::json body;  // the KeyResult as received

    bool composing() const { return !preedit.empty() || !candidates.empty(); }
    std::string first() const { return candidates.empty() ? std::string() : candidates.front(); }
};

inline Screen screen_of(const nlohmann::json& result) {
    Screen s;
    if (!result.is_object()) return s;
    s.answered = true;
    s.body = result;
    if (result.contains("commit") && result["commit"].is_string()) s.commit = result["commit"].get<std::string>();
    const nlohmann::json& frame = result.value("frame", nlohmann::json::object());
    for (const auto& segment : frame.value("preedit", nlohmann::json::array())) {
        s.preedit += segment.value("text", std::string());
    }
    const nlohmann::json candidates = frame.value("candidates", nlohmann::json::object());
    for (const auto& item : candidates.value("items", nlohmann::json::array())) {
        s.candidates.push_back(item.value("text", std::string()));
        s.kinds.push_back(item.value("kind", std::string()));
    }
    return s;
}

class Typist {
public:
    Typist(Client& client, std::uint64_t session) : client_(client), session_(session) {}

    bool open() { return variant(client_.open(session_), "SessionOpened").is_object(); }

    Screen press(char32_t c) {
        protocol::KeyEvent event;
        event.virtual_key = us_virtual_key(c);
        event.character = c;
        return send(event);
    }
    Screen press_key(std::uint32_t virtual_key) {
        protocol::KeyEvent event;
        event.virtual_key = virtual_key;
        return send(event);
    }
    Screen backspace() { return press_key(0x08); }
    Screen escape() { return press_key(0x1B); }

    // Types the keys one by one; the screen after the last one.
    Screen type(std::string_view keys) {
        Screen last;
        for (char k : keys) {
            last = press(static_cast<unsigned char>(k));
            if (!last.answered) break;
        }
        return last;
    }

    // The number key of a candidate on the page (1 for the first).
    Screen choose(unsigned number) { return press(static_cast<char32_t>(U'0' + number)); }

    // Typed text the host shows once it is committed.
    std::string committed() const { return committed_; }

private:
    Screen send(const protocol::KeyEvent& event) {
        Screen s = screen_of(variant(client_.ask(ClientMessage{protocol::Key{session_, event}}), "KeyResult"));
        if (s.commit) committed_ += *s.commit;
        return s;
    }

    Client& client_;
    std::uint64_t session_;
    std::string committed_;
};

// An engine started on a fresh profile with the given configuration, and a
// user typing into one session of it.
struct Desk {
    Home home;
    std::optional<Server> server;
    std::optional<Client> client;
    std::optional<Typist> typist;

    // Starts the engine; false (with a failure recorded) when it did not
    // come up.
    bool start(std::string_view config) {
        if (!config.empty()) testing::write_text(home.config(), std::string(config));
        server.emplace(home);
        if (!server->started()) return false;
        const int fd = connect_when_ready(*server, home.socket());
        if (fd < 0) return false;
        client.emplace(fd);
        typist.emplace(*client, 1);
        return typist->open();
    }

    // The generated data of the source tree put into the installation;
    // false when this checkout has none.
    bool install_generated_data() {
        const fs::path generated = fs::path(VELTRANA_SOURCE_DIR) / "data" / "generated";
        std::error_code ec;
        if (!have_installation_data()) return false;
        fs::create_directories(home.resources / "data", ec);
        fs::create_directory_symlink(fs::canonical(generated, ec), home.resources / "data" / "generated", ec);
        return !ec;
    }

    Typist& user() { return *typist; }
};

}  // namespace veltrana::server::test_support
