// Keystroke to pixels: the real veltrana-server on a virtual X display
// (Xvfb, started here), typing a twelve-letter composition over its socket.
// For each key two times are taken from the send: when its reply arrives
// (the round trip alone) and when the candidate window's picture for it has
// reached the X server (the round trip plus the window update), seen through
// the Damage extension on a connection of the benchmark's own.
//
// Each key is sent once the window has been still for a while: the theme's
// transitions keep drawing for about 100 ms after a key, and the Damage
// extension cannot tell those frames from the next key's picture. A key is
// thus timed as typed onto a settled window.

#include "engine_process.hpp"
#include "percentiles.hpp"
#include "veltrana-testing/xvfb.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace {
using Message = bench_support::ClientMessage;
}  // namespace

// Last: Xlib's macros (ClientMessage, Bool, None, Status) would clash with
// the names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace {

namespace protocol = bench_support::protocol;
using bench_support::key;
using Clock = std::chrono::steady_clock;

constexpr std::string_view composition = "womenxuexile";
constexpr protocol::ScreenRect caret{300, 200, 302, 220};
// How long the window stays undrawn before a key: past the theme's
// transitions and a frame of the animation timer after them.
constexpr std::chrono::milliseconds settle_time{150};

// The display, the engine on it and the benchmark's own view of the screen.
class Rig {
public:
    static Rig& instance() {
        static Rig rig;
        return rig;
    }
    const std::string& problem() const { return problem_; }
    bool ready() const { return problem_.empty(); }

    ~Rig() {
        if (damage_ != 0) XDamageDestroy(reader_, damage_);
        if (reader_ != nullptr) XCloseDisplay(reader_);
        engine_.reset();
    }

    bool ask(const Message& message) { return engine_->ask(message); }
    // For a message that gets no reply.
    bool send(const Message& message) {
        return static_cast<bool>(bench_support::pipe::write_frame(engine_->stream(), message));
    }

    // Waits until the candidate window has not been drawn into for
    // `still`, and leaves its damage empty, so that the next drawing is
    // reported. False when it kept being drawn into for 5 s.
    //
    // The server reports damage only when the damaged area turns from empty
    // to non-empty. A drawing that lands between the subtraction and the
    // round trip after it is reported, and leaves the area non-empty: were
    // its report dropped with the older ones, the key's own picture would
    // raise none. So the subtraction is repeated until a round trip sees no
    // report.
    bool settle(std::chrono::milliseconds still) {
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until) {
            XDamageSubtract(reader_, damage_, 0, 0);
            XSync(reader_, False);
            if (take_damage_reports() == 0 && !wait_damage(still)) return true;
        }
        return false;
    }
    // Waits (at most `patience`) for the candidate window to be drawn into.
    bool wait_damage(std::chrono::milliseconds patience = std::chrono::seconds(2)) {
        const auto until = Clock::now() + patience;
        for (;;) {
            if (take_damage_reports() > 0) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(reader_), POLLIN, 0};
            (void)::poll(&p, 1, static_cast<int>(left));
        }
    }

    std::string log_tail() const {
        const std::string text = engine_->log_text();
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }

private:
    // The damage reports queued so far, read and counted.
    int take_damage_reports() {
        int reports = 0;
        while (XPending(reader_) > 0) {
            XEvent event;
            XNextEvent(reader_, &event);
            if (event.type == damage_event_ + XDamageNotify) ++reports;
        }
        return reports;
    }

    Rig() {
        display_ = veltrana::testing::Xvfb::start();
        if (!display_) {
            problem_ = "no X server could start (Xvfb missing)";
            return;
        }
        reader_ = XOpenDisplay(display_->display().c_str());
        int error_base = 0;
        if (reader_ == nullptr || !XDamageQueryExtension(reader_, &damage_event_, &error_base)) {
            problem_ = "the X server offers no Damage extension";
            return;
        }
        bench_support::EngineSetup setup;
        setup.extra_environment.push_back("DISPLAY=" + display_->display());
        engine_.emplace(setup);
        if (!engine_->ready()) {
            problem_ = engine_->problem();
            return;
        }
        // The first key maps the window; from then on it is watched.
        if (!ask(key('n')) || !send(Message{protocol::PositionCandidates{1, caret}})) {
            problem_ = "the first key got no reply";
            return;
        }
        const std::optional<::Window> window = find_window();
        if (!window) {
            problem_ = "no candidate window appeared";
            return;
        }
        damage_ = XDamageCreate(reader_, *window, XDamageReportNonEmpty);
        (void)ask(Message{protocol::Commit{1}});
    }

    // The viewable override-redirect window that holds a point below the caret.
    std::optional<::Window> find_window() {
        for (int round = 0; round < 200; ++round) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            std::optional<::Window> found;
            if (XQueryTree(reader_, DefaultRootWindow(reader_), &root, &parent, &children, &count) != 0) {
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes a;
                    if (XGetWindowAttributes(reader_, children[i], &a) != 0 && a.override_redirect &&
                        a.map_state == IsViewable && a.x <= caret.left + 20 && caret.left + 20 < a.x + a.width &&
                        a.y <= caret.bottom + 20 && caret.bottom + 20 < a.y + a.height) {
                        found = children[i];
                    }
                }
                if (children != nullptr) XFree(children);
            }
            if (found) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return std::nullopt;
    }

    std::optional<veltrana::testing::Xvfb> display_;
    ::Display* reader_ = nullptr;
    int damage_event_ = 0;
    Damage damage_ = 0;
    std::optional<bench_support::EngineProcess> engine_;
    std::string problem_;
};

void BM_KeystrokeToPixels12(benchmark::State& state) {
    Rig& rig = Rig::instance();
    if (!rig.ready()) {
        state.SkipWithError(rig.problem().c_str());
        return;
    }
    std::vector<double> round_trips;
    std::vector<double> pixels;
    std::size_t missed = 0;
    for (auto _ : state) {
        for (char c : composition) {
            state.PauseTiming();
            const bool settled = rig.settle(settle_time);
            state.ResumeTiming();
            if (!settled) {
                state.SkipWithError("the candidate window never stopped being drawn into");
                return;
            }
            const auto start = Clock::now();
            if (!rig.ask(key(c))) {
                std::fprintf(stderr, "the engine's log ends:\n%s\n", rig.log_tail().c_str());
                state.SkipWithError("a key got no reply");
                return;
            }
            round_trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            if (!rig.wait_damage()) {
                ++missed;
                // Which key, and whether its picture is late or never comes:
                // a late one is a slow window, a missing one a lost update.
                const bool late = rig.wait_damage() || rig.wait_damage();
                std::fprintf(stderr, "no picture within 2 s for key %zu ('%c') of a composition: %s\n",
                             (round_trips.size() - 1) % composition.size(), c,
                             late ? "it came later" : "none within 6 s");
                continue;
            }
            pixels.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        state.PauseTiming();
        (void)rig.ask(Message{protocol::Commit{1}});
        state.ResumeTiming();
    }
    report_percentiles(state, round_trips);
    state.counters["roundtrip_p50_us"] = state.counters["p50_us"];
    state.counters["roundtrip_p99_us"] = state.counters["p99_us"];
    report_percentiles(state, pixels);
    state.counters["pixels_p50_us"] = state.counters["p50_us"];
    state.counters["pixels_p99_us"] = state.counters["p99_us"];
    state.counters.erase("p50_us");
    state.counters.erase("p99_us");
    state.counters["keys"] = static_cast<double>(round_trips.size());
    state.counters["keys_without_pixels"] = static_cast<double>(missed);
}
// A fixed count: each key waits for the window to settle, so that a time
// budget would leave too few keys for a 99th percentile.
BENCHMARK(BM_KeystrokeToPixels12)->Unit(benchmark::kMicrosecond)->Iterations(25);

}  // namespace
