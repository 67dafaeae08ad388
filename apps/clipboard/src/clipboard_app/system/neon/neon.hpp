#pragma once
// The edge glow's thread ("clipboard-neon"): a light along every monitor's
// edges while items travel to or from a paired device. Its colour follows
// the transfer rate; it ends with a green fade on success and two red
// pulses on failure, or by itself as a failure 20 s after the last sign of
// activity. The rest of the program only sends it NeonCommand values.

#include <chrono>
#include <cstdint>
#include <memory>

#include "clipboard_app/system/neon/shade.hpp"
#include "veltrana-base/channel/channel.hpp"

namespace veltrana::clipboard_app::system::neon {

struct NeonCommand {
    enum class Kind : std::uint8_t { Start, Rate, Finish };
    Kind kind = Kind::Start;
    std::uint64_t rate = 0;  // bytes per second, for Rate
    bool success = false;    // for Finish

    static NeonCommand start() { return {Kind::Start, 0, false}; }
    static NeonCommand with_rate(std::uint64_t rate) { return {Kind::Rate, rate, false}; }
    static NeonCommand finish(bool success) { return {Kind::Finish, 0, success}; }
};

// Where the glow is drawn: the windows of one episode.
class GlowSurface {
public:
    virtual ~GlowSurface() = default;
    // Whether the user is in a full-screen program, where no glow shows.
    virtual bool suppressed() { return false; }
    // Whether the shimmer moves (the desktop's animation setting).
    virtual bool animations() { return true; }
    // Creates the windows of every monitor, fully transparent.
    virtual void open() = 0;
    virtual void present(Colour colour, float time, float intensity) = 0;
    virtual void close() = 0;
};

struct Timing {
    std::chrono::milliseconds frame{33};
    std::chrono::milliseconds minimum{600};
    std::chrono::seconds idle_failure{20};
};

// The loop until the channel closes.
void run(base::channel::Receiver<NeonCommand> commands, GlowSurface& surface, const Timing& timing = {});

// Starts the thread with the surface; the sender is the program's way to
// it. A thread that cannot start is logged; its commands then go nowhere.
base::channel::Sender<NeonCommand> start(std::shared_ptr<GlowSurface> surface);

// The demonstration of "--neon": Start, three rates (0.5, 5 and 50 MB a
// second) 0.9 s apart, the finish, and 0.9 s for it to play.
void demonstrate(bool success, std::shared_ptr<GlowSurface> surface);

// The closing animation's frame at progress p (0 to 1): the colour blend
// and the intensity.
struct FinishFrame {
    float blend;
    float intensity;
};
FinishFrame finish_frame(bool success, float p);
std::chrono::milliseconds finish_duration(bool success);

}  // namespace veltrana::clipboard_app::system::neon
