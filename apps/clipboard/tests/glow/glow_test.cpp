/*
 * Tests the glow around the monitor's edges, from its geometry and colours through the painted
 * pixels to the thread that plays it. strips lays out four bands, paint fills a caller's buffer
 * for one of them, and finish_frame gives the closing animation as a function of its progress from
 * 0 to 1. The thread is tested through played, which sends commands to run over a channel and
 * returns the opening and closing calls seen by a recording surface. The last test joins the
 * strips into one picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "clipboard_app/system/neon/neon.hpp"
#include "clipboard_app/system/neon/shade.hpp"
#include "tessaline/image/png.hpp"
#include "tessaline/pixmap.hpp"

namespace veltrana::clipboard_app::system::neon {
namespace {

TEST(Glow, ThicknessOfCommonMonitors) {
    struct Case {
        std::int32_t width, height, thickness;
    };
    // The thickness is a fortieth of the height, 1080 / 40 = 27 and 2160 / 40 = 54. It is held at
    // 64 where 4320 / 40 would give 108, and 768 / 40 = 19.2 comes out as 20.
    for (const Case& c : std::vector<Case>{{1920, 1080, 27}, {1366, 768, 20}, {3840, 2160, 54}, {7680, 4320, 64}}) {
        EXPECT_EQ(thickness(c.width, c.height), c.thickness) << c.width << "x" << c.height;
    }
}

TEST(Glow, StripsCoverTheFourEdges) {
    // The order is top, bottom, left, right, and the last two numbers are the strip's position on
    // the monitor: 1080 - 27 = 1053 for the bottom, 1920 - 27 = 1893 for the right. The side
    // strips run the full height, so two strips overlap in each corner.
    const auto s = strips(1920, 1080);
    EXPECT_EQ(s[0], (Strip{1920, 27, 1920, 1080, Edge::Top, 0, 0}));
    EXPECT_EQ(s[1], (Strip{1920, 27, 1920, 1080, Edge::Bottom, 0, 1053}));
    EXPECT_EQ(s[2], (Strip{27, 1080, 1920, 1080, Edge::Left, 0, 0}));
    EXPECT_EQ(s[3], (Strip{27, 1080, 1920, 1080, Edge::Right, 1893, 0}));
}

TEST(Glow, RateColours) {
    struct Case {
        std::uint64_t rate;
        Colour colour;
    };
    // The steps lie at 1024 x 1024 and ten times that. Each bound belongs to the faster colour, so
    // the rows test the last value below it and the bound itself.
    for (const Case& c : std::vector<Case>{{0, base_colour},
                                           {1'048'575, base_colour},
                                           {1'048'576, fast_colour},
                                           {10'485'759, fast_colour},
                                           {10'485'760, fastest_colour}}) {
        EXPECT_EQ(rate_colour(c.rate), c.colour) << c.rate;
    }
}

TEST(Glow, PaintIsBrightestAtTheScreenEdgeAndClearInside) {
    const Strip top = strips(1920, 1080)[0];
    // Four bytes per pixel, row after row without padding.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(top.width) * top.height * 4);
    paint(top, pixels, false, base_colour, 0, 1);
    // Corner pixel: full falloff, the crest of a wave.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4),
              (std::vector<std::uint8_t>{255, 140, 64, 255}));
    // The inner row fades to almost nothing.
    const std::size_t inner = static_cast<std::size_t>(top.height - 1) * top.width * 4;
    EXPECT_LE(pixels[inner + 3], 1);
    // Swapped red and blue; a short buffer is filled only as far as it goes.
    std::vector<std::uint8_t> swapped(8, 7);
    // Six bytes hold one whole pixel and half of the next. The half pixel must not be begun, so
    // byte 4 keeps its 7.
    paint(top, std::span(swapped).first(6), true, base_colour, 0, 1);
    EXPECT_EQ(swapped[0], 64);
    EXPECT_EQ(swapped[2], 255);
    EXPECT_EQ(swapped[4], 7);
    // No intensity, nothing visible.
    paint(top, pixels, false, base_colour, 0, 0);
    // The buffer still held the alpha of 255 from the first call, so paint has to overwrite the
    // pixels even when there is nothing to show.
    EXPECT_EQ(pixels[3], 0);
}

TEST(Glow, FinishCurves) {
    // Success holds full strength at first and fades out towards the end.
    EXPECT_FLOAT_EQ(finish_frame(true, 0.25f).intensity, 1.0f);
    EXPECT_NEAR(finish_frame(true, 0.999f).intensity, 0.0f, 0.01f);
    // Failure flashes: dark at 0, full at a quarter, dark again at a half, then weaker at three
    // quarters. A fixed tolerance is used around zero, where EXPECT_FLOAT_EQ would allow almost no
    // rounding error.
    EXPECT_NEAR(finish_frame(false, 0.0f).intensity, 0.0f, 1e-6f);
    EXPECT_NEAR(finish_frame(false, 0.25f).intensity, 1.0f, 1e-6f);
    EXPECT_NEAR(finish_frame(false, 0.5f).intensity, 0.0f, 1e-6f);
    EXPECT_LT(finish_frame(false, 0.75f).intensity, 1.0f);
    EXPECT_FLOAT_EQ(finish_frame(false, 0.2f).blend, 1.0f);
}

// What the glow thread did to its surface.
class RecordingSurface final : public GlowSurface {
public:
    // Set before the glow thread starts and left alone after that, so it is read without the lock.
    bool suppress = false;
    bool suppressed() override { return suppress; }
    void open() override { log("open"); }
    // Frames are counted but kept out of the steps: their number depends on timing, and the lists
    // compared below would differ from run to run.
    void present(Colour, float, float) override {
        std::lock_guard lock(mutex_);
        ++presents;
    }
    void close() override { log("close"); }
    // Returns a copy made under the lock, as the glow thread may be adding steps at that moment.
    std::vector<std::string> steps() {
        std::lock_guard lock(mutex_);
        return steps_;
    }
    int presents = 0;

private:
    void log(const char* step) {
        std::lock_guard lock(mutex_);
        steps_.push_back(step);
    }
    std::mutex mutex_;
    std::vector<std::string> steps_;
};

// Plays the commands on a real glow thread with short timings and returns the surface's steps
// after the thread has ended.
std::vector<std::string> played(std::vector<NeonCommand> commands, bool suppress = false) {
    RecordingSurface surface;
    surface.suppress = suppress;
    auto [sender, receiver] = base::channel::unbounded<NeonCommand>();
    Timing timing{std::chrono::milliseconds(5), std::chrono::milliseconds(30), std::chrono::seconds(20)};
    // The receiver moves into the thread's function and from there into run, which needs the
    // lambda to be mutable. The surface and the timing are captured by reference, so the thread
    // must be joined before this function returns.
    std::thread glow([&, receiver = std::move(receiver)]() mutable { run(std::move(receiver), surface, timing); });
    for (const NeonCommand& c : commands) (void)sender.send(c);
    // Let an episode finish before the channel closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    { auto gone = std::move(sender); }
    // Comes back only when run has ended, and it is the end of the sender in the block above that
    // closes the channel. With the sender still alive this could wait forever.
    glow.join();
    return surface.steps();
}

TEST(Glow, Episodes) {
    // One opening and one closing: the finish plays on the windows that start opened and does not
    // open its own.
    const std::vector<std::string> once = {"open", "close"};
    EXPECT_EQ(played({NeonCommand::start(), NeonCommand::finish(true)}), once);
    // Idle: rates and successes show nothing, a failure flashes.
    EXPECT_TRUE(played({NeonCommand::with_rate(5), NeonCommand::finish(true)}).empty());
    EXPECT_EQ(played({NeonCommand::finish(false)}), once);
    // Full-screen programs see no glow.
    EXPECT_TRUE(played({NeonCommand::start(), NeonCommand::finish(true)}, true).empty());
    // Closing the channel during an episode removes the windows at once.
    EXPECT_EQ(played({NeonCommand::start()}), once);
}

// The four strips of a small monitor put together, for a look at them:
// written when VELTRANA_CLIPBOARD_PNG_DIR names a folder.
TEST(Glow, PictureOfAMonitor) {
    const char* dir = std::getenv("VELTRANA_CLIPBOARD_PNG_DIR");
    if (!dir) GTEST_SKIP() << "VELTRANA_CLIPBOARD_PNG_DIR is not set";
    const std::int32_t w = 960, h = 540;
    auto screen = tessaline::Pixmap::create(w, h);
    ASSERT_TRUE(screen);
    // An opaque dark grey, so that the glow has something to be blended with.
    screen->fill(0xFF303030u);
    for (const Strip& strip : strips(w, h)) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(strip.width) * strip.height * 4);
        paint(strip, pixels, false, fast_colour, 0.3f, 1);
        for (std::int32_t y = 0; y < strip.height; ++y) {
            for (std::int32_t x = 0; x < strip.width; ++x) {
                // The strip's pixel, by row and column within the strip; strip.x and strip.y are
                // added only for the place on the monitor.
                const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * strip.width + x) * 4];
                // Read back from the picture and not taken as grey, because in a corner the pixel
                // may already carry another strip's glow.
                const std::uint32_t below = screen->pixel(strip.x + x, strip.y + y);
                const std::uint32_t a = p[3];
                // Lays a premultiplied colour over what is there: top + below x (255 - a) / 255.
                // With a = 128 the grey 48 adds 48 x 127 / 255 = 23. The cap keeps a sum above 255
                // from spilling into the next channel.
                const auto over = [&](std::uint32_t top, int shift) {
                    return std::min<std::uint32_t>(255, top + ((below >> shift) & 0xFF) * (255 - a) / 255);
                };
                // The strip's bytes run red, green, blue, while the pixmap packs blue in the
                // lowest bits and red in the third byte, so p[2] and p[0] change places. The
                // result is always opaque.
                screen->set_pixel(strip.x + x, strip.y + y,
                                  over(p[2], 0) | over(p[1], 8) << 8 | over(p[0], 16) << 16 | 0xFF000000u);
            }
        }
    }
    const std::string png = tessaline::image::encode_png(*screen);
    ASSERT_FALSE(png.empty());
    // Binary mode, since a translated line ending would break the PNG.
    std::ofstream(std::string(dir) + "/glow.png", std::ios::binary) << png;
}

}  // namespace
}  // namespace veltrana::clipboard_app::system::neon
