#include "clipboard_app/run.hpp"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "clipboard_app/app.hpp"
#include "clipboard_app/settings_reload.hpp"
#include "clipboard_app/system/autostart.hpp"
#include "clipboard_app/system/neon/x11_glow.hpp"
#include "clipboard_app/system/paste.hpp"
#include "clipboard_app/system/x11_input.hpp"
#include "clipboard_app/system/reader.hpp"
#include "clipboard_app/system/tray.hpp"
#include "clipboard_app/text.hpp"
#include "clipboard_app/view/panel_window.hpp"
#include "tessaline/host/appearance.hpp"
#include "tessaline/host/host.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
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
    if (auto* clipboard = running_clipboard.load()) clipboard->stop_from_signal();
}

// The tray and what its menu does. Its events come on the tray's own
// thread; the state they read is atomic or fixed at the start.
class ClipboardTray {
public:
    ClipboardTray(system::X11Clipboard& clipboard, const ListenerConfig& config, std::function<void()> open)
        : clipboard_(clipboard),
          open_(std::move(open)),
          config_path_(config.config_path),
          managed_(config.managed),
          paused_(config.settings.paused),
          program_(system::autostart::running_program()),
          autostart_folder_(system::autostart::folder()) {
        if (program_) settings_program_ = system::tray::settings_program(*program_);
        // The picture follows the desktop's panel, light or dark; without
        // a folder for it the desktop's own paste icon stands in.
        std::string folder;
        if (auto dirs = platform::UserDirs::locate()) {
            const auto icons = dirs->cache_dir() / "tray-icons";
            if (system::tray::write_icons(icons)) folder = icons.string();
        }
        own_icons_ = !folder.empty();
        dark_ = tessaline::host::appearance::read_desktop_appearance().dark();
        tessaline::TraySpec spec{"veltrana-clipboard", text("tray.tip"), icon(), folder, text("tray.tip"),
                                 system::tray::menu(flags())};
        tessaline::TrayEvents events{[this] { open_(); }, [this](std::int32_t id) { chosen(system::tray::choice(id)); }};
        auto started = tessaline::start_status_notifier(std::move(spec), std::move(events));
        std::lock_guard lock(mutex_);
        if (started) {
            tray_ = std::move(*started);
        } else {
            VLOG_INFO(LOG_TARGET, "no tray icon", log::field("error", started.error()));
        }
    }
    ~ClipboardTray() {
        std::lock_guard lock(mutex_);
        tray_.reset();
    }

    void settings_changed(const clipboard::ClipboardSettings& settings) {
        paused_ = settings.paused;
        refresh();
    }
    // The desktop turned light or dark: the other picture, at once.
    void follow_appearance(bool dark) {
        std::lock_guard lock(mutex_);
        if (dark == dark_) return;
        dark_ = dark;
        if (tray_) tray_->set_icon(icon());
    }

private:
    std::string icon() const { return own_icons_ ? system::tray::icon_name(dark_) : "edit-paste"; }
    system::tray::MenuFlags flags() const {
        return {paused_.load(), settings_program_.has_value(), managed_,
                autostart_folder_ && system::autostart::is_on(*autostart_folder_)};
    }
    void refresh() {
        std::lock_guard lock(mutex_);
        if (tray_) tray_->set_menu(system::tray::menu(flags()));
    }

    void chosen(system::tray::Choice choice) {
        using system::tray::Choice;
        switch (choice) {
        case Choice::Pause:
            if (!config_path_) break;
            if (auto written = clipboard::settings::write_bool(*config_path_, "paused", !paused_.load()); !written) {
                VLOG_WARN(LOG_TARGET, "cannot write clipboard setting", log::field("error", written.error().to_string()),
                          log::field("key", "paused"));
            } else {
                // Reloaded now, not at the next tick.
                clipboard_.request_tick();
            }
            break;
        case Choice::Settings:
            if (settings_program_ && !system::tray::launch(*settings_program_))
                VLOG_WARN(LOG_TARGET, "cannot open settings", log::field("error", settings_program_->string()));
            break;
        case Choice::Autostart:
            if (autostart_folder_ && program_) {
                const bool on = !system::autostart::is_on(*autostart_folder_);
                if (auto set = system::autostart::set(*autostart_folder_, on, *program_); !set)
                    VLOG_WARN(LOG_TARGET, "cannot change autostart", log::field("on", on),
                              log::field("error", set.error().to_string()));
                refresh();
            }
            break;
        case Choice::Quit:
            // The engine would start a managed program again: quitting it
            // switches the feature off.
            if (managed_ && config_path_) {
                if (auto written = clipboard::settings::write_bool(*config_path_, "enabled", false); !written)
                    VLOG_WARN(LOG_TARGET, "cannot turn the clipboard off",
                              log::field("error", written.error().to_string()));
            }
            clipboard_.stop();
            break;
        case Choice::Open: open_(); break;
        case Choice::None: break;
        }
    }

    system::X11Clipboard& clipboard_;
    std::function<void()> open_;
    std::optional<std::filesystem::path> config_path_;
    bool managed_;
    std::atomic<bool> paused_;
    std::optional<std::filesystem::path> program_;
    std::optional<std::filesystem::path> autostart_folder_;
    std::optional<std::filesystem::path> settings_program_;
    std::mutex mutex_;
    bool own_icons_ = false;
    bool dark_ = false;
    std::unique_ptr<tessaline::Tray> tray_;
};

// Each job on a thread of its own, with its own connection for the focus
// and the keys; the clipboard write goes through the listener's loop.
class ThreadJobs final : public Jobs {
public:
    explicit ThreadJobs(system::X11Clipboard& clipboard) : clipboard_(clipboard) {}

    void paste(system::ItemContent item, system::WindowId target) override {
        spawn([item = std::move(item), target](system::PasteSeams& seams) { system::paste(item, target, seams); });
    }
    void copy_and_refocus(system::ItemContent item, system::WindowId target) override {
        spawn([item = std::move(item), target](system::PasteSeams& seams) {
            system::copy_and_refocus(item, target, seams);
        });
    }
    void refocus(system::WindowId target) override {
        spawn([target](system::PasteSeams& seams) { system::refocus(target, seams); });
    }
    void copy(system::ItemContent item) override {
        spawn([item = std::move(item)](system::PasteSeams& seams) { system::write_item(item, seams); });
    }

private:
    template <class Job>
    void spawn(Job job) {
        try {
            std::thread([this, job = std::move(job)]() mutable {
                auto input = system::X11Input::open();
                if (!input) {
                    VLOG_WARN(LOG_TARGET, "paste job without display", log::field("error", input.error()));
                    return;
                }
                system::PasteSeams seams{clipboard_, **input, **input, system::own_writes(),
                                         [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
                job(seams);
            }).detach();
        } catch (const std::system_error& error) {
            // The job does not run at all rather than in part.
            VLOG_WARN(LOG_TARGET, "cannot start clipboard job", log::field("error", std::string(error.what())));
        }
    }

    system::X11Clipboard& clipboard_;
};

std::shared_ptr<system::neon::GlowSurface> glow_surface() {
    if (auto glow = system::neon::X11Glow::open_display()) return std::move(*glow);
    return std::make_shared<system::neon::NoGlow>();
}

// The host's waker once the event loop exists: signals sent before it
// wait in the channel for the first wake-up.
class WakeSlot {
public:
    void set(tessaline::host::Waker waker) {
        std::lock_guard lock(mutex_);
        waker_ = std::move(waker);
    }
    void wake() {
        tessaline::host::Waker waker;
        {
            std::lock_guard lock(mutex_);
            waker = waker_;
        }
        if (waker && *waker) (*waker)();
    }

private:
    std::mutex mutex_;
    tessaline::host::Waker waker_;
};

tessaline::host::WindowOptions panel_options() {
    tessaline::host::WindowOptions options;
    options.title = "Veltrana Clipboard";
    options.locale = "zh-CN";
    options.width = 420;
    options.height = 360;
    options.min_width = 1;
    options.min_height = 1;
    options.panel = true;
    // No translucent backdrop: SDL2 presents the panel through a software
    // surface without an alpha channel on X11, so with a compositor or
    // without one the panel is drawn opaque.
    options.acrylic = false;
    return options;
}

}  // namespace

base::Result<void, std::string> run(RunInput input) {
    auto clipboard = system::X11Clipboard::open();
    if (!clipboard) return base::err("cannot watch the clipboard: " + clipboard.error());

    auto [sender, receiver] = base::channel::unbounded<Signal>();
    auto wake = std::make_shared<WakeSlot>();
    // Every signal wakes the UI thread's loop.
    auto send = [wake, sender](Signal signal) mutable {
        const bool sent = static_cast<bool>(sender.send(std::move(signal)));
        wake->wake();
        return sent;
    };
    SettingsReload reload(input.listener);
    std::atomic<bool> switched_off{false};
    system::X11Clipboard& watched = **clipboard;
    // The tray opens the panel as the shortcut does, on the listener's
    // thread, which owns the connection that knows the window in use.
    std::atomic<bool> open_requested{false};
    ClipboardTray tray(watched, input.listener, [&watched, &open_requested] {
        open_requested = true;
        watched.request_tick();
    });
    const ThemeOverride theme = input.theme;
    App app(std::move(input), unix_now_ms, std::make_shared<ThreadJobs>(watched),
            system::neon::start(glow_surface()));
    std::atomic<bool> listener_done{false};
    // The UI thread's own connection for asking whether the hot key is
    // still held.
    std::shared_ptr<system::X11Input> keys;
    if (auto opened = system::X11Input::open()) keys = std::move(*opened);
    if (keys) app.set_key_state([keys](std::uint32_t key) { return keys->character_key_down(key); });

    app.start_services([send](clipboard_sync::Event event) mutable { return send(Signal{SyncSignal{std::move(event)}}); });
    std::thread listener([&watched, &reload, &switched_off, &tray, &listener_done, &open_requested, wake, send]() mutable {
        ::pthread_setname_np(::pthread_self(), "clipboard-listen");
        clipboard::Hotkey hotkey = reload.settings().hotkey;
        // The shortcut shows or hides the panel over the window in use.
        // From the tray no key is held.
        const auto show_or_hide = [&](bool by_key) {
            const system::PanelPlace place = watched.panel_place();
            std::optional<std::uint32_t> key;
            if (by_key) key = static_cast<std::uint32_t>(static_cast<unsigned char>(hotkey.key));
            (void)send(Signal{Toggle{key, watched.active_window(), place.area, place.scale}});
        };
        const auto toggle = [&] { show_or_hide(true); };
        watched.grab_hotkey(hotkey, toggle);
        watched.run(
            [&](system::ClipboardContent& content) {
                auto capture = system::read_capture(content, &reload.settings(), system::own_writes());
                if (capture) (void)send(Signal{Captured{std::move(*capture)}});
            },
            [&] {
                if (open_requested.exchange(false)) show_or_hide(false);
                auto outcome = reload.poll();
                std::visit(base::Overloaded{
                               [](SettingsReload::Unchanged) {},
                               [&](SettingsReload::Changed& changed) {
                                   tray.settings_changed(changed.settings);
                                   if (changed.settings.hotkey != hotkey) {
                                       hotkey = changed.settings.hotkey;
                                       watched.grab_hotkey(hotkey, toggle);
                                   }
                                   (void)send(Signal{SettingsChanged{std::move(changed.settings)}});
                               },
                               [&](SettingsReload::SwitchedOff) {
                                   VLOG_INFO(LOG_TARGET, "clipboard history switched off, leaving");
                                   switched_off = true;
                                   watched.stop();
                               },
                           },
                           outcome);
            });
        listener_done = true;
        wake->wake();
    });

    running_clipboard = &watched;
    struct sigaction action{};
    action.sa_handler = on_stop_signal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    VLOG_INFO(LOG_TARGET, "clipboard history running", log::field("database", app.database().string()));
    auto panel = std::make_unique<view::PanelWindow>(app, receiver, unix_now_ms, theme, listener_done,
                                                     [wake](tessaline::host::Waker waker) {
                                                         wake->set(std::move(waker));
                                                         // What came before the loop existed.
                                                         wake->wake();
                                                     });
    panel->on_desktop_theme([&tray](bool dark) { tray.follow_appearance(dark); });
    auto shown = tessaline::host::run(std::move(panel), panel_options());
    wake->set(nullptr);
    std::optional<std::string> failure;
    if (!shown) {
        const auto kind = shown.error().kind;
        if (!listener_done && (kind == tessaline::host::HostError::Kind::EventLoop ||
                               kind == tessaline::host::HostError::Kind::WindowCreation)) {
            // History keeps being recorded without a panel to show it.
            VLOG_WARN(LOG_TARGET, "no panel window, recording only", log::field("error", shown.error().describe()));
            // The sync link's thread holds a sender too: the loop ends with
            // the listener, not with the channel.
            while (!listener_done) {
                if (auto signal = receiver.recv_timeout(std::chrono::milliseconds(250))) app.handle(std::move(*signal));
                app.drain(receiver);
            }
        } else {
            failure = shown.error().describe();
        }
    }
    // The window closed (or failed): the listener ends with it.
    watched.stop();
    listener.join();
    app.link().stop();
    running_clipboard = nullptr;
    VLOG_INFO(LOG_TARGET, "clipboard history stopped", log::field("recorded", app.recorded()),
              log::field("switched_off", switched_off.load()));
    if (failure) return base::err(*failure);
    return {};
}

}  // namespace veltrana::clipboard_app
