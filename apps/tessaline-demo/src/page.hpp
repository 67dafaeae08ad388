#pragma once
// The demo page: one of every widget, with the state the widgets show and
// the messages they send. The state is public so tests can check it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tessaline/host/application.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/edit.hpp"

namespace tessaline::demo {

struct Msg {
    enum Kind : std::uint8_t { Toggle, Choose, Step, Slide, Edit, Select, OpenLink, OpenMenu, CloseMenu, OpenCard,
                               CloseCard, Quit, Submit };
    Kind kind = Toggle;
    int value = 0;
    text_field::TextEdit edit;
};

struct DemoState {
    bool wifi = false;
    bool disabled_switch = true;
    // The appearance: 0 follows the desktop, 1 light, 2 dark.
    std::size_t choice = 0;
    int size = 16;
    int slider = 30;
    text_field::TextFieldState field{"", "", 0, 0, false};
    text_field::TextFieldState notes{"第一行\n第二行", "", 0, 0, true};
    text_field::TextFieldState search{"", "", 0, 0, false};
    // The desktop's light or dark setting, followed while the window is open.
    host::Theme theme = host::Theme::Light;
    std::size_t row = 0;
    int links = 0;
    bool menu = false;
    bool card = false;
    std::string submitted;
    // What the messages told, in order (for tests).
    std::vector<std::string> log;
};

class DemoApp : public host::Application {
public:
    DemoState state;
    std::string last_clipboard;
    // Where a window run writes what it shows: "layout.txt" (element
    // rectangles of the last frame) and "state.txt", for a test that drives
    // the window from outside.
    std::optional<std::filesystem::path> report_dir;

    Result<NodeId> view(ui::FrameScene& f, float scale, std::uint32_t width, std::uint32_t height) override;
    bool update(const ui::Message& message) override;
    void set_system_theme(host::Theme theme) override { state.theme = theme; }

    // Keys the tests address.
    static ui::WidgetKey content_key();
    static ui::WidgetKey key_of(std::string_view name);

private:
    void report(const ui::Interaction& interaction);
    std::string reported_;
};

}  // namespace tessaline::demo
