#pragma once
// The update step of the settings window: every message that input dispatch
// produced is applied here, in order, on the window's thread. It never
// waits for a job; finished work reaches the state through poll_jobs.

#include <chrono>
#include <optional>

#include "settings/app.hpp"
#include "settings/message.hpp"
#include "tessaline/interact/key.hpp"

namespace tessaline {
class Fonts;
}

namespace veltrana::settings::app {

// How long an opened search hit blinks.
inline constexpr std::chrono::milliseconds highlight_time{1200};

// Applies one message; false only for CloseWindow.
bool update(App& app, Message message);

// Takes every finished result of the background work; true when anything
// visible changed.
bool poll_jobs(App& app);

// Registers the serif family list for large display text and makes the
// window's family chain current.
void install_font_families(App& app, tessaline::Fonts& fonts);

// The element that blinks after a search hit was opened; none ends it.
void set_highlight(App& app, std::optional<tessaline::ui::WidgetKey> target);

// Reloads the vocabulary page's data and empties its search field.
void load_vocabulary(App& app);

}  // namespace veltrana::settings::app
