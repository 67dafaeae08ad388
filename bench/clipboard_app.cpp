// The clipboard program's own costs: from another client's copy to the
// item in the history (a 1 KB text and a 4 MB picture, through the real
// X11 selection on a virtual display), and from the show request to the
// panel's first frame with 5,000 items in the history.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "clipboard_app/app.hpp"
#include "clipboard_app/picture.hpp"
#include "clipboard_app/system/reader.hpp"
#include "clipboard_app/system/x11_clipboard.hpp"
#include "clipboard_app/view/panel.hpp"
#include "tessaline/host/host.hpp"
#include "veltrana-testing/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using namespace veltrana;
using namespace veltrana::clipboard_app;

fs::path fresh_folder(const char* name) {
    fs::path dir = fs::temp_directory_path() / (std::string("vt-bench-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct NoJobs final : Jobs {
    void paste(system::ItemContent, system::WindowId) override {}
    void copy_and_refocus(system::ItemContent, system::WindowId) override {}
    void refocus(system::WindowId) override {}
    void copy(system::ItemContent) override {}
};

// One listener recording into a history, one other client copying.
void copy_to_recorded(benchmark::State& state, const system::ItemContent& item) {
    auto xvfb = testing::Xvfb::start();
    if (!xvfb) return state.SkipWithError("Xvfb is not available");
    auto listener = system::X11Clipboard::open(xvfb->display().c_str());
    auto copier = system::X11Clipboard::open(xvfb->display().c_str());
    if (!listener || !copier) return state.SkipWithError("cannot open the display");
    const fs::path dir = fresh_folder("clipboard-app");
    auto store = clipboard::store::Store::open(dir / "history.db", 100000);
    if (!store) return state.SkipWithError("cannot open the history");

    std::mutex mutex;
    std::condition_variable recorded;
    std::uint64_t count = 0;
    std::int64_t now = 1;
    std::thread listening([&] {
        (*listener)->run(
            [&](system::ClipboardContent& content) {
                auto capture = system::read_capture(content, nullptr, system::own_writes());
                if (!capture) return;
                (void)store->record(*capture, ++now);
                std::lock_guard lock(mutex);
                ++count;
                recorded.notify_all();
            },
            [] {});
    });
    std::thread serving([&] { (*copier)->run([](system::ClipboardContent&) {}, [] {}); });

    std::uint64_t round = 0;
    for (auto _ : state) {
        system::ItemContent copy = item;
        // A different content each time, so that every copy is a new item.
        if (copy.kind == clipboard::ClipKind::Image) {
            copy.formats[0].data.back() = static_cast<char>(round);
        } else {
            copy.text += std::to_string(round);
        }
        ++round;
        const auto start = std::chrono::steady_clock::now();
        if (!(*copier)->write(copy)) return state.SkipWithError("the copy was refused");
        std::unique_lock lock(mutex);
        if (!recorded.wait_for(lock, std::chrono::seconds(10), [&] { return count == round; }))
            return state.SkipWithError("the copy was not recorded");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    (*listener)->stop();
    (*copier)->stop();
    listening.join();
    serving.join();
    fs::remove_all(dir);
}

void BM_CopyToRecordedText1K(benchmark::State& state) {
    copy_to_recorded(state, {std::string(1024, 'x'), {}, clipboard::ClipKind::Text});
}
BENCHMARK(BM_CopyToRecordedText1K)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_CopyToRecordedImage4M(benchmark::State& state) {
    // Noise barely compresses: about 4 MB of PNG from 1,024 × 1,024 pixels.
    std::mt19937 random(3);
    std::string rgba(1024 * 1024 * 4, '\0');
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<char>(i % 4 == 3 ? 255 : random() & 0xFF);
    auto made = picture::encode(1024, 1024, rgba);
    if (!made) return state.SkipWithError("cannot make the picture");
    state.counters["png_bytes"] = static_cast<double>(made->png.size());
    copy_to_recorded(state, {"", {{"png", made->png}, {"thumbnail", made->thumbnail}}, clipboard::ClipKind::Image});
}
BENCHMARK(BM_CopyToRecordedImage4M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The argument is the monitor's scale in percent: the panel is 360 logical
// pixels high across a 1920-pixel work area.
void BM_PanelOpenToFirstFrame5000(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0)) / 100.0f;
    const fs::path dir = fresh_folder("clipboard-panel");
    auto store = clipboard::store::Store::open(dir / "history.db", 100000);
    if (!store) return state.SkipWithError("cannot open the history");
    for (int i = 0; i < 5000; ++i)
        (void)store->record(clipboard::ClipContent::from_text("item " + std::to_string(i) + " of the history", "", {}),
                            i + 1);
    std::int64_t now = 10'000;
    App app(RunInput{std::move(*store), dir / "history.db", {}, std::nullopt}, [&] { return now; },
            std::make_shared<NoJobs>());
    auto library = tessaline::FontLibrary::load("zh-CN");
    if (!library) return state.SkipWithError("no fonts");
    auto view = std::make_unique<view::PanelView>(app, [&] { return now; });
    tessaline::host::Host host(std::move(view), std::move(*library));
    const auto height = static_cast<std::uint32_t>(360 * scale);
    for (auto _ : state) {
        app.handle(Toggle{std::nullopt, 0, {0, 0, 1920, 1040}, scale});
        host.state_changed = true;
        auto frame = host.build_frame(scale, 1920, height, std::chrono::steady_clock::now());
        if (!frame) return state.SkipWithError("no frame");
        benchmark::DoNotOptimize(frame);
        app.handle(Toggle{std::nullopt, 0, {0, 0, 1920, 1040}, scale});
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_PanelOpenToFirstFrame5000)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace
