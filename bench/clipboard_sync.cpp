// One sync round between two devices in network namespaces of the
// benchmark's own: a fresh device pulls 1,000 text items and 20 pictures of
// 1 MB from its paired peer. Time of the round and bytes on the wire.

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>

#include "../libs/veltrana-clipboard-sync/tests/support/netns.hpp"
#include "veltrana-clipboard-sync/service.hpp"
#include "veltrana-clipboard/store.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

namespace cs = veltrana::clipboard_sync;
namespace store = veltrana::clipboard::store;

constexpr int texts = 1000;
constexpr int pictures = 20;
constexpr std::size_t picture_bytes = 1 << 20;

std::optional<store::PreparedImage> pass_through(std::string_view bytes) {
    return store::PreparedImage{std::string(bytes), "thumb"};
}

std::string picture(std::mt19937& random) {
    std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x04\0\0\0\x04\0", 24);
    out.reserve(picture_bytes);
    while (out.size() < picture_bytes) out.push_back(static_cast<char>(random()));
    return out;
}

struct Device {
    std::filesystem::path dir;
    std::optional<veltrana::base::channel::Receiver<cs::Event>> events;
    std::optional<cs::SyncHandle> handle;

    bool start(const sync_test::Lan& lan, int host, const std::string& name) {
        cs::SyncConfig c;
        c.data_dir = dir / "sync";
        c.name = name;
        c.discovery = false;
        c.nearby_scan = false;
        c.interfaces = lan.interfaces(host);
        bool ok = false;
        const bool entered = lan.in_host(host, [&] {
            auto opened = store::Store::open_for_sync(dir / "history.db", 100000, pass_through);
            if (!opened) return;
            auto [tx, rx] = veltrana::base::channel::unbounded<cs::Event>();
            events.emplace(std::move(rx));
            auto started = cs::start(c, std::make_unique<store::Store>(std::move(*opened)), std::move(tx));
            if (!started) return;
            handle.emplace(std::move(*started));
            ok = true;
        });
        return entered && ok;
    }
    void stop() {
        handle.reset();
        events.reset();
    }
    template <class E>
    bool wait_for(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            auto e = events->recv_timeout(std::chrono::milliseconds(100));
            if (e && std::holds_alternative<E>(*e)) return true;
        }
        return false;
    }
};

// Bytes received and sent on the host's interfaces, as its namespace counts them.
std::uint64_t wire_bytes(const sync_test::Lan& lan, int host) {
    std::uint64_t total = 0;
    (void)lan.in_host(host, [&] {
        std::ifstream dev("/proc/thread-self/net/dev");
        std::string line;
        while (std::getline(dev, line)) {
            const auto colon = line.find(':');
            if (colon == std::string::npos || line.find("lo:") != std::string::npos) continue;
            std::istringstream fields(line.substr(colon + 1));
            std::uint64_t v[9] = {};
            for (auto& x : v) fields >> x;
            total += v[0] + v[8];
        }
    });
    return total;
}

void RoundBetweenNamespaces(benchmark::State& state) {
    sync_test::Lan lan(2, 78);
    if (!lan.ready()) {
        state.SkipWithError(("network namespaces cannot be made here: " + lan.why()).c_str());
        return;
    }
    veltrana::testing::ScratchDir scratch;
    Device a{scratch.path() / "a", {}, {}};
    Device b{scratch.path() / "b", {}, {}};
    {
        auto app = store::Store::open(a.dir / "history.db", 100000);
        if (!app) {
            state.SkipWithError("cannot open the history");
            return;
        }
        std::mt19937 random(7);
        const std::int64_t t0 = 1'700'000'000'000;
        for (int i = 0; i < texts; ++i) {
            (void)app->record(veltrana::clipboard::ClipContent::from_text("item " + std::to_string(i), "", {}), t0 + i);
        }
        for (int i = 0; i < pictures; ++i) {
            (void)app->record(veltrana::clipboard::ClipContent::from_image(picture(random), "thumb", ""),
                              t0 + texts + i);
        }
    }
    if (!a.start(lan, 1, "A") || !b.start(lan, 2, "B")) {
        state.SkipWithError("the services did not start");
        return;
    }
    auto code = a.handle->offer_pairing_code();
    if (!code || !lan.in_host(2, [&] { b.handle->pair(lan.address(1, cs::default_port), *code); }) ||
        !b.wait_for<cs::event::Paired>(std::chrono::seconds(20))) {
        state.SkipWithError("pairing failed");
        return;
    }
    // The round after pairing has B pull everything; from here on each
    // iteration starts B again on an empty history.
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.stop();
        for (const char* f : {"history.db", "history.db-wal", "history.db-shm"}) std::filesystem::remove(b.dir / f);
        const std::uint64_t before = wire_bytes(lan, 2);
        state.ResumeTiming();
        if (!b.start(lan, 2, "B") || !b.wait_for<cs::event::TransferFinished>(std::chrono::seconds(120))) {
            state.SkipWithError("the round did not finish");
            break;
        }
        state.PauseTiming();
        bytes = wire_bytes(lan, 2) - before;
        state.ResumeTiming();
    }
    state.counters["wire_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["payload_MB"] = static_cast<double>(pictures * picture_bytes) / 1e6;
    b.stop();
    a.stop();
}
BENCHMARK(RoundBetweenNamespaces)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
