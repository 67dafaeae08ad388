/*
 * Accepts pipe clients, gives each a detached thread and carries its requests to a handler and the
 * replies back. start_pipe_server binds the listeners and starts one accept_loop per listener;
 * accept_one checks the user, puts the connection on probation in the watch and starts the thread,
 * which runs serve_client. There client_read_loop reads, admits, handles and answers one frame at
 * a time, and afterwards the client's remaining sessions are closed. The threads share one
 * Service, held by shared pointer, so it outlives the PipeServer while a client is still being
 * served.
 */
#include "ipc/pipe_server.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "ipc/unix_listener.hpp"
#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/log.hpp"

namespace veltrana::server::ipc {

namespace log = base::log;
namespace identity = platform::pipe::identity;
using base::err;
using platform::IoError;
using platform::pipe::ByteStream;
using platform::pipe::FrameError;
using platform::pipe::protocol::ClientMessage;
using platform::pipe::protocol::CloseSession;

// Turns the worker's queue into a blocking call: the client thread sends its message with the
// sending end of a fresh channel and waits on the other end. A channel per request keeps the
// replies of different client threads apart.
Handler work_channel_handler(WorkSender work) {
    return [work = std::move(work)](ClientMessage message) mutable -> base::Result<Reply, WorkerGone> {
        auto [reply_tx, reply_rx] = base::channel::unbounded<Reply>();
        if (!work.send(WorkerEvent{WorkItem{std::move(reply_tx), std::move(message)}})) return err(WorkerGone{});
        auto reply = reply_rx.recv();
        // A channel that ends without a reply is reported like a failed send, so the caller has
        // one case to handle.
        if (!reply) return err(WorkerGone{});
        return std::move(*reply);
    };
}

namespace pipe {

namespace {

// Hands back the prefix bytes already taken, then reads on from the stream,
// so that the shared frame reader sees the whole frame.
class ReplayStream final : public ByteStream {
public:
    // Both arguments are only referred to, so the stream and the taken bytes must outlive this
    // object.
    ReplayStream(ByteStream& inner, std::span<const char> taken) : inner_(inner), taken_(taken) {}
    base::Result<std::size_t, IoError> read(std::span<char> buffer) override {
        if (taken_.empty()) return inner_.read(buffer);
        // A read may return fewer bytes than asked for: with 4 bytes taken and a buffer of 10 it
        // gives 4, and the next read goes to the inner stream.
        const std::size_t n = std::min(buffer.size(), taken_.size());
        std::memcpy(buffer.data(), taken_.data(), n);
        taken_ = taken_.subspan(n);
        return n;
    }
    base::Result<std::size_t, IoError> write(std::span<const char> bytes) override { return inner_.write(bytes); }

private:
    ByteStream& inner_;
    std::span<const char> taken_;
};

void set_reply_session(platform::pipe::protocol::ServerMessage& reply, std::uint64_t session) {
    std::visit([&](auto& m) { m.session = session; }, reply.value);
}

std::atomic<RequestProbe> probe_slot{nullptr};

}  // namespace

void set_request_probe(RequestProbe probe) { probe_slot.store(probe); }

// The pointer is loaded once into a local, so a probe removed by another thread between the test
// and the call cannot turn into a null call.
void probe_request(ProbeSite site, const ClientMessage& request) {
    if (RequestProbe probe = probe_slot.load(std::memory_order_relaxed)) probe(site, request);
}

// Reads the length prefix itself, for two reasons: the frame's deadline can start at its first
// bytes, and a size above `limit` is refused before any of the body is read. The rest is left to
// the shared frame reader. An empty optional means the client has ended the stream.
base::Result<std::optional<ClientMessage>, FrameError> read_request(ByteStream& stream, std::size_t limit,
                                                                     ConnectionWatch::Entry* watch) {
    std::array<char, 4> prefix{};
    std::size_t have = 0;
    while (have < prefix.size()) {
        auto n = stream.read(std::span<char>(prefix).subspan(have));
        if (!n) return err(FrameError(FrameError::Io{std::move(n).error()}));
        // The end of the stream, perhaps in the middle of the prefix; the shared reader is given
        // what came and decides whether that is a clean end.
        if (*n == 0) break;
        // Only the first bytes start the clock, so a proven client may stay idle between frames
        // for as long as it likes.
        if (have == 0 && watch != nullptr) watch->frame_started();
        have += *n;
    }
    if (have == prefix.size()) {
        // The prefix is little-endian: bytes 10 27 00 00 in hex give 16 + 39 * 256 = 10000. The
        // casts to unsigned keep bytes of 0x80 and above from being sign-extended.
        const std::size_t size = static_cast<std::uint8_t>(prefix[0]) | static_cast<std::uint8_t>(prefix[1]) << 8 |
                                 static_cast<std::uint8_t>(prefix[2]) << 16 |
                                 static_cast<std::size_t>(static_cast<std::uint8_t>(prefix[3])) << 24;
        if (size > limit) return err(FrameError(FrameError::TooLarge{size}));
    }
    ReplayStream replay(stream, std::span<const char>(prefix.data(), have));
    auto request = platform::pipe::read_frame<ClientMessage>(replay);
    // Done for a failed read as well; for the first frame this leaves the deadline standing until
    // proven() is called.
    if (watch != nullptr) watch->frame_done();
    return request;
}

// Serves one client until it ends. Success covers a clean end, a refusal and a worker that is
// gone; an error means that reading or writing a frame failed.
base::Result<void, FrameError> client_read_loop(ByteStream& connection, SessionTable& sessions, const Handler& handler,
                                                const ConnectionHooks& hooks) {
    platform::pipe::ReadAhead stream(connection);
    bool admitted_once = false;
    bool proven = false;
    // Replies are written here one after another; a page's frame takes a
    // few KB, and an unusually large one is not kept.
    constexpr std::size_t kept_reply_bytes = 0x10000;
    std::string reply_body;
    for (;;) {
        // The small limit holds until a message has been forwarded, not just until a frame has
        // been read: a skipped message leaves it in force for the next one.
        auto request =
            read_request(stream, admitted_once ? platform::pipe::max_frame_size : first_frame_limit, hooks.watch);
        if (!request) return err(std::move(request).error());
        if (!*request) return {};
        probe_request(ProbeSite::ClientThread, **request);
        if (!proven) {
            // Asked once, after the first whole frame. It comes before the watch is told, so a
            // refused connection never leaves probation; the refusal is logged by the hook, hence
            // the plain return.
            if (hooks.on_proven && !hooks.on_proven()) return {};
            if (hooks.watch != nullptr) hooks.watch->proven();
            proven = true;
        }
        auto admission = sessions.admit(std::move(**request));
        if (std::holds_alternative<SessionTable::Skip>(admission)) continue;
        if (std::holds_alternative<SessionTable::Refuse>(admission)) {
            VLOG_WARN("veltrana_server::ipc", "Client used a session it never opened, disconnecting");
            return {};
        }
        admitted_once = true;
        auto& forward = std::get<SessionTable::Forward>(admission);
        auto reply = handler(std::move(forward.message));
        if (!reply) return {};
        // Not every message has an answer; an empty reply writes nothing.
        if (!*reply) continue;
        // The reply goes out under the session number the client uses, whatever the handler put
        // there.
        set_reply_session(**reply, forward.client_session);
        // A client that stops reading would hold this thread in the write
        // for good: the reply is a frame under way, due within the frame
        // time like any other, or the watch cuts the connection.
        if (hooks.watch != nullptr) hooks.watch->frame_started();
        auto written = platform::pipe::write_frame(stream, **reply, reply_body);
        // Swapped with an empty string because clear() would keep the memory. After a reply of
        // 200,000 bytes the buffer is above 65,536 and is given back; smaller ones are reused.
        if (reply_body.capacity() > kept_reply_bytes) std::string().swap(reply_body);
        if (hooks.watch != nullptr) hooks.watch->frame_done();
        if (!written) return err(std::move(written).error());
        if (hooks.replied) hooks.replied();
    }
}

// Runs the read loop and cleans up after it, whichever way it ended. The caller still owns the
// stream and closes it afterwards.
void serve_client(ByteStream& stream, const Handler& handler, SessionIds& ids, const ConnectionHooks& hooks) {
    SessionTable sessions(ids);
    base::Result<void, FrameError> ended;
    // The fault is logged by the guard; the connection ends here and what
    // it opened is closed below as after any other end.
    const bool faulted = !log::run_guarded([&] { ended = client_read_loop(stream, sessions, handler, hooks); });
    // Looked at before `ended`, because a cut shows up in the loop as an ended stream or a failed
    // read or write and would otherwise be logged as such.
    const ConnectionWatch::Cut cut = hooks.watch != nullptr ? hooks.watch->cut() : ConnectionWatch::Cut::None;
    if (faulted) {
        VLOG_WARN("veltrana_server::ipc::pipe", "Pipe client dropped after a fault in its thread");
    } else if (cut != ConnectionWatch::Cut::None) {
        // Expected of idle and stalled clients, which may come by the
        // hundred: not worth a warning each.
        VLOG_DEBUG("veltrana_server::ipc::pipe", "Pipe client cut off",
                   log::field("reason", cut == ConnectionWatch::Cut::Late ? "frame_late" : "made_room"));
    } else if (!ended) {
        const std::string why = ended.error().to_string();
        VLOG_WARN("veltrana_server::ipc::pipe", "Reading from the pipe client failed", log::field("error", why));
    }
    // Sessions the client left open are closed through the same handler as its own requests, and
    // the replies are dropped.
    for (std::uint64_t id : sessions.drain()) {
        bool worker_gone = false;
        // Guarded one by one: a fault in closing one session leaves worker_gone false and the rest
        // are still closed.
        log::run_guarded([&] { worker_gone = !handler(ClientMessage{CloseSession{id}}); });
        if (worker_gone) break;  // nothing more to tell it
    }
    VLOG_DEBUG("veltrana_server::ipc::pipe", "Pipe client disconnected");
}

namespace {

// A connection and its place in the watch, which goes first: the watch may
// cut the connection until then.
struct Watched {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<ConnectionWatch::Entry> entry;
    Watched() = default;
    Watched(std::unique_ptr<Connection> c, std::unique_ptr<ConnectionWatch::Entry> e)
        : connection(std::move(c)), entry(std::move(e)) {}
    Watched(Watched&&) = default;
    // The defaulted assignment would replace the members in the order of declaration and destroy
    // the connection while the watch could still cut it.
    Watched& operator=(Watched&& other) noexcept {
        entry = std::move(other.entry);
        connection = std::move(other.connection);
        return *this;
    }
    ~Watched() { entry.reset(); }
};

// The connection counted against the limits, or the refusal logged.
bool count_in(const Service& service, std::uint32_t pid, std::unique_ptr<ClientCounter::Admission>& admission) {
    auto acquired = service.counter->acquire(pid);
    if (acquired.admission) {
        admission = std::move(acquired.admission);
        return true;
    }
    if (acquired.refusal == ClientCounter::Refusal::Process) {
        VLOG_WARN("veltrana_server::ipc::pipe", "Client process has too many pipe connections, refusing",
                  log::field("pid", static_cast<std::int64_t>(pid)));
    } else {
        VLOG_WARN("veltrana_server::ipc::pipe", "Too many pipe connections, refusing",
                  log::field("pid", static_cast<std::int64_t>(pid)),
                  log::field("limit", static_cast<std::int64_t>(service.counter->open())));
    }
    return false;
}

}  // namespace

// Starting from 0 the waits are 10, 20, 40, 80, 160, 320 and 640 ms, then 1000 ms from there on.
std::chrono::milliseconds next_backoff(std::chrono::milliseconds current) {
    using std::chrono::milliseconds;
    if (current < milliseconds(10)) return milliseconds(10);
    return std::min(current * 2, milliseconds(1000));
}

namespace {

// One accept and what follows it; false when the loop is to end.
bool accept_one(Listener& listener, const std::shared_ptr<Service>& service, const AcceptOptions& options,
                std::chrono::milliseconds& backoff) {
    auto accepted = listener.accept();
    if (!accepted) {
        const AcceptFailure& failure = accepted.error();
        if (failure.kind == AcceptFailure::Kind::Closed) return false;
        const std::string why = failure.error.to_string();
        if (failure.kind == AcceptFailure::Kind::Lasting) {
            VLOG_ERROR("veltrana_server::ipc::pipe", "Creating a pipe instance failed, no longer accepting",
                       log::field("error", why), log::field("pipe", listener.name()));
            // Only a lasting failure is passed on; a closed listener ends the loop silently, since
            // that is how stop() ends it.
            if (options.on_lost) options.on_lost(failure.error);
            return false;
        }
        // One client's failed attempt (or a passing shortage of
        // descriptors or memory) must not end the service.
        backoff = next_backoff(backoff);
        VLOG_WARN("veltrana_server::ipc::pipe", "Accepting a pipe client failed, retrying", log::field("error", why),
                  log::field("pipe", listener.name()),
                  log::field("retry_ms", static_cast<std::int64_t>(backoff.count())));
        if (options.sleep) options.sleep(backoff);
        return true;
    }
    // Any accepted client, even one turned away below, resets the wait for the next failure.
    backoff = std::chrono::milliseconds(0);
    std::unique_ptr<Connection> connection = std::move(*accepted);
    const std::uint32_t pid = connection->peer_pid();

    // Before a single byte is read: a client of another user learns
    // nothing and costs nothing.
    if (!identity::verify_pipe_client(connection->handle(), service->user)) {
        VLOG_WARN("veltrana_server::ipc::pipe", "Pipe client is not the server's user, disconnecting",
                  log::field("pid", static_cast<std::int64_t>(pid)));
        return true;
    }

    // Counted only once it has sent a whole frame: until then it is on
    // probation, where idle ones make room for newcomers and time out.
    ConnectionWatch::Admitted watched;
    if (service->watch) {
        // The watch keeps the address of the connection object, which stays the same when the
        // owning pointer moves into the thread.
        watched = service->watch->admit(*connection, pid);
        if (watched.made_room_from) {
            VLOG_DEBUG("veltrana_server::ipc::pipe", "Too many pipe clients without a first frame, cutting the oldest",
                       log::field("pid", static_cast<std::int64_t>(*watched.made_room_from)));
        }
    }
    // std::thread throws std::system_error when the system cannot start another thread; caught
    // here, it costs this client and not the acceptor.
    try {
        std::thread(log::guarded([service, pid, client = Watched{std::move(connection), std::move(watched.entry)}]() mutable {
            std::unique_ptr<ClientCounter::Admission> admission;
            ConnectionHooks hooks;
            hooks.watch = client.entry.get();
            // Filled from inside serve_client but owned by this thread's function, so the share
            // lasts until the connection has been closed.
            hooks.on_proven = [&] { return count_in(*service, pid, admission); };
            hooks.replied = service->replied;
            serve_client(client.connection->stream(), service->handler, *service->ids, hooks);
            // First the entry leaves the watch, then the connection closes, and only then is the
            // share given back. The counter therefore never shows fewer connections than are still
            // open.
            client = Watched{};
            admission.reset();
        })).detach();
    } catch (const std::system_error& e) {
        // The connection goes with the failed lambda.
        const std::string why = e.what();
        VLOG_WARN("veltrana_server::ipc::pipe", "Starting a pipe client thread failed, dropping the client",
                  log::field("error", why), log::field("pid", static_cast<std::int64_t>(pid)));
    }
    return true;
}

}  // namespace

void accept_loop(Listener& listener, const std::shared_ptr<Service>& service, const AcceptOptions& options) {
    std::chrono::milliseconds backoff{0};
    for (;;) {
        // Stays true when accept_one throws before returning, so a fault leads to another attempt
        // after a wait.
        bool go_on = true;
        // A fault (an exception) with one client, or in the listener, is
        // logged by the guard and costs that attempt only.
        if (!log::run_guarded([&] { go_on = accept_one(listener, service, options, backoff); })) {
            backoff = next_backoff(backoff);
            if (options.sleep) options.sleep(backoff);
        }
        if (!go_on) return;
    }
}

void exit_on_lost_acceptor(const IoError& error) {
    const std::string why = error.to_string();
    VLOG_ERROR("veltrana_server::ipc::pipe", "The pipe can accept no more clients, exiting", log::field("error", why));
    // std::_Exit runs no destructors or exit handlers, so the log has to be written out first.
    log::flush();
    std::_Exit(1);
}

}  // namespace pipe

PipeServer::~PipeServer() { stop(); }

// Closing comes first because it wakes the blocked accept(); joining before that would wait
// forever. Client threads are detached and not waited for. A second call finds the lists empty and
// does no harm.
void PipeServer::stop() {
    for (auto& listener : listeners_) listener->close();
    for (auto& thread : acceptors_) {
        if (thread.joinable()) thread.join();
    }
    acceptors_.clear();
    listeners_.clear();
    // After the joins, when no acceptor can admit another connection to the watch.
    if (service_ && service_->watch) service_->watch->stop();
}

base::Result<std::unique_ptr<PipeServer>, IoError> start_pipe_server(PipeServerOptions options) {
    auto main = pipe::UnixListener::bind(options.main_path);
    // Returned before any thread exists, so a failed start leaves nothing to stop.
    if (!main) return err(std::move(main).error());

    std::unique_ptr<PipeServer> server(new PipeServer());
    server->service_ = std::make_shared<pipe::Service>(pipe::Service{
        std::move(options.user), std::move(options.handler), options.ids,
        options.counter ? std::move(options.counter) : pipe::ClientCounter::create(),
        pipe::ConnectionWatch::start(options.watch), std::move(options.replied)});
    server->listeners_.push_back(std::shared_ptr<pipe::Listener>(std::move(*main)));

    if (options.legacy_path) {
        auto legacy = pipe::UnixListener::bind(*options.legacy_path);
        if (!legacy) {
            const std::string why = legacy.error().to_string();
            const std::string name = options.legacy_path->string();
            VLOG_WARN("veltrana_server::ipc::pipe",
                      "Legacy named pipe unavailable; apps still running an old DLL reconnect only after a restart",
                      log::field("error", why), log::field("pipe", name));
        } else {
            server->listeners_.push_back(std::shared_ptr<pipe::Listener>(std::move(*legacy)));
        }
    }

    pipe::AcceptOptions main_options{options.sleep, options.on_main_lost ? options.on_main_lost
                                                                         : pipe::exit_on_lost_acceptor};
    // The legacy pipe serves only old text services; losing it is logged by
    // its acceptor and the engine goes on.
    pipe::AcceptOptions legacy_options{options.sleep, {}};
    // Every listener is in the list before the first acceptor starts. Index 0 is the main pipe,
    // the only one given the handler for a lost listener.
    for (std::size_t i = 0; i < server->listeners_.size(); ++i) {
        auto listener = server->listeners_[i];
        server->acceptors_.emplace_back(log::guarded([listener, service = server->service_,
                                                      accept = i == 0 ? main_options : legacy_options] {
            pipe::accept_loop(*listener, service, accept);
        }));
        if (i == 0) {
            VLOG_INFO("veltrana_server::ipc::pipe", "Named pipe listening", log::field("pipe", listener->name()));
        } else {
            VLOG_INFO("veltrana_server::ipc::pipe", "Legacy named pipe listening",
                      log::field("pipe", listener->name()));
        }
    }
    return server;
}

}  // namespace veltrana::server::ipc
