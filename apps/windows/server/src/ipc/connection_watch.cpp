/*
 * Keeps a list of records, one per connection, that client threads and the watch's own thread
 * share. admit adds a record and hands back the Entry that removes it again; in between the client
 * thread sets deadlines through the Entry without taking the lock, and run compares them with the
 * clock once a tick. The list, the serials and every cut are guarded by the mutex, so an Entry
 * must be destroyed before its Connection.
 */
#include "ipc/connection_watch.hpp"

#include "veltrana-base/log/fault.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace veltrana::server::ipc::pipe {

// Shared by the Entry and the list. The client thread writes deadline and proven without the lock
// while the watch reads them, hence the atomics; the plain connection pointer may be used only
// while the record is in the list.
struct ConnectionWatch::Record {
    Record(Connection& c, std::uint32_t p, std::uint64_t s) : connection(&c), pid(p), serial(s) {}
    Connection* connection;
    std::uint32_t pid;
    // Order of admission: the lowest is the oldest.
    std::uint64_t serial;
    // In ticks of Clock; 0 while no frame is due.
    std::atomic<Clock::rep> deadline{0};
    std::atomic<bool> proven{false};
    std::atomic<Cut> cut{Cut::None};
};

namespace {

ConnectionWatch::Clock::rep ticks(ConnectionWatch::Clock::time_point t) { return t.time_since_epoch().count(); }

// Cuts the connection once, for `why`; the caller holds the watch's lock,
// which the connection's entry takes before its connection may go.
void cut_once(ConnectionWatch::Record& record, ConnectionWatch::Cut why) {
    auto none = ConnectionWatch::Cut::None;
    // Only the exchange that finds None wins, so the first reason stays and the connection is cut
    // a single time, even though a late record is met again at each tick until its entry leaves.
    if (record.cut.compare_exchange_strong(none, why)) record.connection->cut();
}

bool on_probation(const ConnectionWatch::Record& record) {
    return !record.proven.load(std::memory_order_relaxed) && record.cut.load() == ConnectionWatch::Cut::None;
}

}  // namespace

ConnectionWatch::Entry::~Entry() { watch_->leave(record_); }

void ConnectionWatch::Entry::frame_started() {
    // On probation the first frame's deadline runs from the accept.
    if (!record_->proven.load(std::memory_order_relaxed)) return;
    // A deadline already running is left alone, so a repeated call cannot extend it.
    if (record_->deadline.load(std::memory_order_relaxed) == 0) {
        record_->deadline.store(ticks(Clock::now() + watch_->limits_.frame_time), std::memory_order_relaxed);
    }
}

void ConnectionWatch::Entry::frame_done() {
    // On probation the deadline stays, because the frame just ended may not have been whole;
    // proven() clears it once that is known.
    if (record_->proven.load(std::memory_order_relaxed)) record_->deadline.store(0, std::memory_order_relaxed);
}

void ConnectionWatch::Entry::proven() {
    record_->proven.store(true, std::memory_order_relaxed);
    record_->deadline.store(0, std::memory_order_relaxed);
}

ConnectionWatch::Cut ConnectionWatch::Entry::cut() const { return record_->cut.load(); }

std::shared_ptr<ConnectionWatch> ConnectionWatch::start(Limits limits) {
    std::shared_ptr<ConnectionWatch> watch(new ConnectionWatch(limits));
    // The thread gets a raw pointer: a shared one would let the thread keep its own watch alive,
    // and the destructor that stops it would never run.
    watch->thread_ = std::thread(base::log::guarded([raw = watch.get()] { raw->run(); }));
    return watch;
}

ConnectionWatch::~ConnectionWatch() { stop(); }

void ConnectionWatch::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that run cannot test the flag, miss the wake-up and then go to
        // sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

ConnectionWatch::Admitted ConnectionWatch::admit(Connection& connection, std::uint32_t pid) {
    Admitted admitted;
    auto record = std::make_shared<Record>(connection, pid, 0);
    record->deadline.store(ticks(Clock::now() + limits_.frame_time), std::memory_order_relaxed);
    bool was_empty = false;
    {
        std::lock_guard lock(mutex_);
        record->serial = ++serial_;
        // Per process: how many are on probation, and its oldest.
        std::map<std::uint32_t, std::pair<std::size_t, Record*>> by_process;
        std::size_t waiting = 0;
        for (const auto& r : records_) {
            if (!on_probation(*r)) continue;
            ++waiting;
            auto& [count, oldest] = by_process[r->pid];
            ++count;
            if (oldest == nullptr || r->serial < oldest->serial) oldest = r.get();
        }
        // Cut records no longer count as waiting. With a limit of 32 and 32 waiting, one is cut
        // and the newcomer brings the number back to 32.
        if (waiting >= limits_.unproven && !by_process.empty()) {
            // The most crowded process gives way; between equals the one
            // whose oldest waits longest.
            auto victim = std::max_element(by_process.begin(), by_process.end(), [](const auto& a, const auto& b) {
                if (a.second.first != b.second.first) return a.second.first < b.second.first;
                // The larger serial ranks lower: if two processes hold three each and their oldest
                // are serials 12 and 5, the one with 5 gives way.
                return a.second.second->serial > b.second.second->serial;
            });
            cut_once(*victim->second.second, Cut::MadeRoom);
            admitted.made_room_from = victim->first;
        }
        was_empty = records_.empty();
        records_.push_back(record);
    }
    // Only an empty list makes run sleep without a time limit; otherwise the next tick finds the
    // newcomer.
    if (was_empty) wake_.notify_all();
    admitted.entry = std::make_unique<Entry>(shared_from_this(), std::move(record));
    return admitted;
}

std::size_t ConnectionWatch::unproven() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(),
                                                  [](const auto& r) { return on_probation(*r); }));
}

// Waits for the lock and so for any cut in progress; after it returns the watch can no longer
// reach the connection, which may then be destroyed.
void ConnectionWatch::leave(const std::shared_ptr<Record>& record) {
    std::lock_guard lock(mutex_);
    std::erase(records_, record);
}

// Called with the lock held. With a tick of 500 ms, a frame due at 5.0 s and looks at 4.8 s and
// 5.3 s, the cut comes at 5.3 s.
void ConnectionWatch::cut_late(Clock::time_point now) {
    const Clock::rep at = ticks(now);
    for (const auto& r : records_) {
        const Clock::rep due = r->deadline.load(std::memory_order_relaxed);
        if (due != 0 && due <= at) cut_once(*r, Cut::Late);
    }
}

void ConnectionWatch::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Nothing to watch: sleep until a connection comes.
        if (records_.empty()) {
            wake_.wait(lock, [&] { return stopping_ || !records_.empty(); });
            continue;
        }
        wake_.wait_for(lock, limits_.tick, [&] { return stopping_; });
        if (!stopping_) cut_late(Clock::now());
    }
}

}  // namespace veltrana::server::ipc::pipe
