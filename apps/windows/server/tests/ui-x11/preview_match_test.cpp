// The candidate window as the X server holds it, against the same frame
// drawn headless: the real engine types "nihao", its window is read back
// from the screen, and the frame it shows is drawn again in this process by
// the theme renderer (or the plain painter), settled as the window is. The
// two pictures must agree within a small difference per channel: what
// reaches the screen is what the renderer drew, nothing lost or recoloured
// on the way (byte order, premultiplication, shared memory, placement).

#include "dispatch/state.hpp"
#include "options/engine_options.hpp"
#include "ui/candidates/view.hpp"
#include "ui/display/display.hpp"
#include "ui/painter/plain.hpp"
#include "ui/painter/renderer_cell.hpp"

#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/pipe/server_message.hpp"
#include "veltrana-platform/scheme/labels.hpp"
#include "veltrana-render/renderer/rendered.hpp"
#include "tessaline/text/font_library.hpp"

#include "engine_fixture.hpp"

#include <algorithm>
#include <cstdlib>

namespace veltrana::server::ui {
namespace {

// The largest difference of a channel that still counts as the same pixel.
constexpr int tolerance = 2;

// Where two pictures of one size differ.
struct Difference {
    int largest = 0;
    std::size_t pixels = 0;
    // White where they agree, red as dark as the difference where not.
    tessaline::Pixmap picture;
};

Difference compare(const tessaline::Pixmap& a, const tessaline::Pixmap& b) {
    Difference d{0, 0, tessaline::Pixmap::create(a.width(), a.height()).value()};
    for (std::uint32_t y = 0; y < a.height(); ++y) {
        for (std::uint32_t x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
            int most = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                most = std::max(most, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)));
            }
            d.largest = std::max(d.largest, most);
            if (most > tolerance) ++d.pixels;
            const auto fade = static_cast<std::uint8_t>(255 - std::min(255, most * 8));
            d.picture.set_pixel(x, y, tessaline::Color::rgba(255, fade, fade, 255).value);
        }
    }
    return d;
}

class PreviewMatchTest : public EngineOnX11 {
protected:
    // The engine for the configuration text, on the test display, with
    // "nihao" typed after the caret was reported; false when it did not
    // come up.
    bool start_and_type(const std::string& config) {
        std::filesystem::create_directories(home.config().parent_path());
        std::ofstream(home.config()) << config;
        client = start_engine(home, engine);
        return client && !type_nihao(*client).empty();
    }

    // The frame the engine shows now, as a poll tells it.
    std::optional<protocol::Frame> current_frame() {
        const std::optional<nlohmann::json> reply = client->ask(ClientMessage{protocol::Poll{session}});
        if (!reply) return std::nullopt;
        auto message = protocol::decode_server_message(reply->dump());
        if (!message) return std::nullopt;
        const auto* update = std::get_if<protocol::Update>(&message->value);
        if (update == nullptr) return std::nullopt;
        return update->frame;
    }

    // The candidate window once it is still, with the frame it shows: the
    // same frame polled before and after the picture was taken.
    std::optional<std::pair<tessaline::Pixmap, protocol::Frame>> settled_window() {
        const auto window = candidate_window();
        if (!window) return std::nullopt;
        for (int round = 0; round < 5; ++round) {
            const std::optional<protocol::Frame> before = current_frame();
            tessaline::Pixmap last = settled(*window);
            const std::optional<protocol::Frame> after = current_frame();
            if (before && after && *before == *after) return std::pair{std::move(last), *after};
        }
        return std::nullopt;
    }

    // The options the engine runs with: those of its configuration file.
    options::EngineOptions engine_options() {
        auto config = platform::config::load(home.config());
        EXPECT_TRUE(config) << "the test's configuration does not read";
        return options::engine_options_from_config(config ? *config : platform::config::Config{});
    }

    // The candidate window's content for the frame, as the dispatch and the
    // window build it.
    candidates::CandidateView view_of(const protocol::Frame& frame, const options::EngineOptions& o) {
        candidates::CandidateView view;
        view.update_from_frame(frame, candidates::CandidateMode{platform::scheme::labels({}, o.scheme), false,
                                                                o.traditional, o.full_width_punctuation});
        return view;
    }

    // The DPI the engine draws at on the test display.
    std::uint32_t engine_dpi() {
        const int screen = DefaultScreen(reader);
        return std::max<std::uint32_t>(
            display::dpi_from("", DisplayWidth(reader, screen), DisplayWidthMM(reader, screen)), 96);
    }

    // Saves the three pictures and expects them to agree.
    void expect_same(const tessaline::Pixmap& shown, const tessaline::Pixmap& drawn, const std::string& name) {
        save(shown, name + "-screen.png");
        save(drawn, name + "-headless.png");
        ASSERT_EQ(shown.width(), drawn.width()) << "the window is as wide as the headless picture";
        ASSERT_EQ(shown.height(), drawn.height()) << "the window is as high as the headless picture";
        const Difference d = compare(shown, drawn);
        save(d.picture, name + "-difference.png");
        EXPECT_EQ(d.pixels, 0u) << d.pixels << " of " << shown.width() * shown.height()
                                << " pixels differ by more than " << tolerance << ", at most by " << d.largest;
    }

    support::Home home;
    std::optional<support::Server> engine;
    std::unique_ptr<support::Client> client;
};

// The theme renderer's picture of the view, run to the end of its
// transitions (the window on the screen has settled too).
std::optional<tessaline::Pixmap> themed_picture(const candidates::CandidateView& view, const Appearance& appearance,
                                                std::uint32_t dpi) {
    painter::RendererCell cell([] { return std::optional<std::filesystem::path>(); });
    cell.apply(appearance);
    painter::SharedRenderer* shared = cell.get();
    if (shared == nullptr) return std::nullopt;
    // As the window draws: no translucent material on X.
    shared->text.material_allowed = false;
    const auto start = std::chrono::steady_clock::now();
    auto first = render::renderer::render_window(shared->text, view.render_input(false), view.horizontal ? 1 : 0,
                                                 shared->renderer.with_dark(false), painter::window_scale(dpi), start);
    if (!first) return std::nullopt;
    render::renderer::RenderedFrame frame = std::move(*first);
    for (int second = 1; frame.next_frame && second <= 60; ++second) {
        auto next = render::renderer::advance_animation(shared->text, start + std::chrono::seconds(second));
        if (!next || !*next) break;
        frame = std::move(**next);
    }
    return painter::frame_pixmap(frame);
}

class ThemedPreviewMatchTest : public PreviewMatchTest {
protected:
    void check(const std::string& theme) {
        ASSERT_TRUE(start_and_type("[general]\ntheme = \"" + theme + "\"\n")) << "the engine did not come up\n"
                                                                              << home.log_text();
        const auto shown = settled_window();
        ASSERT_TRUE(shown) << "no settled candidate window beside the caret\n" << home.log_text();
        const options::EngineOptions o = engine_options();
        ASSERT_EQ(o.theme, theme);
        const auto drawn = themed_picture(view_of(shown->second, o), dispatch::appearance_of(o), engine_dpi());
        ASSERT_TRUE(drawn) << "the renderer drew nothing";
        expect_same(shown->first, *drawn, "match-" + theme);
        EXPECT_EQ(support::fatal_signal_line(home.log_text()), "");
    }
};

TEST_F(ThemedPreviewMatchTest, TheDefaultThemesWindowOnTheScreenIsTheRenderersPictureOfItsFrame) { check("veltrana"); }

// A theme that shows the scheme's name as well.
TEST_F(ThemedPreviewMatchTest, AnotherBuiltInThemesWindowOnTheScreenIsTheRenderersPictureOfItsFrame) {
    check("sakura");
}

TEST_F(PreviewMatchTest, ThePlainWindowOnTheScreenIsThePlainPaintersPictureOfItsFrame) {
    auto library = tessaline::FontLibrary::load("zh-CN");
    if (!library) GTEST_SKIP() << "no UI font";
    ASSERT_TRUE(start_and_type("[general]\nrenderer = \"system\"\n")) << "the engine did not come up\n"
                                                                    << home.log_text();
    const auto shown = settled_window();
    ASSERT_TRUE(shown) << "no settled candidate window beside the caret\n" << home.log_text();
    const std::uint32_t dpi = engine_dpi();
    painter::PlainPainter plain{tessaline::Fonts(std::move(*library))};
    const auto drawn = plain.paint(view_of(shown->second, engine_options()), painter::PlainStyle::create(dpi, false),
                                   painter::plain_margin(dpi));
    ASSERT_TRUE(drawn) << "the plain painter drew nothing";
    expect_same(shown->first, drawn->pixmap, "match-plain");
    EXPECT_EQ(support::fatal_signal_line(home.log_text()), "");
}

}  // namespace
}  // namespace veltrana::server::ui
