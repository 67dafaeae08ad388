// veltrana-host: a text-input application for the text service, in a
// terminal. It holds one line of text, hands every key to the text service
// as the framework of a desktop would, and draws what the text service
// leaves in the document (the inline composition, underlined) and the
// candidates it publishes, since it draws those itself.

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <span>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "host/memory_host.hpp"
#include "poll/poll.hpp"
#include "processor/processor.hpp"
#include "enclosing_program.hpp"
#include "screen.hpp"
#include "service/state.hpp"
#include "terminal_keys.hpp"

namespace {

using namespace veltrana;
using namespace std::chrono_literals;
using host_app::TerminalKey;
namespace vk = tsf::host::vk;

constexpr std::string_view usage =
    "usage: veltrana-host [--help | --type KEYS]\n"
    "\n"
    "A one-line text field in the terminal that types through the Veltrana text\n"
    "service. The engine (veltrana-server, beside this program) is started when\n"
    "none runs.\n"
    "\n"
    "--type KEYS types KEYS (letters, digits, punctuation, spaces as on a US\n"
    "keyboard) into the field without a terminal, once an engine that runs\n"
    "answers (it starts none), and prints what the field then holds.\n"
    "\n"
    "Keys:\n"
    "  letters, digits, punctuation, Space  typed as on a US keyboard\n"
    "  Enter                 commits the composition or ends the line\n"
    "  Backspace, Escape, arrows, Home, End, Page Up, Page Down\n"
    "  Ctrl+Space or F2      a tap of Shift (switches between Chinese and English);\n"
    "                        a terminal cannot report Shift on its own\n"
    "  F3                    the input method's menu: Chinese or English, full-width\n"
    "                        punctuation, the status bar, the symbol panel, settings;\n"
    "                        a digit or the arrows and Enter pick, Escape closes it\n"
    "  Ctrl+Alt+T, Ctrl+Alt+Y  and the input method's other shortcuts\n"
    "  pasting               inserts the text as it is, ending what is composed\n"
    "  Ctrl+C or Ctrl+D      quit\n";

// ---- the terminal

termios saved_termios{};
bool raw_mode = false;
volatile std::sig_atomic_t quit_signal = 0;
volatile std::sig_atomic_t resized = 0;

// The alternate screen, and pasted text marked as such (bracketed paste).
constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[?2004h\x1b[H\x1b[2J";
constexpr std::string_view leave_screen = "\x1b[0m\x1b[?2004l\x1b[?1049l";

void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Only async-signal-safe calls: it also runs from the fatal signals.
void restore_terminal() {
    if (!raw_mode) return;
    raw_mode = false;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_termios);
    (void)::write(STDOUT_FILENO, leave_screen.data(), leave_screen.size());
}

void on_quit_signal(int sig) { quit_signal = sig; }
void on_resize(int) { resized = 1; }
void on_fatal_signal(int sig) {
    restore_terminal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

bool enter_raw_mode() {
    if (::tcgetattr(STDIN_FILENO, &saved_termios) != 0) return false;
    termios raw = saved_termios;
    // Every byte as typed, no echo, no signals from keys (Ctrl+C is read),
    // no flow control, no CR translation; output keeps its processing.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
    raw_mode = true;
    write_all(enter_screen);
    return true;
}

void install_signal_handlers() {
    struct sigaction quit{};
    quit.sa_handler = on_quit_signal;
    sigemptyset(&quit.sa_mask);
    // The first asks the program to end as it should; should that hang, a
    // second one ends it outright.
    quit.sa_flags = SA_RESETHAND;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(sig, &quit, nullptr);
    struct sigaction resize{};
    resize.sa_handler = on_resize;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, nullptr);
    struct sigaction fatal{};
    fatal.sa_handler = on_fatal_signal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) ::sigaction(sig, &fatal, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

std::pair<int, int> window_size() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        return {ws.ws_col, ws.ws_row};
    }
    return {80, 24};
}

// What the terminal sends, as keys. Once the terminal is gone (its end of
// the line hung up or closed) nothing more can come: the program ends
// instead of waiting on a line that reports only its end.
class TerminalInput {
public:
    // Waits for input until `until` (sooner while an escape sequence waits
    // for its end) and adds the keys it completed; false once the terminal
    // is gone.
    bool read(std::chrono::steady_clock::time_point until, std::vector<TerminalKey>& keys) {
        const auto now = std::chrono::steady_clock::now();
        const auto wake = decoder_.pending() ? std::min(until, escape_deadline_) : until;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
        if (ready < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (ready > 0) {
            if ((fd.revents & POLLNVAL) != 0) return false;
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // End of file, or EIO from a terminal that hung up.
            if (n == 0) return false;
            if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
            if (n > 0) {
                for (auto& k : decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
                    keys.push_back(std::move(k));
                }
                if (decoder_.pending()) escape_deadline_ = std::chrono::steady_clock::now() + host_app::escape_timeout;
            }
        }
        if (decoder_.pending() && std::chrono::steady_clock::now() >= escape_deadline_) {
            for (auto& k : decoder_.flush()) keys.push_back(std::move(k));
        }
        return true;
    }

private:
    host_app::KeyDecoder decoder_;
    std::chrono::steady_clock::time_point escape_deadline_ = std::chrono::steady_clock::time_point::max();
};

// ---- the application

class App {
public:
    explicit App(TerminalInput& input) : input_(input), service_(host_) {
        // The application is the terminal the program runs in: per-program
        // settings name the terminal (or the editor around it).
        host_.program = host_app::enclosing_program(static_cast<int>(::getpid())).value_or("veltrana-host");
        host_.service = &service_;
        // The program lists the candidates itself.
        host_.ui.show = false;
        // The user's own engine, started by the launch rules when none runs.
        host_.system_engine = true;
        host_.choose_from_menu = [this](std::span<const tsf::host::MenuItem> items) { return choose(items); };
    }

    // The terminal went away, or a key asked to quit.
    bool quitting() const { return terminal_gone_ || quit_; }
    bool terminal_gone() const { return terminal_gone_; }
    void quit() { quit_ = true; }

    // Waits for keys as TerminalInput::read does; a terminal that is gone
    // ends the program.
    bool read(std::chrono::steady_clock::time_point until, std::vector<TerminalKey>& keys) {
        if (!input_.read(until, keys)) terminal_gone_ = true;
        return !terminal_gone_;
    }

    tsf::host::Status start() { return tsf::processor::activate(service_, 1); }
    void stop() { tsf::processor::deactivate(service_); }

    void press(const TerminalKey& key) {
        switch (key.kind) {
            case TerminalKey::Kind::ShiftTap:
                host_.tap_shift(service_);
                return;
            case TerminalKey::Kind::Menu:
                // A right click on the button, at the top-left corner.
                if (!host_.lang_bar_items.empty()) host_.lang_bar_items.front()->on_click(true, 0, 0);
                return;
            case TerminalKey::Kind::Paste:
                paste(key.text);
                return;
            case TerminalKey::Kind::Quit:
                quit();
                return;
            case TerminalKey::Kind::Key:
                break;
        }
        std::vector<std::uint32_t> held;
        if (key.ctrl) held.push_back(vk::control);
        if (key.alt) held.push_back(vk::menu);
        if (key.shift) held.push_back(vk::shift);
        for (auto modifier : held) host_.key_down(service_, modifier);
        host_.type(service_, key.virtual_key);
        for (auto it = held.rbegin(); it != held.rend(); ++it) host_.key_up(service_, *it);
    }

    void tick() { host_.fire_timers(); }
    bool connected() const { return service_.connection->connected(); }
    // Uses an engine that runs, starting none.
    void start_no_engine() {
        host_.launch_server_with = [] { return tsf::launch::LaunchOutcome::Skipped; };
    }
    void type(std::string_view ascii) { host_.type_text(service_, ascii); }

    // Pasted text goes in as it is, as into any text field: what is being
    // composed ends first, with its text left as shown, and each line break
    // ends a line. Other control characters are dropped.
    void paste(std::string_view text) {
        auto& doc = *host_.document;
        if (doc.composing()) doc.terminate_composition();
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '\r' || c == '\n') {
                doc.app_insert(line);
                line.clear();
                doc.app_enter();
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else if (c == '\t') {
                line += ' ';
            } else if (c >= 0x20 && c != 0x7F) {
                line += static_cast<char>(c);
            }
        }
        doc.app_insert(line);
    }

    void draw() {
        host_app::ScreenState state;
        const auto& doc = *host_.document;
        state.lines = doc.lines;
        state.text = doc.code_points();
        state.caret = doc.caret();
        state.composing = doc.composing();
        state.composition_start = doc.composition_start();
        state.composition_end = doc.composition_end();
        state.composition_underlined = doc.composition_underlined();
        if (!host_.lang_bar_items.empty()) state.mode = host_.lang_bar_items.front()->text();
        state.language = service_.mode->english ? "English" : service_.mode->vietnamese ? "Vietnamese" : "Chinese";
        state.connected = service_.connection->connected();
        if (!menu_.empty()) {
            state.menu = menu_;
            state.menu_selection = menu_selection_;
        }
        if (auto element = host_.ui.current()) {
            state.candidates = element->candidates;
            state.selection = element->selection;
            state.page = element->page;
            state.page_count = element->page_count;
            state.symbol_panel = element->symbol_panel;
            state.columns = element->columns;
            // The caret stands where the engine puts it inside the composition.
            if (state.composing && element->composition_cursor) {
                const std::size_t length = state.composition_end - state.composition_start;
                state.caret = state.composition_start +
                              static_cast<std::size_t>(std::min<std::uint64_t>(*element->composition_cursor, length));
            }
        }
        std::tie(state.width, state.height) = window_size();
        // The timer redraws often: only a changed screen is written.
        std::string frame = host_app::render(state);
        if (frame == last_frame_) return;
        write_all(frame);
        last_frame_ = std::move(frame);
    }

    // The next draw writes the whole screen again.
    void invalidate() {
        last_frame_.clear();
        write_all("\x1b[2J");
    }

    // What was typed, for the terminal once the screen is gone.
    std::vector<std::string> text() const {
        auto lines = host_.document->lines;
        if (host_.document->size() > 0) lines.push_back(host_.document->text());
        return lines;
    }

private:
    // The button's menu, shown until an item is picked or it is closed; the
    // picked item's id, 0 when closed. Like a desktop's popup menu it holds
    // the keys while it is open.
    std::uint32_t choose(std::span<const tsf::host::MenuItem> items) {
        std::vector<const tsf::host::MenuItem*> shown;
        for (const auto& item : items) {
            if (!item.separator) shown.push_back(&item);
        }
        if (shown.empty()) return 0;
        menu_.clear();
        for (const auto* item : shown) {
            std::string text = item->checked ? "✓ " : "  ";
            text += item->text;
            if (item->grayed) text += " (unavailable)";
            menu_.push_back(std::move(text));
        }
        const auto pickable = [&](std::size_t i) { return i < shown.size() && !shown[i]->grayed; };
        menu_selection_ = 0;
        while (menu_selection_ + 1 < shown.size() && !pickable(menu_selection_)) ++menu_selection_;
        std::uint32_t chosen = 0;
        bool open = true;
        while (open && !quitting() && quit_signal == 0) {
            draw();
            std::vector<TerminalKey> keys;
            if (!read(std::chrono::steady_clock::now() + tsf::poll::period, keys)) break;
            if (resized != 0) {
                resized = 0;
                invalidate();
            }
            for (const auto& key : keys) {
                if (key.kind == TerminalKey::Kind::Quit) {
                    quit();
                    open = false;
                } else if (key.kind == TerminalKey::Kind::Menu) {
                    open = false;
                } else if (key.kind == TerminalKey::Kind::Key && !key.ctrl && !key.alt) {
                    const std::uint32_t vkey = key.virtual_key;
                    if (vkey >= 0x31 && vkey <= 0x39 && !key.shift) {
                        const std::size_t i = vkey - 0x31;
                        if (pickable(i)) {
                            chosen = shown[i]->id;
                            open = false;
                        }
                    } else if (vkey == vk::up || vkey == vk::down) {
                        std::size_t i = menu_selection_;
                        do {
                            i = vkey == vk::up ? (i + shown.size() - 1) % shown.size() : (i + 1) % shown.size();
                        } while (!pickable(i) && i != menu_selection_);
                        menu_selection_ = i;
                    } else if (vkey == vk::enter || vkey == vk::space) {
                        if (pickable(menu_selection_)) chosen = shown[menu_selection_]->id;
                        open = false;
                    } else if (vkey == vk::escape) {
                        open = false;
                    }
                }
                if (!open) break;
            }
        }
        menu_.clear();
        draw();
        return chosen;
    }

    TerminalInput& input_;
    tsf::host::MemoryHost host_;
    tsf::TextService service_;
    std::string last_frame_;
    std::vector<std::string> menu_;
    std::size_t menu_selection_ = 0;
    bool terminal_gone_ = false;
    bool quit_ = false;
};

// How long --type waits for the engine to answer: its first start loads
// the dictionaries.
constexpr auto engine_wait = std::chrono::seconds(120);

int type_keys(std::string_view keys) {
    TerminalInput unused;
    App app(unused);
    // Whoever asks for the typing owns the engine: one this program started
    // would outlive it.
    app.start_no_engine();
    if (auto started = app.start(); !started) {
        std::fprintf(stderr, "veltrana-host: the text service did not start: %s\n", started.error().text.c_str());
        return 1;
    }
    const auto until = std::chrono::steady_clock::now() + engine_wait;
    while (!app.connected() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(tsf::poll::period);
        app.tick();
    }
    if (!app.connected()) {
        std::fprintf(stderr, "veltrana-host: no engine answered within %lld s\n",
                     static_cast<long long>(engine_wait.count()));
        app.stop();
        return 1;
    }
    app.type(keys);
    const auto lines = app.text();
    app.stop();
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
    return 0;
}

int run() {
    TerminalInput input;
    App app(input);
    if (auto started = app.start(); !started) {
        std::fprintf(stderr, "veltrana-host: the text service did not start: %s\n", started.error().text.c_str());
        return 1;
    }
    install_signal_handlers();
    if (!enter_raw_mode()) {
        std::fprintf(stderr, "veltrana-host: cannot set up the terminal: %s\n", std::strerror(errno));
        app.stop();
        return 1;
    }

    auto next_tick = std::chrono::steady_clock::now() + tsf::poll::period;
    app.draw();
    while (!app.quitting() && quit_signal == 0) {
        std::vector<TerminalKey> keys;
        if (!app.read(next_tick, keys)) break;
        bool changed = !keys.empty();
        if (resized != 0) {
            resized = 0;
            app.invalidate();
            changed = true;
        }
        for (const auto& key : keys) {
            app.press(key);
            if (app.quitting()) break;
        }
        if (!app.quitting() && std::chrono::steady_clock::now() >= next_tick) {
            app.tick();
            changed = true;
            // A slow exchange does not make the timer catch up in a burst.
            next_tick = std::max(next_tick + tsf::poll::period, std::chrono::steady_clock::now());
        }
        if (changed && !app.quitting()) app.draw();
    }

    app.stop();
    // A terminal that is gone takes nothing more.
    if (app.terminal_gone()) return quit_signal != 0 ? 128 + quit_signal : 1;
    restore_terminal();
    for (const auto& line : app.text()) write_all(line + "\n");
    // A terminal that sees the program end may drop what it has not read.
    ::tcdrain(STDOUT_FILENO);
    return quit_signal != 0 ? 128 + quit_signal : 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage.data(), stdout);
            return 0;
        }
        if (arg == "--type" && i + 1 < argc && argc == 3) return type_keys(argv[i + 1]);
        std::fprintf(stderr, "veltrana-host: unknown argument %s\n%s", argv[i], usage.data());
        return 2;
    }
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
        std::fputs("veltrana-host: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    return run();
}
