#pragma once
// The language-bar button and its context menu.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/state.hpp"

namespace veltrana::tsf {

class ModeButton final : public host::LangBarItem {
public:
    explicit ModeButton(std::shared_ptr<ModeState> mode, host::Host& host) : mode_(std::move(mode)), host_(&host) {}

    std::string text() const override;
    std::string tooltip() const override;
    int icon_kind() const override;
    void on_click(bool right, std::int32_t x, std::int32_t y) override;

    // Replaces the sink the language bar advised.
    void advise_sink(std::shared_ptr<host::LangBarItemSink> sink);
    void unadvise_sink();

private:
    std::shared_ptr<ModeState> mode_;
    host::Host* host_;
};

namespace button {

void add_button(TextService& service);
void remove_button(TextService& service);

struct MenuState {
    bool english = false;
    bool english_available = true;
    bool full_width_punctuation = false;
    bool status_bar = false;
    bool update_available = false;
};

// The state the menu shows: the mode, and the engine's indicator from the
// last ModeSync (punctuation of the current mode).
MenuState menu_state(const TextService& service);

// The menu's items for a state, texts from the catalog: eight items and two
// separators, the download item only while an update is available.
std::vector<host::MenuItem> menu_items(const MenuState& state);

struct MenuChoice {
    std::optional<bool> english;  // a mode
    std::optional<protocol::IndicatorCommand> command;
};
MenuChoice choice_of(std::uint32_t id);

// The context menu at screen point (x, y), after the engine's state was
// fetched; what is picked is carried out.
void on_right_click(TextService& service, std::int32_t x, std::int32_t y);
// Sent without a reply; nothing while disconnected.
void send_indicator_command(TextService& service, protocol::IndicatorCommand command);

}  // namespace button
}  // namespace veltrana::tsf
