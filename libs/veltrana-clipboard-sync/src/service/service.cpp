/*
 * Starts the sync service and gives the application a handle to it. start() loads the identity and
 * the peers, binds the listener, then runs an accept thread, a worker thread and, when configured,
 * a discovery thread. Accepted sockets go through the connection pool to accept_connection, which
 * reads one mode byte and hands over to sync, pairing or the device info reply. The handle's
 * methods act on the shared ServiceState under its locks and wake the worker by queueing commands.
 * Shutdown joins the threads first and drops the pool before the state, because the pool's handler
 * holds a plain pointer to that state.
 */
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "../socket_address.hpp"
#include "discovery_thread.hpp"
#include "pool.hpp"
#include "round.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-clipboard-sync/pairing.hpp"
#include "veltrana-clipboard-sync/service.hpp"
#include "worker.hpp"

namespace veltrana::clipboard_sync {

namespace json = base::json;

namespace {

// The accept loop sleeps this long when no connection waits, so it notices a stop request after at
// most about 250 ms of idling.
constexpr std::chrono::milliseconds accept_pause{250};
constexpr std::chrono::seconds io_timeout{15};
constexpr std::chrono::seconds offer_lifetime{120};

// A field's position here is the index that from_json switches on and later requires, so a change
// of order or length must be made in both places.
constexpr std::string_view info_fields[] = {"id", "name", "model", "version"};
constexpr json::RecordShape info_shape{"DeviceInfo", info_fields, 4};

struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
};

// Opens a non-blocking listening socket and reports the port it really got. On each failure after
// the socket exists, the descriptor is closed here; on success the caller has to close it.
Result<Listener> bind_listener(const SocketAddress& at) {
    Listener l;
    l.fd = ::socket(at.v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (l.fd < 0) return base::err(Error::io_errno(errno));
    const int one = 1;
    ::setsockopt(l.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage storage{};
    const socklen_t len = detail::to_sockaddr(at, storage);
    if (::bind(l.fd, reinterpret_cast<sockaddr*>(&storage), len) != 0 || ::listen(l.fd, 64) != 0) {
        // errno is saved first because close() may overwrite it.
        const int e = errno;
        ::close(l.fd);
        return base::err(Error::io_errno(e));
    }
    // With port 0 the kernel picks the port, so the number to announce has to be read back from
    // the socket.
    socklen_t got = sizeof storage;
    if (::getsockname(l.fd, reinterpret_cast<sockaddr*>(&storage), &got) != 0) {
        const int e = errno;
        ::close(l.fd);
        return base::err(Error::io_errno(e));
    }
    l.port = detail::from_sockaddr(storage)->port;
    // The accept loop has to return to its stop check when nobody connects; a blocking accept
    // would hold up shutdown until the next connection.
    const int flags = ::fcntl(l.fd, F_GETFL);
    if (flags < 0 || ::fcntl(l.fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(l.fd);
        return base::err(Error::io_errno(e));
    }
    return l;
}

}  // namespace

std::string DeviceInfo::to_json() const {
    std::string out;
    json::Writer w(out);
    w.begin_object().key("id").string(id).key("name").string(name).key("model").string(model);
    w.key("version").integer(version).end_object();
    return out;
}

// Parses what to_json writes. The first bad field ends the read, all four fields must be present,
// and a failure comes back as a protocol error.
Result<DeviceInfo> DeviceInfo::from_json(std::string_view bytes) {
    auto read = json::read(bytes, [](const json::Content& node) -> json::Read<DeviceInfo> {
        DeviceInfo d;
        auto seen = json::read_record(node, info_shape, [&](std::size_t i, const json::Content& v) -> json::Status {
            switch (i) {
                case 0: return json::assign(d.id, json::read_string(v));
                case 1: return json::assign(d.name, json::read_string(v));
                case 2: return json::assign(d.model, json::read_string(v));
                default: return json::assign(d.version, json::read_u32(v));
            }
        });
        if (!seen) return base::err(std::move(seen).error());
        if (auto st = seen->require({0, 1, 2, 3}); !st) return base::err(std::move(st).error());
        return d;
    });
    if (!read) return base::err(wire::protocol_error(read.error()));
    return std::move(*read);
}

namespace service::round {

Status send_device_info(Stream& stream, ServiceState& state) {
    const std::string body = DeviceInfo{state.identity.device_id(), state.name, state.model, 1}.to_json();
    // The largest body that passes is 65535 bytes, the most a 16-bit length can express.
    if (body.size() >= 65536) return base::err(Error::protocol("info too large"));
    return channel::secure::write_frame(stream, body);
}

// Runs one incoming connection from its first byte to its end; the returned status is only logged
// by the pool's handler in start().
Status accept_connection(Stream stream, const SocketAddress& remote, ServiceState& state) {
    // Stream relies on a blocking socket with time-outs: on a non-blocking one, a read that finds
    // no data yet would at once be reported as timed out.
    const int flags = ::fcntl(stream.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(stream.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return base::err(Error::io_errno(errno));
    // Set before the first read, so a client that connects and stays silent is dropped after 15
    // seconds.
    if (auto st = stream.set_timeouts(io_timeout, io_timeout); !st) return st;
    char mode = 0;
    if (auto st = stream.read_exact(&mode, 1); !st) return st;
    switch (mode) {
        // The initiator's connect_sync sends this byte before it opens the channel.
        case 1: return serve_sync(std::move(stream), remote, state);
        case 2: return pairing::respond(std::move(stream), remote, state);
        case 3: return send_device_info(stream, state);
        default:
            return base::err(
                Error::protocol("unknown mode " + std::to_string(static_cast<unsigned>(static_cast<unsigned char>(mode)))));
    }
}

}  // namespace service::round

// Owns all that runs for one service. The threads and the pool work on `state`, so they must have
// ended before it is released; shutdown() keeps that order, and the destructor goes through it
// too.
struct SyncHandle::Inner {
    std::shared_ptr<ServiceState> state;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    CommandSender commands;
    std::unique_ptr<service::ConnectionPool> pool;
    std::vector<std::thread> threads;
    std::uint16_t port = 0;

    ~Inner() { shutdown(); }

    void shutdown() {
        // A null state marks a finished shutdown, which makes a second call, such as the
        // destructor's after an explicit one, return at once.
        if (!state) return;
        stop->store(true);
        // The accept thread is joined before the pool stops, so no connection is offered to a pool
        // that is stopping.
        for (auto& t : threads) {
            if (t.joinable()) t.join();
        }
        threads.clear();
        if (pool) pool->stop();
        // Pairing attempts and scans end within their time-outs.
        for (int round = 0; round < 1000; ++round) {
            std::vector<ServiceState::Spawned> spawned;
            {
                // The list is swapped out under the lock and joined outside it. spawn() takes the
                // same mutex, so joining with the lock held could wait forever for a thread that
                // is itself starting another. The loop goes round again to collect threads added
                // in the meantime.
                std::lock_guard lock(state->threads_mutex);
                spawned.swap(state->threads);
            }
            if (spawned.empty()) break;
            for (auto& t : spawned) t.thread.join();
        }
        // The pool goes before the state because its handler keeps a raw pointer into it.
        pool.reset();
        commands = CommandSender();
        state.reset();
    }
};

SyncHandle::SyncHandle(std::unique_ptr<Inner> inner) : inner_(std::move(inner)) {}
SyncHandle::SyncHandle(SyncHandle&&) noexcept = default;
SyncHandle& SyncHandle::operator=(SyncHandle&&) noexcept = default;
// Defined here, where Inner is a complete type, as unique_ptr needs that to delete it. Destroying
// a running handle, or assigning another over it, runs Inner's shutdown and so blocks until the
// threads have ended.
SyncHandle::~SyncHandle() = default;

void SyncHandle::shutdown() {
    if (inner_) inner_->shutdown();
}

std::uint16_t SyncHandle::port() const { return inner_->port; }
std::string SyncHandle::device_id() const { return inner_->state->identity.device_id(); }

// Copies contacts and peers under their own locks, one after the other, and joins them afterwards,
// so two locks are never held together. A peer without a contact entry is rated as one with no
// contact yet.
std::vector<PairedDevice> SyncHandle::paired_devices() const {
    const std::int64_t now = wall_ms();
    std::map<std::string, Contact> contacts;
    {
        std::lock_guard lock(inner_->state->contacts_mutex);
        contacts = inner_->state->contacts;
    }
    std::vector<Peer> peers;
    {
        std::lock_guard lock(inner_->state->peers_mutex);
        peers = inner_->state->peers.peers();
    }
    std::vector<PairedDevice> out;
    for (Peer& p : peers) {
        auto it = contacts.find(p.device_id);
        const auto state = contact_state(it == contacts.end() ? std::nullopt : std::optional<Contact>(it->second), now);
        // The id has been looked up by now; `p` must not be read after this move.
        out.push_back({std::move(p), state});
    }
    return out;
}

std::vector<NearbyDevice> SyncHandle::nearby_devices() const {
    std::lock_guard lock(inner_->state->nearby_mutex);
    std::vector<NearbyDevice> out;
    for (const auto& [_, d] : inner_->state->nearby) out.push_back(d);
    return out;
}

// Returns at once; the outcome arrives as a Paired or PairingFailed event. The thread holds its
// own reference to the state and its own sender, so it does not depend on the handle staying where
// it is. A thread that cannot be started is reported as a failed pairing as well.
void SyncHandle::pair(const SocketAddress& address, std::string code) {
    auto state = inner_->state;
    CommandSender commands = inner_->commands;
    const bool started = state->spawn([state, commands, address, code = std::move(code)]() mutable {
        auto name = pairing::initiate(*state, address, code);
        if (!name) {
            VLOG_INFO("veltrana_clipboard_sync::service", "pairing failed", base::log::field("error", name.error().to_string()));
            state->send(event::PairingFailed{});
            return;
        }
        (void)commands.try_send(WorkerCommand{});
        state->send(event::Paired{std::move(*name)});
    });
    if (!started) state->send(event::PairingFailed{});
}

void SyncHandle::set_scanning(bool on) {
    // The flag is stored before the scan is started, since a scan does not start while scanning is
    // off. Switching off only clears the flag, and the worker then falls back from 10-second to
    // 120-second rounds.
    inner_->state->scanning.store(on, std::memory_order_relaxed);
    if (!on) return;
    (void)inner_->commands.try_send(WorkerCommand{});
    service::scan::start(inner_->state, inner_->commands);
}

// There is one offer at a time, so a new code replaces the previous one. Its 120 seconds run on
// the steady clock, which a change of the system time does not shorten or extend.
Result<std::string> SyncHandle::offer_pairing_code() {
    auto code = pairing::new_code();
    if (!code) return code;
    std::lock_guard lock(inner_->state->offer_mutex);
    inner_->state->offer = PairingOffer{*code, base::clock::steady_now() + offer_lifetime};
    return code;
}

void SyncHandle::withdraw_pairing_code() {
    std::lock_guard lock(inner_->state->offer_mutex);
    inner_->state->offer.reset();
}

// A command without a device asks for a round with every peer. Several calls while the worker is
// busy are merged by its drain().
void SyncHandle::sync_now() { (void)inner_->commands.try_send(WorkerCommand{}); }

// The lock covers removal and saving together, so no other change to the peers slips in between.
// An error means that saving failed.
Status SyncHandle::unpair(const std::string& device_id) {
    std::lock_guard lock(inner_->state->peers_mutex);
    inner_->state->peers.remove(device_id);
    return inner_->state->peers.save();
}

// The steps that can return an error come before the first service thread in `threads` is created,
// so the early returns have no such thread to join. From then on the returned handle owns
// everything.
Result<SyncHandle> start(SyncConfig config, std::unique_ptr<clipboard::HistoryAccess> store, EventSender events) {
    auto identity = identity::load(config.data_dir / "identity.key");
    if (!identity) return base::err(std::move(identity).error());
    auto peers = PeerStore::load(config.data_dir / "peers.json");
    if (!peers) return base::err(std::move(peers).error());
    auto listener = bind_listener(config.listen);
    // When the configured address cannot be bound, for instance because the port is taken, the
    // same address is tried once more with a port chosen by the kernel.
    if (!listener) {
        SocketAddress any_port = config.listen;
        any_port.port = 0;
        listener = bind_listener(any_port);
        if (!listener) return base::err(std::move(listener).error());
    }
    const int listen_fd = listener->fd;
    std::unique_ptr<service::DiscoveryThread> discovery;
    if (config.discovery) {
        // Discovery gets the port that was really bound, which may differ from the configured one.
        // Until the accept thread runs, early connections wait in the listen queue.
        auto registered = service::DiscoveryThread::start(*identity, config.name, config.model, listener->port,
                                                          config.interfaces, config.system_mdns);
        if (!registered) {
            ::close(listen_fd);
            return base::err(std::move(registered).error());
        }
        discovery = std::move(*registered);
    }
    std::string name = config.name;
    std::string model = config.model;
    auto inner = std::make_unique<SyncHandle::Inner>();
    inner->port = listener->port;
    // `config` is moved away here, so the code below reads the settings through the state.
    inner->state = std::make_shared<ServiceState>(std::move(events), std::move(name), std::move(model),
                                                  std::move(store), *identity, std::move(*peers), std::move(config));
    inner->state->port = listener->port;
    // The command queued next gives the worker a full round as soon as it starts, rather than
    // after the first 120-second period.
    auto [sender, receiver] = base::channel::unbounded<WorkerCommand>();
    (void)sender.try_send(WorkerCommand{});
    inner->commands = sender;

    std::weak_ptr<ServiceState> weak = inner->state;
    ServiceState* raw = inner->state.get();
    inner->pool = std::make_unique<service::ConnectionPool>(
        raw->config.max_connections, raw->config.max_per_address, [raw](Stream s, const SocketAddress& remote) {
            if (auto st = service::round::accept_connection(std::move(s), remote, *raw); !st) {
                VLOG_INFO("veltrana_clipboard_sync::service::round", "incoming connection ended",
                          base::log::field("error", st.error().to_string()),
                          base::log::field("address", remote.to_string()));
            }
        });
    service::ConnectionPool* pool = inner->pool.get();
    auto stop = inner->stop;
    // This thread owns the listening descriptor from here on and closes it when the loop ends.
    inner->threads.emplace_back([listen_fd, stop, pool] {
        while (!stop->load(std::memory_order_relaxed)) {
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            const int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
            if (fd < 0) {
                // These three codes mean that nothing is waiting or a signal came in; other errors
                // are logged. Both cases pause, so a lasting error does not spin the loop.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    VLOG_WARN("veltrana_clipboard_sync::service", "accept failed",
                              base::log::field("error", platform::IoError::from_errno(errno).to_string()));
                }
                std::this_thread::sleep_for(accept_pause);
                continue;
            }
            Stream s(fd);
            auto remote = detail::from_sockaddr(from);
            if (!remote) continue;
            if (!pool->offer(std::move(s), *remote)) {
                VLOG_INFO("veltrana_clipboard_sync::service", "connection refused, too many at once", base::log::field("address", remote->to_string()));
            }
        }
        ::close(listen_fd);
    });
    inner->threads.emplace_back(
        [receiver = std::move(receiver), sender, stop, state = inner->state]() mutable {
            service::worker::run(std::move(receiver), std::move(sender), stop, std::move(state));
        });
    if (discovery) {
        inner->threads.emplace_back([d = std::move(discovery), stop, sender, state = inner->state]() mutable {
            d->run(*state, sender, *stop);
        });
    }
    return SyncHandle(std::move(inner));
}

}  // namespace veltrana::clipboard_sync
