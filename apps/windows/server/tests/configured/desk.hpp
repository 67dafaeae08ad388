#pragma once
// A user's desk (see ../typing/typist.hpp) whose configuration is saved
// again while the engine runs, as the settings application saves it.

#include "../typing/typist.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace veltrana::server::test_support {

// How often the engine's log says it reloaded its configuration.
inline std::size_t reload_count(const Home& home) {
    const std::string log = home.log_text();
    std::size_t count = 0;
    for (std::size_t at = log.find("配置已热加载"); at != std::string::npos; at = log.find("配置已热加载", at + 1)) {
        ++count;
    }
    return count;
}

// Saves `config` over the running engine's file and waits (bounded) until
// the engine says it has reloaded it; false when it never did. The session
// is polled meanwhile, as a text service's window polls it.
inline bool save_config_and_wait(Desk& desk, std::string_view config) {
    const std::size_t before = reload_count(desk.home);
    testing::write_text(desk.home.config(), std::string(config));
    // Changes are found by the file's time; make sure it differs.
    fs::last_write_time(desk.home.config(), fs::last_write_time(desk.home.config()) + std::chrono::seconds(2));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (reload_count(desk.home) > before) return true;
        if (!variant(desk.client->ask(ClientMessage{protocol::Poll{1}}), "Update").is_object()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Types the letters into session 1 as a text service in English mode sends
// them; the screen after the last one.
inline Screen type_in_english_mode(Desk& desk, std::string_view letters) {
    Screen shown;
    for (char c : letters) {
        protocol::KeyEvent event;
        event.virtual_key = us_virtual_key(static_cast<unsigned char>(c));
        event.character = static_cast<unsigned char>(c);
        event.modifiers.english_mode = true;
        shown = screen_of(variant(desk.client->ask(ClientMessage{protocol::Key{1, event}}), "KeyResult"));
        if (!shown.answered) break;
    }
    return shown;
}

inline bool shows(const Screen& screen, std::string_view text) {
    return std::find(screen.candidates.begin(), screen.candidates.end(), text) != screen.candidates.end();
}

}  // namespace veltrana::server::test_support
