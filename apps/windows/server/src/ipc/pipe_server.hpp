#pragma once
// The engine's side of the pipe: acceptors that admit only the engine's own
// user within the connection limits, and one thread per connection that reads
// request frames, maps the client's session numbers to the engine's, hands
// each request to the handler and writes its reply.
//
// The handler stands between the connection threads and the engine; it is
// called from every connection's thread, one request per connection at a
// time, and blocks until the reply (or its absence) is known.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "ipc/client_counter.hpp"
#include "ipc/connection_watch.hpp"
#include "ipc/listener.hpp"
#include "ipc/session_table.hpp"
#include "ipc/work.hpp"
#include "veltrana-base/channel/channel.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

namespace veltrana::server::ipc {

// The engine side no longer takes requests, or no longer takes this
// connection's (the worker dropped its request after a fault).
struct WorkerGone {};
using Handler = std::function<base::Result<Reply, WorkerGone>(platform::pipe::protocol::ClientMessage)>;

// A handler that sends each request as a WorkItem and waits, without a
// deadline, for its reply.
Handler work_channel_handler(WorkSender work);

namespace pipe {

// Until a connection's first message is admitted it may send only frames this
// small: an unchecked client cannot make the engine hold a large body.
inline constexpr std::size_t first_frame_limit = 0x10000;

// One request: none at a clean end; TooLarge above `limit` with no body read.
// `watch`, when given, learns when the frame's first bytes arrive and when
// it has been read.
base::Result<std::optional<platform::pipe::protocol::ClientMessage>, platform::pipe::FrameError> read_request(
    platform::pipe::ByteStream& stream, std::size_t limit, ConnectionWatch::Entry* watch = nullptr);

// Where a request probe is shown a request: on the client thread that has
// just read it, and on the worker loop before the request is dispatched.
enum class ProbeSite : std::uint8_t { ClientThread, WorkerLoop };

// A look at each request, before anything is done with it there. The engine
// sets none: it is how the program's tests plant a fault in a client thread
// or in the worker loop.
using RequestProbe = void (*)(ProbeSite, const platform::pipe::protocol::ClientMessage&);
void set_request_probe(RequestProbe probe);
// Shows the request to the probe, if one is set.
void probe_request(ProbeSite site, const platform::pipe::protocol::ClientMessage& request);

// What a connection's loop tells whoever watches over it; both optional.
struct ConnectionHooks {
    ConnectionWatch::Entry* watch = nullptr;
    // Called once the first frame has been read whole; false ends the
    // connection before that frame is handled.
    std::function<bool()> on_proven;
    // Called after each reply has been written whole.
    std::function<void()> replied;
};

// Reads, admits, hands on and answers requests until the stream ends, a frame
// fails, a session is misused or the worker is gone. Sessions still in the
// table afterwards are the caller's to close.
base::Result<void, platform::pipe::FrameError> client_read_loop(platform::pipe::ByteStream& stream,
                                                                SessionTable& sessions, const Handler& handler,
                                                                const ConnectionHooks& hooks = {});

// client_read_loop on a connection, then every session it left open is
// closed through the handler. A fault (an exception) while serving ends this
// connection only: it is logged, and the sessions are closed all the same.
void serve_client(platform::pipe::ByteStream& stream, const Handler& handler, SessionIds& ids,
                  const ConnectionHooks& hooks = {});

struct AcceptOptions {
    // The pause before retrying after a failed accept; tests pass one that
    // does not sleep.
    std::function<void(std::chrono::milliseconds)> sleep;
    // Called once when the listener can accept no more.
    std::function<void(const platform::IoError&)> on_lost;
};

// What the acceptors and their connection threads share.
struct Service {
    platform::pipe::identity::UserSid user;
    Handler handler;
    SessionIds* ids = nullptr;
    // Counts the connections that have proven themselves.
    std::shared_ptr<pipe::ClientCounter> counter;
    // Watches the others, and frames under way; none: nothing is timed.
    std::shared_ptr<pipe::ConnectionWatch> watch;
    // After each reply written; may be empty.
    std::function<void()> replied = {};
};

// Accepts until the listener is closed or lost; a fault with one client is
// logged and costs that client only. Each client is checked to
// run as `service->user` before anything is read from it, put on probation
// with the watch, and served on a thread of its own; it is counted against
// the connection limits once its first frame has arrived whole.
void accept_loop(Listener& listener, const std::shared_ptr<Service>& service, const AcceptOptions& options);

// Back-off after failed accepts: 10 ms doubling up to 1 s.
std::chrono::milliseconds next_backoff(std::chrono::milliseconds current);

// Ends the process, so that the next client starts a new engine.
[[noreturn]] void exit_on_lost_acceptor(const platform::IoError& error);

}  // namespace pipe

struct PipeServerOptions {
    std::filesystem::path main_path;
    std::optional<std::filesystem::path> legacy_path;
    platform::pipe::identity::UserSid user;
    Handler handler;
    // After each reply written, on the connection's thread; may be empty.
    std::function<void()> replied;
    SessionIds* ids = &process_session_ids();
    std::shared_ptr<pipe::ClientCounter> counter;  // a fresh one when null
    std::function<void(std::chrono::milliseconds)> sleep;
    // The main acceptor lost for good; exit_on_lost_acceptor when empty.
    std::function<void(const platform::IoError&)> on_main_lost;
    pipe::ConnectionWatch::Limits watch;
};

// The running acceptors. Going away closes the listeners, waits for the
// acceptors and removes the socket files; connections already open go on.
class PipeServer {
public:
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    ~PipeServer();

    void stop();
    bool has_legacy() const { return listeners_.size() > 1; }
    const std::shared_ptr<pipe::ClientCounter>& counter() const { return service_->counter; }
    const std::shared_ptr<pipe::ConnectionWatch>& watch() const { return service_->watch; }

private:
    friend base::Result<std::unique_ptr<PipeServer>, platform::IoError> start_pipe_server(PipeServerOptions options);
    PipeServer() = default;
    std::shared_ptr<pipe::Service> service_;
    std::vector<std::shared_ptr<pipe::Listener>> listeners_;
    std::vector<std::thread> acceptors_;
};

// Binds the main socket (its failure is returned and nothing is started) and
// the legacy one (its failure is logged and the service goes on without it),
// then starts one acceptor thread per socket.
base::Result<std::unique_ptr<PipeServer>, platform::IoError> start_pipe_server(PipeServerOptions options);

}  // namespace veltrana::server::ipc
