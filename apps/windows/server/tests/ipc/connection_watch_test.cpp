#include "ipc/connection_watch.hpp"

#include "veltrana-testing/wait.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace veltrana::server::ipc::pipe {
namespace {

using namespace std::chrono_literals;
using Cut = ConnectionWatch::Cut;

// A connection that only notes that it was cut.
class NoteConnection final : public Connection {
public:
    platform::pipe::ByteStream& stream() override { std::abort(); }
    platform::pipe::identity::PipeHandle handle() const override {
        return platform::pipe::identity::PipeHandle::from_fd(-1);
    }
    std::uint32_t peer_pid() const override { return 0; }
    void cut() override { ++cuts; }
    std::atomic<int> cuts{0};
};

// Waits, within a bound that only a broken watch reaches, for `done`.
bool eventually(const std::function<bool()>& done) { return veltrana::testing::eventually(done, 20s, 2ms); }

ConnectionWatch::Limits untimed(std::size_t unproven) {
    ConnectionWatch::Limits limits;
    limits.unproven = unproven;
    limits.frame_time = std::chrono::hours(1);
    return limits;
}

TEST(ConnectionWatch, AFullPoolCutsTheOldestOfTheMostCrowdedProcess) {
    auto watch = ConnectionWatch::start(untimed(3));
    std::vector<std::unique_ptr<NoteConnection>> connections;
    std::vector<std::unique_ptr<ConnectionWatch::Entry>> entries;
    auto admit = [&](std::uint32_t pid) {
        connections.push_back(std::make_unique<NoteConnection>());
        auto admitted = watch->admit(*connections.back(), pid);
        entries.push_back(std::move(admitted.entry));
        return admitted.made_room_from;
    };
    EXPECT_EQ(admit(7), std::nullopt);
    EXPECT_EQ(admit(8), std::nullopt);
    EXPECT_EQ(admit(7), std::nullopt);
    EXPECT_EQ(watch->unproven(), 3u);
    // 7 holds the most: its oldest makes room.
    EXPECT_EQ(admit(9), 7u);
    EXPECT_EQ(connections[0]->cuts, 1);
    EXPECT_EQ(entries[0]->cut(), Cut::MadeRoom);
    // One each now (8, 7, 9): the one that waits longest goes, 8's.
    EXPECT_EQ(admit(9), 8u);
    EXPECT_EQ(connections[1]->cuts, 1);
    // A proven connection is no longer on probation and never makes room.
    entries[2]->proven();
    EXPECT_EQ(watch->unproven(), 2u);
    EXPECT_EQ(admit(10), std::nullopt);
    EXPECT_EQ(admit(10), 9u);  // 9 holds two
    EXPECT_EQ(connections[3]->cuts, 1);
    EXPECT_EQ(connections[2]->cuts, 0);
    // Gone entries leave the pool.
    entries[4].reset();
    entries[5].reset();
    EXPECT_EQ(watch->unproven(), 1u);
    for (const auto& c : connections) EXPECT_LE(c->cuts, 1);
}

TEST(ConnectionWatch, LateFramesAreCut) {
    ConnectionWatch::Limits limits;
    limits.frame_time = 30ms;
    limits.tick = 5ms;
    auto watch = ConnectionWatch::start(limits);

    // No first frame: cut.
    NoteConnection silent;
    auto silent_entry = watch->admit(silent, 1).entry;
    // Proven and idle between frames: never cut.
    NoteConnection idle;
    auto idle_entry = watch->admit(idle, 1).entry;
    idle_entry->proven();
    // Proven, then a frame begun and never finished: cut.
    NoteConnection stalled;
    auto stalled_entry = watch->admit(stalled, 1).entry;
    stalled_entry->proven();
    stalled_entry->frame_started();
    // Frames that finish: never cut.
    NoteConnection busy;
    auto busy_entry = watch->admit(busy, 1).entry;
    busy_entry->proven();

    ASSERT_TRUE(eventually([&] { return silent.cuts == 1 && stalled.cuts == 1; }));
    EXPECT_EQ(silent_entry->cut(), Cut::Late);
    EXPECT_EQ(stalled_entry->cut(), Cut::Late);
    // Long past the frame time, the others are still whole.
    const auto until = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < until) {
        busy_entry->frame_started();
        busy_entry->frame_done();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(idle.cuts, 0);
    EXPECT_EQ(busy.cuts, 0);
    EXPECT_EQ(idle_entry->cut(), Cut::None);
    watch->stop();
}

}  // namespace
}  // namespace veltrana::server::ipc::pipe
