#pragma once
// One device for the tests: a scratch folder with its history database, a
// running sync service over it, the events it sends and a second store
// connection that plays the application's part.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "veltrana-clipboard-sync/service.hpp"
#include "veltrana-clipboard/store.hpp"
#include "veltrana-testing/scratch.hpp"
#include "veltrana-testing/wait.hpp"

namespace sync_test {

namespace cs = veltrana::clipboard_sync;
namespace store = veltrana::clipboard::store;

// Passes pictures through as they are, so that a test can compare bytes.
inline std::optional<store::PreparedImage> pass_through(std::string_view bytes) {
    return store::PreparedImage{std::string(bytes), "thumb"};
}

// A tiny PNG header of the given size, with a body that makes it unique.
inline std::string png_of(std::uint32_t width, std::uint32_t height, std::string_view body) {
    std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
    }
    out += body;
    return out;
}

class Node {
public:
    explicit Node(std::string name, cs::SyncConfig config = {}) : name_(std::move(name)) {
        config.data_dir = dir_.path() / "sync";
        config.name = name_;
        config_ = std::move(config);
    }
    ~Node() { stop(); }

    void start() {
        auto opened = store::Store::open_for_sync(db(), 1000, pass_through);
        ASSERT_TRUE(opened) << opened.error().to_string();
        auto [tx, rx] = veltrana::base::channel::unbounded<cs::Event>();
        events_.emplace(std::move(rx));
        auto started = cs::start(config_, std::make_unique<store::Store>(std::move(*opened)), std::move(tx));
        ASSERT_TRUE(started) << started.error().to_string();
        handle_.emplace(std::move(*started));
        auto app = store::Store::open(db(), 1000);
        ASSERT_TRUE(app) << app.error().to_string();
        app_.emplace(std::move(*app));
    }
    void stop() {
        handle_.reset();
        events_.reset();
        app_.reset();
    }

    cs::SyncHandle& handle() { return *handle_; }
    store::Store& app() { return *app_; }
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path db() const { return dir_.path() / "history.db"; }
    std::filesystem::path peers_file() const { return dir_.path() / "sync" / "peers.json"; }
    cs::SyncConfig& config() { return config_; }

    // The first event of type E within `limit`, dropping the others.
    template <class E>
    std::optional<E> wait_for(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            auto e = events_->recv_timeout(std::chrono::milliseconds(100));
            if (!e) continue;
            if (auto* hit = std::get_if<E>(&*e)) return *hit;
        }
        return std::nullopt;
    }
    void drop_events() {
        while (events_->try_recv()) {
        }
    }

    void record_text(const std::string& text, std::int64_t at) {
        ASSERT_TRUE(app().record(veltrana::clipboard::ClipContent::from_text(text, "", {}), at));
    }
    bool has_text(const std::string& text) {
        auto found = app().search(text, store::KindFilter::All, 10);
        if (!found) return false;
        for (const auto& item : *found) {
            if (item.text == text) return true;
        }
        return false;
    }
    std::size_t live_items() {
        auto found = app().search("", store::KindFilter::All, -1);
        return found ? found->size() : 0;
    }

private:
    veltrana::testing::ScratchDir dir_;
    std::string name_;
    cs::SyncConfig config_;
    std::optional<veltrana::base::channel::Receiver<cs::Event>> events_;
    std::optional<cs::SyncHandle> handle_;
    std::optional<store::Store> app_;
};

using veltrana::testing::eventually;

}  // namespace sync_test

namespace sync_test {
inline std::int64_t wall_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace sync_test
