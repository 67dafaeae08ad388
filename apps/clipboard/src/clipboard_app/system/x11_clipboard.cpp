#include "clipboard_app/system/x11_clipboard.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "clipboard_app/system/offers.hpp"
#include "clipboard_app/system/x11_screen.hpp"
#include "veltrana-base/log/log.hpp"

// Xlib's macros (None, Bool, Status) last, after every header of ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#define LOG_TARGET "veltrana_clipboard::clipboard"

namespace veltrana::clipboard_app::system {

namespace log = base::log;
using Clock = std::chrono::steady_clock;

namespace {

// How long one conversion may take before the owner counts as gone.
constexpr auto conversion_patience = std::chrono::seconds(2);
// Data above this goes out in INCR chunks of this size.
constexpr std::size_t chunk_bytes = 256 * 1024;

struct Atoms {
    Atom clipboard, targets, incr, utf8, text_plain, html, png, property, atom_pair, net_wm_pid, net_active_window,
        uri_list, gnome_copied_files;

    // The atom of a target this program offers; None for another.
    Atom offered(std::string_view name) const {
        if (name == target::utf8_string) return utf8;
        if (name == target::text_plain_utf8) return text_plain;
        if (name == target::html) return html;
        if (name == target::png) return png;
        if (name == target::uri_list) return uri_list;
        if (name == target::gnome_copied_files) return gnome_copied_files;
        return None;
    }
};

Atoms intern_atoms(Display* display) {
    const auto a = [display](const char* name) { return XInternAtom(display, name, False); };
    return Atoms{a("CLIPBOARD"),      a("TARGETS"),          a("INCR"),           a("UTF8_STRING"),
                 a("text/plain;charset=utf-8"), a("text/html"), a("image/png"),     a("VELTRANA_CLIPBOARD"),
                 a("ATOM_PAIR"),      a("_NET_WM_PID"),      a("_NET_ACTIVE_WINDOW"), a("text/uri-list"),
                 a("x-special/gnome-copied-files")};
}

std::string atom_name(Display* display, Atom atom) {
    if (atom == None) return {};
    char* name = XGetAtomName(display, atom);
    if (!name) return {};
    std::string text(name);
    XFree(name);
    return text;
}

// The bytes of a property item, as Xlib hands them over (format 32 items
// are longs in memory).
std::size_t item_bytes(int format) { return format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8); }

// A window's CARDINAL or WINDOW property of one item.
std::optional<unsigned long> single_value(Display* display, Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actual, &format, &count, &after, &data) !=
            Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (actual == type && format == 32 && count == 1) value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return value;
}

// The last error code, for the few requests whose refusal matters (a key
// another client has grabbed).
std::atomic<int> last_x_error{0};
int ignore_x_error(Display*, XErrorEvent* error) {
    last_x_error = error->error_code;
    return 0;
}

}  // namespace

void install_x_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(ignore_x_error); });
}

std::string process_program(long pid) {
    if (pid <= 0) return {};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

struct X11Clipboard::State {
    Display* display = nullptr;
    Window window = 0;
    Atoms atoms{};
    int fixes_event = 0;
    int wake[2] = {-1, -1};

    // The item this program serves while it owns the selection.
    struct Served {
        Atom target;
        std::string bytes;
    };
    std::vector<Served> served;
    // INCR transfers under way, one per requestor and property.
    struct Outgoing {
        Window requestor;
        Atom property;
        Atom type;
        std::string bytes;
        std::size_t sent = 0;
    };
    std::vector<Outgoing> outgoing;

    std::mutex mutex;
    struct WriteRequest {
        std::vector<Served> targets;
        std::promise<bool> done;
    };
    std::optional<WriteRequest> pending;
    bool stopping = false;
    std::atomic<bool> signalled{false};
    bool tick_requested = false;
    // The grabbed shortcut: key code and modifiers.
    int hotkey_code = 0;
    unsigned hotkey_modifiers = 0;
    std::function<void()> on_hotkey;
    bool change_seen = false;

    ~State() {
        if (display) {
            if (window) XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }

    void poke() {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wake[1], &byte, 1);
    }
    void drain_wake() {
        char buffer[64];
        while (::read(wake[0], buffer, sizeof buffer) > 0) {
        }
    }

    // Waits up to `until` for X events or a wake-up.
    bool wait(Clock::time_point until) {
        if (XPending(display) > 0) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
        if (fds[1].revents & POLLIN) drain_wake();
        return r > 0 && XPending(display) > 0;
    }

    // Events that are not the one a reader waits for.
    void dispatch(XEvent& event) {
        if (event.type == fixes_event + XFixesSelectionNotify) {
            const auto& notify = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
            if (notify.owner != window && notify.owner != None) change_seen = true;
            return;
        }
        switch (event.type) {
        case KeyPress:
            if (static_cast<int>(event.xkey.keycode) == hotkey_code &&
                (event.xkey.state & (ControlMask | ShiftMask | Mod1Mask | Mod4Mask)) == hotkey_modifiers &&
                on_hotkey) {
                on_hotkey();
            }
            break;
        case SelectionRequest: answer(event.xselectionrequest); break;
        case SelectionClear:
            if (event.xselectionclear.selection == atoms.clipboard) {
                served.clear();
                outgoing.clear();
            }
            break;
        case PropertyNotify:
            if (event.xproperty.state == PropertyDelete) continue_outgoing(event.xproperty.window, event.xproperty.atom);
            break;
        default: break;
        }
    }

    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // Obsolete clients name no property; the target's name serves then.
        const Atom property = request.property == None ? request.target : request.property;
        if (request.selection == atoms.clipboard && !served.empty()) {
            if (request.target == atoms.targets) {
                std::vector<Atom> list{atoms.targets};
                for (const Served& s : served) list.push_back(s.target);
                XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
                reply.property = property;
            } else if (auto found = std::find_if(served.begin(), served.end(),
                                                 [&](const Served& s) { return s.target == request.target; });
                       found != served.end()) {
                send(request.requestor, property, found->target, found->bytes);
                reply.property = property;
            }
        }
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }

    void send(Window requestor, Atom property, Atom type, const std::string& bytes) {
        if (bytes.size() <= chunk_bytes) {
            XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
            return;
        }
        // The requestor deletes the INCR property to ask for each chunk.
        XSelectInput(display, requestor, PropertyChangeMask);
        const long size = static_cast<long>(bytes.size());
        XChangeProperty(display, requestor, property, atoms.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        std::erase_if(outgoing, [&](const Outgoing& o) { return o.requestor == requestor && o.property == property; });
        outgoing.push_back({requestor, property, type, bytes, 0});
    }

    void continue_outgoing(Window requestor, Atom property) {
        auto it = std::find_if(outgoing.begin(), outgoing.end(),
                               [&](const Outgoing& o) { return o.requestor == requestor && o.property == property; });
        if (it == outgoing.end()) return;
        const std::size_t n = std::min(chunk_bytes, it->bytes.size() - it->sent);
        XChangeProperty(display, requestor, property, it->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->bytes.data() + it->sent), static_cast<int>(n));
        XFlush(display);
        // The empty chunk after the last one ends the transfer.
        if (n == 0) {
            XSelectInput(display, requestor, NoEventMask);
            outgoing.erase(it);
        } else {
            it->sent += n;
        }
    }

    void take_pending() {
        std::optional<WriteRequest> request;
        {
            std::lock_guard lock(mutex);
            request.swap(pending);
        }
        if (!request) return;
        served = std::move(request->targets);
        outgoing.clear();
        XSetSelectionOwner(display, atoms.clipboard, window, CurrentTime);
        const bool owned = XGetSelectionOwner(display, atoms.clipboard) == window;
        if (!owned) served.clear();
        request->done.set_value(owned);
    }
};

namespace {

// The clipboard content of one change, read through the loop's connection.
class X11Content final : public ClipboardContent {
public:
    X11Content(X11Clipboard::State& state, Window owner) : state_(state), owner_(owner) {}

    std::vector<std::string> targets() override {
        if (loaded_) return names_;
        loaded_ = true;
        Fetched list = convert(state_.atoms.targets, 64 * 1024, true);
        if (list.outcome != Fetched::Outcome::Data) return names_;
        const std::size_t count = list.bytes.size() / sizeof(Atom);
        for (std::size_t i = 0; i < count; ++i) {
            Atom atom = 0;
            std::memcpy(&atom, list.bytes.data() + i * sizeof(Atom), sizeof(Atom));
            names_.push_back(atom_name(state_.display, atom));
        }
        return names_;
    }

    Fetched fetch(std::string_view target, std::size_t limit) override {
        const Atom atom = XInternAtom(state_.display, std::string(target).c_str(), False);
        return convert(atom, limit, false);
    }

    std::string source_program() override {
        Display* d = state_.display;
        if (auto pid = single_value(d, owner_, state_.atoms.net_wm_pid, XA_CARDINAL)) {
            std::string program = process_program(static_cast<long>(*pid));
            if (!program.empty()) return program;
        }
        if (auto active = single_value(d, DefaultRootWindow(d), state_.atoms.net_active_window, XA_WINDOW)) {
            if (auto pid = single_value(d, static_cast<Window>(*active), state_.atoms.net_wm_pid, XA_CARDINAL))
                return process_program(static_cast<long>(*pid));
        }
        return {};
    }

private:
    // The next event of `type` for our window, the others dispatched.
    bool await(int type, XEvent& out, Clock::time_point until) {
        for (;;) {
            while (XPending(state_.display) > 0) {
                XNextEvent(state_.display, &out);
                if (out.type == type && out.xany.window == state_.window) {
                    if (type != PropertyNotify || (out.xproperty.atom == state_.atoms.property &&
                                                   out.xproperty.state == PropertyNewValue))
                        return true;
                    continue;
                }
                state_.dispatch(out);
            }
            if (Clock::now() >= until) return false;
            state_.wait(until);
        }
    }

    // Reads the property whole and deletes it; its type, or none.
    std::optional<Atom> read_property(std::string& into, std::size_t limit, bool& too_large) {
        Display* d = state_.display;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The size first, so that a large value is refused before it is copied.
        if (XGetWindowProperty(d, state_.window, state_.atoms.property, 0, 0, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) != Success)
            return std::nullopt;
        if (data) XFree(data);
        if (type == None) return std::nullopt;
        if (type != state_.atoms.incr && into.size() + after > limit) {
            too_large = true;
            XDeleteProperty(d, state_.window, state_.atoms.property);
            return type;
        }
        const long words = static_cast<long>((after + 3) / 4);
        if (XGetWindowProperty(d, state_.window, state_.atoms.property, 0, words, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            return std::nullopt;
        if (data) {
            if (type != state_.atoms.incr)
                into.append(reinterpret_cast<const char*>(data), count * item_bytes(format));
            XFree(data);
        }
        return type;
    }

    Fetched convert(Atom target, std::size_t limit, bool any_type) {
        (void)any_type;
        Display* d = state_.display;
        const auto until = Clock::now() + conversion_patience;
        XDeleteProperty(d, state_.window, state_.atoms.property);
        XConvertSelection(d, state_.atoms.clipboard, target, state_.atoms.property, state_.window, CurrentTime);
        XFlush(d);
        XEvent event;
        if (!await(SelectionNotify, event, until)) return Fetched::absent();
        if (event.xselection.property == None) return Fetched::absent();
        std::string bytes;
        bool too_large = false;
        auto type = read_property(bytes, limit, too_large);
        if (!type) return Fetched::absent();
        if (too_large) return Fetched::too_large();
        if (*type != state_.atoms.incr) return Fetched::data(std::move(bytes));
        // INCR: each new value of the property is the next chunk, an empty
        // one ends it. Every chunk has the same patience as the first.
        for (;;) {
            if (!await(PropertyNotify, event, Clock::now() + conversion_patience)) return Fetched::absent();
            const std::size_t before = bytes.size();
            auto chunk = read_property(bytes, limit, too_large);
            if (too_large) {
                // Left unfinished: the owner gives up when no one asks again.
                return Fetched::too_large();
            }
            if (!chunk) return Fetched::absent();
            if (bytes.size() == before) return Fetched::data(std::move(bytes));
        }
    }

    X11Clipboard::State& state_;
    Window owner_;
    bool loaded_ = false;
    std::vector<std::string> names_;
};

}  // namespace

base::Result<std::unique_ptr<X11Clipboard>, std::string> X11Clipboard::open(const char* display_name) {
    install_x_error_handler();
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(display_name);
    if (!state->display) return base::err(std::string("cannot open the X display"));
    Display* d = state->display;
    int fixes_error = 0;
    if (!XFixesQueryExtension(d, &state->fixes_event, &fixes_error))
        return base::err(std::string("the X server has no XFixes extension"));
    if (::pipe2(state->wake, O_NONBLOCK | O_CLOEXEC) != 0) return base::err(std::string("cannot make a wake-up pipe"));
    state->atoms = intern_atoms(d);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    state->window = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                  CopyFromParent, CWEventMask, &attributes);
    if (!state->window) return base::err(std::string("cannot create the clipboard window"));
    XFixesSelectSelectionInput(d, DefaultRootWindow(d), state->atoms.clipboard, XFixesSetSelectionOwnerNotifyMask);
    XSync(d, False);
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(state)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<State> state) : state_(std::move(state)) {}
X11Clipboard::~X11Clipboard() = default;

void X11Clipboard::run(const std::function<void(ClipboardContent&)>& on_change, const std::function<void()>& on_tick,
                       std::chrono::milliseconds tick) {
    State& s = *state_;
    auto next_tick = Clock::now() + tick;
    for (;;) {
        bool tick_now = false;
        {
            std::lock_guard lock(s.mutex);
            if (s.stopping || s.signalled) return;
            tick_now = std::exchange(s.tick_requested, false);
        }
        s.take_pending();
        while (XPending(s.display) > 0) {
            XEvent event;
            XNextEvent(s.display, &event);
            s.dispatch(event);
        }
        if (tick_now || Clock::now() >= next_tick) {
            next_tick = Clock::now() + tick;
            on_tick();
        }
        if (s.change_seen) {
            s.change_seen = false;
            const Window owner = XGetSelectionOwner(s.display, s.atoms.clipboard);
            if (owner != None && owner != s.window) {
                X11Content content(s, owner);
                on_change(content);
            }
            continue;
        }
        s.wait(std::min(next_tick, Clock::now() + std::chrono::milliseconds(250)));
    }
}

void X11Clipboard::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->poke();
}

bool X11Clipboard::grab_hotkey(const clipboard::Hotkey& hotkey, std::function<void()> on_hotkey) {
    State& s = *state_;
    Display* d = s.display;
    const Window root = DefaultRootWindow(d);
    // Caps Lock and Num Lock must not make the shortcut another one.
    const unsigned locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    if (s.hotkey_code != 0) {
        for (unsigned lock : locks) XUngrabKey(d, s.hotkey_code, s.hotkey_modifiers | lock, root);
        s.hotkey_code = 0;
    }
    const std::string name = hotkey.key == '.' ? "period" : std::string(1, hotkey.key);
    const KeySym sym = XStringToKeysym(name.c_str());
    const int code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    unsigned modifiers = 0;
    if (hotkey.control) modifiers |= ControlMask;
    if (hotkey.shift) modifiers |= ShiftMask;
    if (hotkey.alt) modifiers |= Mod1Mask;
    if (hotkey.win) modifiers |= Mod4Mask;
    if (code == 0) {
        VLOG_WARN(LOG_TARGET, "clipboard hotkey is taken", log::field("error", "no key for it"),
                  log::field("hotkey", name));
        return false;
    }
    XSync(d, False);
    last_x_error = 0;
    for (unsigned lock : locks) XGrabKey(d, code, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    if (last_x_error != 0) {
        for (unsigned lock : locks) XUngrabKey(d, code, modifiers | lock, root);
        XSync(d, False);
        VLOG_WARN(LOG_TARGET, "clipboard hotkey is taken", log::field("error", last_x_error.load()),
                  log::field("hotkey", name));
        return false;
    }
    s.hotkey_code = code;
    s.hotkey_modifiers = modifiers;
    s.on_hotkey = std::move(on_hotkey);
    return true;
}

WindowId X11Clipboard::active_window() {
    Display* d = state_->display;
    if (auto active = single_value(d, DefaultRootWindow(d), state_->atoms.net_active_window, XA_WINDOW);
        active && *active != 0)
        return *active;
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(d, &focused, &revert);
    return focused == PointerRoot || focused == None ? 0 : focused;
}

PanelPlace X11Clipboard::panel_place() { return x11_pointer_place(state_->display); }

void X11Clipboard::stop_from_signal() {
    state_->signalled = true;
    state_->poke();
}

void X11Clipboard::request_tick() {
    {
        std::lock_guard lock(state_->mutex);
        state_->tick_requested = true;
    }
    state_->poke();
}

bool X11Clipboard::write(const ItemContent& item) {
    std::vector<State::Served> targets;
    for (Offer& offer : offers_for(item)) {
        if (const Atom atom = state_->atoms.offered(offer.target); atom != None)
            targets.push_back({atom, std::move(offer.bytes)});
    }
    if (targets.empty()) return false;
    std::future<bool> done;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return false;
        // A newer write replaces one the loop has not taken yet.
        if (state_->pending) state_->pending->done.set_value(false);
        state_->pending.emplace(State::WriteRequest{std::move(targets), {}});
        done = state_->pending->done.get_future();
    }
    state_->poke();
    if (done.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        VLOG_WARN(LOG_TARGET, "clipboard write failed", log::field("error", "the clipboard loop did not answer"));
        return false;
    }
    const bool owned = done.get();
    if (!owned) VLOG_WARN(LOG_TARGET, "clipboard write failed", log::field("error", "the selection was not taken"));
    return owned;
}

}  // namespace veltrana::clipboard_app::system
