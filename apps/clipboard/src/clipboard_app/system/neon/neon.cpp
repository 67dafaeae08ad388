/*
 * Turns transfer commands into frames on a GlowSurface. run waits for a command and lends the
 * channel to episode, which uses its wait for the next command as the frame clock and ends in
 * play_finish. Nothing reads the channel while a closing animation plays, so commands sent then
 * are handled by run afterwards.
 */
#include "clipboard_app/system/neon/neon.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <thread>

#include <pthread.h>

#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_clipboard::neon"

namespace veltrana::clipboard_app::system::neon {

namespace log = base::log;
using Clock = std::chrono::steady_clock;
using base::channel::Receiver;
using base::channel::RecvTimeoutError;

namespace {

float seconds_since(Clock::time_point from) {
    return std::chrono::duration<float>(Clock::now() - from).count();
}

Colour mix(Colour from, Colour to, float k) {
    return {from.red + (to.red - from.red) * k, from.green + (to.green - from.green) * k,
            from.blue + (to.blue - from.blue) * k};
}

// Blocks until the animation is over and leaves closing the surface to the caller. time carries on
// from the episode's clock, so the shimmer does not jump.
void play_finish(GlowSurface& surface, bool success, Colour from, float time, bool animate, const Timing& timing) {
    const Colour target = success ? success_colour : failure_colour;
    const auto duration = std::chrono::duration<float>(finish_duration(success)).count();
    const auto begun = Clock::now();
    for (;;) {
        const float elapsed = seconds_since(begun);
        const float p = elapsed / duration;
        if (p >= 1) return;
        const FinishFrame frame = finish_frame(success, p);
        surface.present(mix(from, target, frame.blend), animate ? time + elapsed : 0, frame.intensity);
        std::this_thread::sleep_for(timing.frame);
    }
}

// One episode, from Start to its finish; false when the channel closed.
bool episode(Receiver<NeonCommand>& commands, GlowSurface& surface, const Timing& timing) {
    surface.open();
    const bool animate = surface.animations();
    const auto begun = Clock::now();
    auto last_activity = begun;
    Colour current = base_colour;
    Colour target = base_colour;
    std::optional<bool> outcome;
    for (;;) {
        // A timeout is the normal case and only means that the next frame is due.
        auto got = commands.recv_timeout(timing.frame);
        if (got) {
            switch (got->kind) {
            case NeonCommand::Kind::Start: last_activity = Clock::now(); break;
            case NeonCommand::Kind::Rate:
                last_activity = Clock::now();
                if (got->rate > 0) target = rate_colour(got->rate);
                break;
            case NeonCommand::Kind::Finish: outcome = got->success; break;
            }
        } else if (got.error() == RecvTimeoutError::Disconnected) {
            // A closed channel ends the glow at once, without the closing animation, even if an
            // outcome is waiting.
            surface.close();
            return false;
        }
        const float t = seconds_since(begun);
        // Start and Rate push this moment back, a Rate of 0 included. An outcome already known is
        // not replaced.
        if (!outcome && Clock::now() - last_activity > timing.idle_failure) outcome = false;
        // An early Finish waits here: with the default timing, a transfer of 100 ms still glows
        // until 600 ms before the closing animation begins.
        if (outcome && Clock::now() - begun >= timing.minimum) {
            play_finish(surface, *outcome, current, t, animate, timing);
            surface.close();
            return true;
        }
        // Each pass covers 12% of the remaining way, so after 18 passes about a tenth of the
        // difference is left.
        current = mix(current, target, 0.12f);
        surface.present(current, animate ? t : 0, std::min(t / 0.2f, 1.0f));
    }
}

}  // namespace

std::chrono::milliseconds finish_duration(bool success) {
    return std::chrono::milliseconds(success ? 550 : 900);
}

// The fade stays 1 up to the middle and then falls to 0: at p = 0.75 it is 1 - 0.5 * 0.5 = 0.75.
// On failure the cosine makes two pulses, highest near p = 0.25 and 0.75 and dark at 0, 0.5 and 1,
// the second one dimmed by the fade.
FinishFrame finish_frame(bool success, float p) {
    const float fade = 1 - std::pow(2 * std::max(p - 0.5f, 0.0f), 2.0f);
    if (success) return {std::min(3 * p, 1.0f), fade};
    return {std::min(6 * p, 1.0f), fade * (1 - std::cos(4 * std::numbers::pi_v<float> * p)) / 2};
}

// Outside an episode a Rate or a successful Finish is dropped, which also covers what follows a
// suppressed Start. A failed Finish still plays the red pulses on its own unless suppressed.
void run(Receiver<NeonCommand> commands, GlowSurface& surface, const Timing& timing) {
    for (;;) {
        auto got = commands.recv();
        if (!got) return;
        if (got->kind == NeonCommand::Kind::Start) {
            if (surface.suppressed()) continue;
            if (!episode(commands, surface, timing)) return;
        } else if (got->kind == NeonCommand::Kind::Finish && !got->success) {
            if (surface.suppressed()) continue;
            surface.open();
            play_finish(surface, false, base_colour, 0, false, timing);
            surface.close();
        }
    }
}

base::channel::Sender<NeonCommand> start(std::shared_ptr<GlowSurface> surface) {
    auto [sender, receiver] = base::channel::unbounded<NeonCommand>();
    try {
        // The detached thread owns the receiver and a share of the surface, so both last until run
        // returns.
        std::thread([receiver = std::move(receiver), surface = std::move(surface)]() mutable {
            ::pthread_setname_np(::pthread_self(), "clipboard-neon");
            run(std::move(receiver), *surface);
        }).detach();
    } catch (const std::system_error& error) {
        VLOG_WARN(LOG_TARGET, "cannot start neon thread", log::field("error", std::string(error.what())));
    }
    return std::move(sender);
}

void demonstrate(bool success, std::shared_ptr<GlowSurface> surface) {
    auto glow = start(std::move(surface));
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(900)); };
    (void)glow.send(NeonCommand::start());
    // One rate for each colour of rate_colour: base, fast and fastest.
    for (std::uint64_t rate : {500'000ull, 5'000'000ull, 50'000'000ull}) {
        pause();
        (void)glow.send(NeonCommand::with_rate(rate));
    }
    pause();
    (void)glow.send(NeonCommand::finish(success));
    pause();
}

}  // namespace veltrana::clipboard_app::system::neon
