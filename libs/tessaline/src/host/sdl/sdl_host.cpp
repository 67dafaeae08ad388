// The host's window on SDL2: the event loop (waiting with a deadline while
// the caret blinks or a panel slides), the window with its software
// surface, cursors, the input method, the clipboard and the waker other
// threads call. SDL's events become the host's window events here, and
// nothing of SDL leaves this file.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#include <mutex>
#include <thread>

#include "tessaline/host/appearance.hpp"
#include "tessaline/host/clipboard.hpp"
#include "tessaline/host/host.hpp"

namespace tessaline::host {
using veltrana::base::err;

namespace {

namespace we = window_event;
namespace appearance = tessaline::host::appearance;

// Runs a Host on one SDL window from start to teardown. run() sets the order: it loads the fonts,
// starts SDL, makes the window hidden, gives it to the host, installs clipboard and waker, then
// feeds SDL events through translate() until the window's ended flag is set. The host answers
// through SdlWindow, partly by flags such as redraw_requested that the loop reads between events.
// The waker and the theme watcher reach the loop through SDL's event queue, with two event types
// registered for them. Teardown silences both and removes the clipboard and the window before
// SDL_Quit.
std::string sdl_error() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown SDL error";
}

// What the waker shares with the loop: it may outlive it.
struct WakeChannel {
    // Held for the whole of a push, so that run() cannot turn alive off and go on to SDL_Quit in
    // the middle of one.
    std::mutex lock;
    bool alive = true;
    std::uint32_t event_type = 0;
};

class SdlClipboard final : public clipboard::Backend {
public:
    veltrana::base::Result<std::string, std::string> get() override {
        if (!SDL_HasClipboardText()) return std::string();
        char* text = SDL_GetClipboardText();
        if (!text) return err(sdl_error());
        std::string out = text;
        SDL_free(text);
        return out;
    }
    veltrana::base::Result<void, std::string> set(const std::string& text) override {
        if (SDL_SetClipboardText(text.c_str()) != 0) return err(sdl_error());
        return {};
    }
};

// Follows the desktop's appearance while the window is open: the portal's
// watcher runs on a thread of its own (SDL's loop does not run GLib's) and
// each change reaches the loop as a user event: code 0 light, 1 dark, 2 an
// accent in data1, 3 no accent.
class ThemeWatcher {
public:
    // The callback captures just the event type and not this, so it needs nothing of the
    // ThemeWatcher while it runs on the other thread. SDL_PushEvent copies the event into the
    // queue, which is why one on the stack will do.
    explicit ThemeWatcher(std::uint32_t event_type)
        : watcher_(appearance::Watcher::start([event_type](const appearance::Change& change) {
              SDL_Event e{};
              e.type = event_type;
              if (change.key == appearance::Change::Key::ColorScheme) {
                  e.user.code = change.color_scheme == appearance::prefer_dark ? 1 : 0;
              } else if (change.accent) {
                  e.user.code = 2;
                  // The colour's number travels inside the pointer itself, so no memory changes
                  // hands; translate() casts it back the same way.
                  e.user.data1 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(change.accent->value));
              } else {
                  e.user.code = 3;
              }
              SDL_PushEvent(&e);
          })) {}

private:
    std::unique_ptr<appearance::Watcher> watcher_;
};

// Owns the SDL_Window it is given and has to be destroyed before SDL_Quit. Sizes go in and out as
// physical pixels, and pixel_ratio() converts them to SDL's units.
class SdlWindow final : public Window {
public:
    explicit SdlWindow(SDL_Window* window) : window_(window) {
        // The slots follow the order arrow, hand, text beam, and set_cursor() indexes them with
        // the number of the ui::CursorKind, so the two orders must agree. A cursor the system
        // cannot make stays null and is passed over there.
        cursors_[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursors_[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        cursors_[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    }
    ~SdlWindow() override {
        for (SDL_Cursor* c : cursors_)
            if (c) SDL_FreeCursor(c);
        SDL_DestroyWindow(window_);
    }

    std::uint32_t width() const override { return size().first; }
    Theme theme() const override { return desktop_.dark() ? Theme::Dark : Theme::Light; }
    std::optional<Color> accent() const override { return desktop_.accent; }
    std::uint32_t height() const override { return size().second; }
    // Where SDL's window is scaled by the system, that ratio wins; where it is exactly 1, the
    // value from set_content_scale() counts. 2560 pixels over 1280 units give 2 whatever
    // content_scale_ holds; 1280 over 1280 with a content scale of 1.5 gives 1.5.
    float scale_factor() const override {
        const float ratio = pixel_ratio();
        return ratio == 1.0f ? content_scale_ : ratio;
    }
    void set_content_scale(float scale) override {
        // NaN and infinity leave the old scale in place; std::clamp alone would let a NaN through,
        // since comparisons with it are false. A scale of 0.1 becomes 0.5, and 20 becomes 8.
        if (std::isfinite(scale)) content_scale_ = std::clamp(scale, 0.5f, 8.0f);
    }
    void request_redraw() override { redraw_requested = true; }
    void set_cursor(ui::CursorKind kind) override {
        if (SDL_Cursor* c = cursors_[static_cast<int>(kind) % 3]) SDL_SetCursor(c);
    }
    void set_ime_allowed(bool allowed) override {
        if (allowed) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
    void set_ime_area(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) override {
        const float s = pixel_ratio();
        SDL_Rect r{static_cast<int>(x / s), static_cast<int>(y / s), static_cast<int>(std::min<std::uint32_t>(w, 1u << 30) / s),
                   static_cast<int>(std::min<std::uint32_t>(h, 1u << 30) / s)};
        SDL_SetTextInputRect(&r);
    }
    void set_outer_position(std::int32_t x, std::int32_t y) override { SDL_SetWindowPosition(window_, x, y); }
    void set_inner_size(std::uint32_t w, std::uint32_t h) override {
        // SDL sizes in its own units: physical pixels over its ratio.
        const float s = pixel_ratio();
        const auto unit = [s](std::uint32_t v) {
            // 1600 pixels at a ratio of 2 ask for 800 units. A size of 0 becomes 1, because SDL
            // refuses a window without extent, and a ratio of 0, possible when the pixel width is
            // 0, is replaced by 1 before the division.
            return static_cast<int>(std::clamp(static_cast<float>(v) / (s > 0 ? s : 1.0f), 1.0f, 16384.0f));
        };
        SDL_SetWindowSize(window_, unit(w), unit(h));
    }
    void set_visible(bool visible) override {
        if (visible) SDL_ShowWindow(window_);
        else SDL_HideWindow(window_);
    }
    bool minimized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
    void restore() override { SDL_RestoreWindow(window_); }
    void focus() override {
        SDL_RaiseWindow(window_);
        // Without a window manager nobody hands the focus over: take it,
        // whatever SDL last heard (a hidden window's focus may be stale).
        SDL_SetWindowInputFocus(window_);
    }
    veltrana::base::Result<void, std::string> present(std::span<const std::uint32_t> pixels, std::uint32_t w,
                                                      std::uint32_t h) override {
        // SDL owns this surface and replaces it when the window's size changes, so it is asked for
        // anew in each call and not freed here.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return err(sdl_error());
        const int cw = std::min<int>(surface->w, static_cast<int>(w));
        const int ch = std::min<int>(surface->h, static_cast<int>(h));
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return err(sdl_error());
        const int converted = SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                                static_cast<int>(w * 4), surface->format->format, surface->pixels,
                                                surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (converted != 0) return err(sdl_error());
        if (SDL_UpdateWindowSurface(window_) != 0) return err(sdl_error());
        // Recorded only after the whole update went through: present_rects() takes this pointer as
        // the sign that the rest of the surface is already painted.
        last_surface_ = surface;
        return {};
    }
    veltrana::base::Result<void, std::string> present_rects(std::span<const std::uint32_t> pixels, std::uint32_t w,
                                                            std::uint32_t h, std::span<const IntRect> rects) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return err(sdl_error());
        // A surface SDL made anew (its size changed) holds nothing yet.
        if (surface != last_surface_ || surface->w != static_cast<int>(w) || surface->h != static_cast<int>(h))
            return present(pixels, w, h);
        std::vector<SDL_Rect> parts;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return err(sdl_error());
        int converted = 0;
        for (const IntRect& r : rects) {
            // Clamping x1 from x0 upwards turns a reversed or outlying rectangle into an empty
            // one, which is skipped below. On a surface 800 wide, -10 to 50 becomes 0 to 50, and
            // 900 to 950 becomes 800 to 800.
            const int x0 = std::clamp(r.x0, 0, surface->w), x1 = std::clamp(r.x1, x0, surface->w);
            const int y0 = std::clamp(r.y0, 0, surface->h), y1 = std::clamp(r.y1, y0, surface->h);
            if (x0 == x1 || y0 == y1) continue;
            // The source offset counts pixels, the target offset bytes. For x0 = 10, y0 = 2 and w
            // = 800 the source starts at pixel 2 * 800 + 10 = 1610, and the target two pitches
            // plus ten pixels in.
            const std::uint32_t* from = pixels.data() + std::size_t(y0) * w + std::size_t(x0);
            auto* to = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y0) * std::size_t(surface->pitch) +
                       std::size_t(x0) * surface->format->BytesPerPixel;
            converted |= SDL_ConvertPixels(x1 - x0, y1 - y0, SDL_PIXELFORMAT_ARGB8888, from, static_cast<int>(w * 4),
                                           surface->format->format, to, surface->pitch);
            parts.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (converted != 0) return err(sdl_error());
        if (parts.empty()) return {};
        if (SDL_UpdateWindowSurfaceRects(window_, parts.data(), static_cast<int>(parts.size())) != 0)
            return err(sdl_error());
        return {};
    }
    void end_loop() override { ended = true; }

    SDL_Window* handle() const { return window_; }
    void follow(const appearance::Change& change) { desktop_ = appearance::apply(desktop_, change); }
    bool redraw_requested = true;
    bool ended = false;

    // Physical pixels per SDL unit: above 1 only where the window system
    // scales windows itself (X11 reports pixels).
    float pixel_ratio() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return w > 0 ? static_cast<float>(size().first) / static_cast<float>(w) : 1.0f;
    }

private:
    std::pair<std::uint32_t, std::uint32_t> size() const {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
    }
    SDL_Window* window_;
    SDL_Cursor* cursors_[3] = {};
    // The surface the last whole picture went to.
    SDL_Surface* last_surface_ = nullptr;
    appearance::DesktopAppearance desktop_ = appearance::read_desktop_appearance();
    float content_scale_ = 1.0f;
};

we::Modifiers modifiers() {
    const SDL_Keymod m = SDL_GetModState();
    return {(m & KMOD_SHIFT) != 0, (m & KMOD_ALT) != 0, (m & KMOD_CTRL) != 0, (m & KMOD_GUI) != 0};
}

std::optional<ui::Key> named_key(SDL_Keycode k) {
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return ui::Key::Enter;
        case SDLK_TAB: return ui::Key::Tab;
        case SDLK_SPACE: return ui::Key::Space;
        case SDLK_ESCAPE: return ui::Key::Escape;
        case SDLK_LEFT: return ui::Key::Left;
        case SDLK_RIGHT: return ui::Key::Right;
        case SDLK_UP: return ui::Key::Up;
        case SDLK_DOWN: return ui::Key::Down;
        case SDLK_HOME: return ui::Key::Home;
        case SDLK_END: return ui::Key::End;
        case SDLK_BACKSPACE: return ui::Key::Backspace;
        case SDLK_DELETE: return ui::Key::Delete;
        default: return std::nullopt;
    }
}

// A key press with the text it typed: SDL reports the text as an event of
// its own right behind the key.
we::KeyPressed key_press(const SDL_KeyboardEvent& key) {
    we::KeyPressed out;
    SDL_Event next;
    // SDL_PeepEvents does not gather input itself; without the pump, text that has come in but is
    // not queued yet would be missed.
    SDL_PumpEvents();
    // The peek covers the full range of types, so just the event at the head of the queue counts.
    // Text further back belongs to another key and stays where it is.
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        out.text = next.text.text;
    }
    out.key = named_key(key.keysym.sym);
    if (out.key) return out;
    if (!out.text.empty()) {
        out.key = ui::Key::character(out.text);
    } else if (key.keysym.sym >= 0x20 && key.keysym.sym < 0x7F) {
        // Without text, as when Ctrl is held, the key code serves if it is printable ASCII. Shift
        // raises letters alone: 'c' is 99, and 99 - 97 + 65 = 67 is 'C', while Shift with 1 stays
        // '1'.
        char c = static_cast<char>(key.keysym.sym);
        if ((key.keysym.mod & KMOD_SHIFT) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out.key = ui::Key::character(std::string(1, c));
    }
    return out;
}

void translate(Host& host, SdlWindow& window, const SDL_Event& e, std::uint32_t wake_type) {
    // The user event types are numbers known at run time, so they are compared here and cannot be
    // cases of the switch.
    if (e.type == wake_type) {
        host.wake_up();
        return;
    }
    if (e.type == wake_type + 1) {
        namespace a = appearance;
        if (e.user.code == 0 || e.user.code == 1) {
            // The window takes the change in first, so that window.theme() below, and a host that
            // asks the window while it handles the event, see the new scheme.
            window.follow({a::Change::Key::ColorScheme, e.user.code == 1 ? a::prefer_dark : a::prefer_light, {}});
            host.window_event(we::ThemeChanged{window.theme()});
        } else {
            std::optional<Color> accent;
            if (e.user.code == 2) accent = Color(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e.user.data1)));
            window.follow({a::Change::Key::Accent, a::no_preference, accent});
            host.window_event(we::AccentChanged{accent});
        }
        return;
    }
    switch (e.type) {
        case SDL_QUIT: host.window_event(we::CloseRequested{}); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: host.window_event(we::Resized{}); break;
                case SDL_WINDOWEVENT_EXPOSED: host.window_event(we::Exposed{}); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: host.window_event(we::Focused{true}); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: host.window_event(we::Focused{false}); break;
                case SDL_WINDOWEVENT_LEAVE: host.window_event(we::PointerLeft{}); break;
                case SDL_WINDOWEVENT_CLOSE: host.window_event(we::CloseRequested{}); break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            host.window_event(modifiers());
            host.window_event(key_press(e.key));
            break;
        case SDL_KEYUP: host.window_event(modifiers()); break;
        case SDL_TEXTEDITING: host.window_event(we::Preedit{e.edit.text}); break;
        // Text that key_press() has taken out of the queue does not come here; what does is text
        // without a key press right before it, such as an input method's.
        case SDL_TEXTINPUT: host.window_event(we::Commit{e.text.text}); break;
        case SDL_MOUSEMOTION: {
            const float s = window.pixel_ratio();
            host.window_event(we::PointerMoved{static_cast<float>(e.motion.x) * s, static_cast<float>(e.motion.y) * s});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto which = e.button.button == SDL_BUTTON_LEFT    ? we::Button::Left
                               : e.button.button == SDL_BUTTON_RIGHT ? we::Button::Right
                                                                     : we::Button::Other;
            host.window_event(we::Button{which, e.type == SDL_MOUSEBUTTONDOWN});
            break;
        }
        case SDL_MOUSEWHEEL: {
            // A flipped event has its signs reversed by the system, and the factor turns them
            // back: a flipped preciseY of -1 reaches the host as 1.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // SDL's y grows away from the user, its x to the right.
            host.window_event(we::WheelLines{-e.wheel.preciseX * flip, e.wheel.preciseY * flip});
            break;
        }
        default: break;
    }
}

}  // namespace

veltrana::base::Result<void, HostError> run(std::unique_ptr<Application> app, WindowOptions options) {
    auto library = FontLibrary::load(options.locale);
    if (!library) return err(HostError{HostError::Kind::Toolkit, library.error().describe()});
    Host host(std::move(app), std::move(*library));

    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Frames are painted in software. SDL's default would upload each one
    // through an OpenGL renderer, and making that renderer destroys and
    // recreates the window right after it was first shown: the window
    // flickers at start and its first id vanishes under anyone holding it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return err(HostError{HostError::Kind::EventLoop, sdl_error()});
    // Two user events: the waker's, and the theme watcher's right after it.
    const std::uint32_t wake_type = SDL_RegisterEvents(2);
    if (wake_type == static_cast<std::uint32_t>(-1)) {
        SDL_Quit();
        return err(HostError{HostError::Kind::EventLoop, "no user event left"});
    }

    // Made hidden and shown once its surface exists, so that nothing is
    // mapped before the window is the one that stays.
    std::uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.panel) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    const auto logical = [](float v) { return static_cast<int>(std::clamp(v, 1.0f, 16384.0f)); };
    SDL_Window* raw = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       logical(options.width), logical(options.height), flags);
    if (!raw) {
        HostError e{HostError::Kind::WindowCreation, sdl_error()};
        SDL_Quit();
        return err(e);
    }
    SDL_SetWindowMinimumSize(raw, logical(options.min_width), logical(options.min_height));
    // Text input runs only while a text field has the focus.
    SDL_StopTextInput();
    auto window = std::make_unique<SdlWindow>(raw);
    host.attach_window(window.get(), options);
    // Attached first, so that a failure here ends the loop at once.
    if (!SDL_GetWindowSurface(raw)) host.exit_with_error({HostError::Kind::Surface, sdl_error()});
    else if (!options.panel) SDL_ShowWindow(raw);
    clipboard::install(std::make_shared<SdlClipboard>());

    auto channel = std::make_shared<WakeChannel>();
    channel->event_type = wake_type;
    // The waker owns a share of the channel and refers to neither window nor host, so a copy kept
    // by another thread can still be called after run() has returned.
    host.app().set_waker(std::make_shared<const std::function<void()>>([channel] {
        std::lock_guard guard(channel->lock);
        if (!channel->alive) return;
        SDL_Event e{};
        e.type = channel->event_type;
        SDL_PushEvent(&e);
    }));
    // Comes after set_waker(), so that threads the application starts here already have a way to
    // wake the loop.
    host.app().start();
    // The window has read the theme at creation; changes come from here on.
    auto watcher = std::make_unique<ThemeWatcher>(wake_type + 1);

    while (!window->ended) {
        const auto now = std::chrono::steady_clock::now();
        // The host may end the window in this call, hence the test right after it; otherwise the
        // loop could go to sleep once more with nothing to wake it.
        const std::optional<Instant> deadline = host.about_to_wait(now);
        if (window->ended) break;
        SDL_Event e;
        int got;
        if (window->redraw_requested) {
            got = SDL_PollEvent(&e);
        } else if (deadline) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
            // The cast cuts off the fraction, so 1 is added to avoid waking early: 16.7 ms left
            // become 16 + 1 = 17. A deadline 5 ms gone gives -4, clamped to 0. A distant one is
            // cut to 1,000,000 ms, after which the host is asked again.
            got = SDL_WaitEventTimeout(&e, static_cast<int>(std::clamp<long long>(ms + 1, 0, 1'000'000)));
            // A deadline that has passed without an event means that the next picture is due. The
            // clock is read again because the wait can also end at the cap, before the deadline.
            if (!got && std::chrono::steady_clock::now() >= *deadline) window->request_redraw();
        } else {
            got = SDL_WaitEvent(&e);
        }
        // Drains the queue before painting, so a burst of pointer moves costs one picture, and
        // stops as soon as an event has ended the window.
        while (got && !window->ended) {
            translate(host, *window, e, wake_type);
            got = SDL_PollEvent(&e);
        }
        if (window->redraw_requested && !window->ended) {
            // Cleared before the event and not after it: a redraw asked for while painting sets
            // the flag again and so brings another turn.
            window->redraw_requested = false;
            host.window_event(we::RedrawRequested{});
        }
    }

    {
        // Taking the lock waits for a push in progress; from here on the waker returns early, so
        // it cannot meet SDL_Quit below.
        std::lock_guard guard(channel->lock);
        channel->alive = false;
    }
    // The watcher and the clipboard backend both call SDL, so both go while SDL still runs.
    watcher.reset();
    clipboard::install(nullptr);
    // The host was given a plain pointer to the window and has to let go of it before the window
    // is destroyed.
    host.attach_window(nullptr, options);
    window.reset();
    SDL_Quit();
    if (host.error()) return err(*host.error());
    return {};
}

}  // namespace tessaline::host
