#pragma once
// Connections that have not proven themselves yet, and frames under way,
// watched so that a client that stalls costs a few seconds and not a slot
// for good.
//
// A connection is on probation from its accept until its first frame has
// been read whole. Only a few may be on probation at once; when the pool is
// full, the oldest of the process that holds the most makes room for the
// newcomer, so idle connections from any number of processes cannot lock a
// text service out (it sends its first frame at once). The first frame, and
// every later frame once its first bytes have arrived, must be complete
// within the frame time, or the connection is cut; so must every reply the
// engine writes, so that a client that stops reading cannot hold its thread.
//
// The client threads only store a deadline per frame; one thread of the
// watch looks at the deadlines once a tick and cuts the late ones, so a
// frame costs no system call of its own.

#include "ipc/listener.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace veltrana::server::ipc::pipe {

inline constexpr std::size_t max_unproven_connections = 32;
inline constexpr std::chrono::seconds frame_time{5};

class ConnectionWatch : public std::enable_shared_from_this<ConnectionWatch> {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::size_t unproven = max_unproven_connections;
        Clock::duration frame_time = pipe::frame_time;
        // How often the deadlines are looked at; a late connection is cut
        // at most this long after its deadline.
        Clock::duration tick = std::chrono::milliseconds(500);
    };

    // Why the watch cut a connection.
    enum class Cut : std::uint8_t { None, Late, MadeRoom };

    struct Record;

    // One watched connection, held by its client thread; it leaves the watch
    // when it goes, which must be before its connection goes.
    class Entry {
    public:
        Entry(std::shared_ptr<ConnectionWatch> watch, std::shared_ptr<Record> record)
            : watch_(std::move(watch)), record_(std::move(record)) {}
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry();

        // The first bytes of a frame have arrived, or a reply is about to
        // be written.
        void frame_started();
        // The frame has been read or the reply written (whole or not).
        void frame_done();
        // The first frame has been read whole: off probation.
        void proven();
        Cut cut() const;

    private:
        std::shared_ptr<ConnectionWatch> watch_;
        std::shared_ptr<Record> record_;
    };

    // Starts the watch's thread.
    static std::shared_ptr<ConnectionWatch> start(Limits limits);
    static std::shared_ptr<ConnectionWatch> start() { return start(Limits{}); }
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;
    ~ConnectionWatch();

    // Puts `connection` of process `pid` on probation, its first frame due
    // within the frame time. When the pool is full, first cuts the oldest
    // unproven connection of the process with the most of them.
    struct Admitted {
        std::unique_ptr<Entry> entry;
        // The process whose connection made room, if one did.
        std::optional<std::uint32_t> made_room_from;
    };
    Admitted admit(Connection& connection, std::uint32_t pid);

    // Connections on probation and not cut.
    std::size_t unproven() const;
    // Ends the watch's thread; nothing is cut after it.
    void stop();

private:
    explicit ConnectionWatch(Limits limits) : limits_(limits) {}
    void run();
    void leave(const std::shared_ptr<Record>& record);
    void cut_late(Clock::time_point now);

    const Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<Record>> records_;
    std::uint64_t serial_ = 0;
    std::thread thread_;
};

}  // namespace veltrana::server::ipc::pipe
