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

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/memory_host.hpp"
#include "poll/poll.hpp"
#include "processor/processor.hpp"
#include "screen.hpp"
#include "service/state.hpp"
#include "terminal_keys.hpp"

namespace {

using namespace veltrana;
using namespace std::chrono_literals;
using host_app::TerminalKey;
namespace vk = tsf::host::vk;

constexpr std::string_view usage =
    "usage: veltrana-host [--help]\n"
    "\n"
    "A one-line text field in the terminal that types through the Veltrana text\n"
    "service. The engine (veltrana-server, beside this program) is started when\n"
    "none runs.\n"
    "\n"
    "Keys:\n"
    "  letters, digits, punctuation, Space  typed as on a US keyboard\n"
    "  Enter                 commits the composition or ends the line\n"
    "  Backspace, Escape, arrows, Home, End, Page Up, Page Down\n"
    "  Ctrl+Space or F2      a tap of Shift (switches between Chinese and English);\n"
    "                        a terminal cannot report Shift on its own\n"
    "  Ctrl+C or Ctrl+D      quit\n";

// ---- the terminal

termios saved_termios{};
bool raw_mode = false;
volatile std::sig_atomic_t quit_signal = 0;
volatile std::sig_atomic_t resized = 0;

constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr std::string_view leave_screen = "\x1b[0m\x1b[?1049l";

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

// ---- the application

class App {
public:
    App() : service_(host_) {
        host_.program = std::string("veltrana-host");
        host_.service = &service_;
        // The program lists the candidates itself.
        host_.ui.show = false;
        // The user's own engine, started by the launch rules when none runs.
        host_.system_engine = true;
    }

    tsf::host::Status start() { return tsf::processor::activate(service_, 1); }
    void stop() { tsf::processor::deactivate(service_); }

    void press(const TerminalKey& key) {
        if (key.kind == TerminalKey::Kind::ShiftTap) {
            host_.tap_shift(service_);
            return;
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
        if (auto element = host_.ui.current()) {
            state.candidates = element->candidates;
            state.selection = element->selection;
            state.page = element->page;
            state.page_count = element->page_count;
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
    tsf::host::MemoryHost host_;
    tsf::TextService service_;
    std::string last_frame_;
};

int run() {
    App app;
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

    host_app::KeyDecoder decoder;
    auto next_tick = std::chrono::steady_clock::now() + tsf::poll::period;
    auto escape_deadline = std::chrono::steady_clock::time_point::max();
    bool quit = false;
    app.draw();
    while (!quit && quit_signal == 0) {
        const auto now = std::chrono::steady_clock::now();
        auto wake = std::min(next_tick, decoder.pending() ? escape_deadline : next_tick);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::max<long long>(wait, 0)));
        if (ready < 0 && errno != EINTR) break;

        std::vector<TerminalKey> keys;
        if (ready > 0) {
            if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fd.revents & POLLIN) == 0) break;
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n == 0) break;  // the terminal went away
            if (n > 0) {
                keys = decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
                if (decoder.pending()) escape_deadline = std::chrono::steady_clock::now() + host_app::escape_timeout;
            }
        }
        if (decoder.pending() && std::chrono::steady_clock::now() >= escape_deadline) {
            for (auto& k : decoder.flush()) keys.push_back(k);
        }
        bool changed = !keys.empty();
        if (resized != 0) {
            resized = 0;
            app.invalidate();
            changed = true;
        }
        for (const auto& key : keys) {
            if (key.kind == TerminalKey::Kind::Quit) {
                quit = true;
                break;
            }
            app.press(key);
        }
        if (!quit && std::chrono::steady_clock::now() >= next_tick) {
            app.tick();
            changed = true;
            // A slow exchange does not make the timer catch up in a burst.
            next_tick = std::max(next_tick + tsf::poll::period, std::chrono::steady_clock::now());
        }
        if (changed && !quit) app.draw();
    }

    app.stop();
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
        std::fprintf(stderr, "veltrana-host: unknown argument %s\n%s", argv[i], usage.data());
        return 2;
    }
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
        std::fputs("veltrana-host: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    return run();
}
