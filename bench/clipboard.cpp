// The clipboard history at its size limit: 10,000 text items and 500 images
// of 1 MB recorded into one fresh history.db, then searched. Each phase runs
// once (the file is the state being measured); the counters give the time
// per operation and the database size against the 512 MiB budget.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "veltrana-clipboard/store.hpp"

namespace {

namespace fs = std::filesystem;
using veltrana::clipboard::ClipContent;
using veltrana::clipboard::store::KindFilter;
using veltrana::clipboard::store::Store;

constexpr int text_items = 10'000;
constexpr int image_items = 500;
constexpr std::size_t image_bytes = 1 << 20;

fs::path fresh_folder() {
    fs::path dir = fs::temp_directory_path() / ("vt-bench-clipboard-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::uint64_t files_size(const fs::path& dir) {
    std::uint64_t total = 0;
    for (const auto& e : fs::directory_iterator(dir)) total += e.file_size();
    return total;
}

double micros_since(std::chrono::steady_clock::time_point start, int ops) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / ops;
}

void BM_HistoryAtItsLimits(benchmark::State& state) {
    const fs::path dir = fresh_folder();
    std::mt19937_64 rng(7);
    for (auto _ : state) {
        auto store = Store::open(dir / "history.db", 100000);
        if (!store) {
            state.SkipWithError(store.error().to_string().c_str());
            return;
        }
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < text_items; ++i) {
            std::string text = "clipboard text number " + std::to_string(i) + " with some words " +
                               std::to_string(rng());
            if (!store->record(ClipContent::from_text(std::move(text), "app.exe", {}), i)) {
                state.SkipWithError("text recording failed");
                return;
            }
        }
        state.counters["text_record_us"] = micros_since(start, text_items);

        std::string pixels(image_bytes, '\0');
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < image_items; ++i) {
            for (std::size_t b = 0; b < pixels.size(); b += 8) {
                std::uint64_t r = rng();
                std::memcpy(&pixels[b], &r, 8);
            }
            if (!store->record(ClipContent::from_image(pixels, pixels.substr(0, 4096), "paint.exe"), text_items + i)) {
                state.SkipWithError("image recording failed");
                return;
            }
        }
        state.counters["image_record_ms"] = micros_since(start, image_items) / 1000.0;

        constexpr int searches = 50;
        start = std::chrono::steady_clock::now();
        std::size_t found = 0;
        for (int i = 0; i < searches; ++i) {
            auto items = store->search("number " + std::to_string(i * 97), KindFilter::All, 200);
            if (items) found += items->size();
        }
        state.counters["search_us"] = micros_since(start, searches);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < searches; ++i) {
            auto items = store->search("", KindFilter::All, 200);
            if (items) found += items->size();
        }
        state.counters["list_200_us"] = micros_since(start, searches);
        start = std::chrono::steady_clock::now();
        auto stamps = store->stamps();
        state.counters["stamps_us"] = micros_since(start, 1);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(stamps);
    }
    const double mib = static_cast<double>(files_size(dir)) / (1 << 20);
    state.counters["db_MiB"] = mib;
    state.counters["budget_MiB"] = 512;
    fs::remove_all(dir);
}

BENCHMARK(BM_HistoryAtItsLimits)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
