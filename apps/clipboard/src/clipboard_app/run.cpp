#include "clipboard_app/run.hpp"

#include <atomic>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "clipboard_app/app.hpp"
#include "clipboard_app/settings_reload.hpp"
#include "clipboard_app/system/reader.hpp"
#include "clipboard_app/system/x11_clipboard.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/overloaded.hpp"

#define LOG_TARGET "veltrana_clipboard::run"

namespace veltrana::clipboard_app {

namespace log = base::log;

namespace {

std::atomic<system::X11Clipboard*> running_clipboard{nullptr};

// SIGTERM and SIGINT end the run in order, so that a record under way is
// finished and the database is closed.
void on_stop_signal(int) {
    if (auto* clipboard = running_clipboard.load()) clipboard->stop();
}

}  // namespace

base::Result<void, std::string> run(RunInput input) {
    auto clipboard = system::X11Clipboard::open();
    if (!clipboard) return base::err("cannot watch the clipboard: " + clipboard.error());

    auto [sender, receiver] = base::channel::unbounded<Signal>();
    SettingsReload reload(input.listener);
    std::atomic<bool> switched_off{false};
    App app(std::move(input), unix_now_ms);

    system::X11Clipboard& watched = **clipboard;
    std::thread listener([&watched, &reload, &switched_off, sender = std::move(sender)]() mutable {
        ::pthread_setname_np(::pthread_self(), "clipboard-listen");
        watched.run(
            [&](system::ClipboardContent& content) {
                auto capture = system::read_capture(content, &reload.settings(), system::own_writes());
                if (capture) (void)sender.send(Signal{Captured{std::move(*capture)}});
            },
            [&] {
                auto outcome = reload.poll();
                std::visit(base::Overloaded{
                               [](SettingsReload::Unchanged) {},
                               [&](SettingsReload::Changed& changed) {
                                   (void)sender.send(Signal{SettingsChanged{std::move(changed.settings)}});
                               },
                               [&](SettingsReload::SwitchedOff) {
                                   VLOG_INFO(LOG_TARGET, "clipboard history switched off, leaving");
                                   switched_off = true;
                                   watched.stop();
                               },
                           },
                           outcome);
            });
        // Dropping the sender ends the UI thread's loop below.
    });

    running_clipboard = &watched;
    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    VLOG_INFO(LOG_TARGET, "clipboard history running", log::field("database", app.database().string()));
    while (auto signal = receiver.recv()) app.handle(std::move(*signal));
    listener.join();
    running_clipboard = nullptr;
    VLOG_INFO(LOG_TARGET, "clipboard history stopped", log::field("recorded", app.recorded()),
              log::field("switched_off", switched_off.load()));
    return {};
}

}  // namespace veltrana::clipboard_app
