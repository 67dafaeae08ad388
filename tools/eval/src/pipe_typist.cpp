// Our engine behind its socket, as the text service meets it: one session,
// a Key frame per letter answered by its KeyResult (the round trip is the
// timed step), and Escape between lines, which ends the composition without
// committing anything, so a running engine learns nothing from the set.
// With a program given, a private engine process is started on fresh user
// folders and stopped at the end.
#include "typist.hpp"

#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/pipe/server_message.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veltrana::tools::eval {

namespace {

namespace fs = std::filesystem;
namespace identity = platform::pipe::identity;
namespace protocol = platform::pipe::protocol;
namespace pipe = platform::pipe;
using protocol::ClientMessage;

constexpr std::uint64_t session_number = 1;
constexpr std::uint32_t vk_escape = 0x1B;

int connect_to(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits until the reply's first bytes are in. A read blocked on a Unix
// stream socket is also woken each time the engine takes a request off the
// socket (the kernel tells the sender there is room again); on a shared
// processor that wake-up preempts the engine for nothing, a wake-up and two
// switches a key. A wait for input only is not woken by it. A front end waits in its event
// loop, not in a read, so this is the wait it sees.
bool wait_for_reply(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&waiting, 1, -1);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

class PipeTypist final : public Typist {
public:
    PipeTypist(int fd, pid_t server, bool owned)
        : fd_(fd), stream_(fd), reader_(stream_), server_(server), owned_(owned) {}
    ~PipeTypist() override {
        (void)pipe::write_frame(stream_, ClientMessage{protocol::CloseSession{session_number}});
        ::close(fd_);
        if (owned_ && server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }

    // Sends one request and reads its reply; none when the engine failed.
    std::optional<protocol::ServerMessage> ask(const ClientMessage& message) {
        if (!pipe::write_frame(stream_, message) || !reply_ready()) return std::nullopt;
        auto body = pipe::read_frame_body(reader_);
        if (!body || !*body) return std::nullopt;
        last_body_ = std::move(**body);
        auto decoded = protocol::decode_server_message(last_body_);
        if (!decoded) return std::nullopt;
        return std::move(*decoded);
    }

    void begin_line() override {
        protocol::KeyEvent event;
        event.virtual_key = vk_escape;
        (void)ask(ClientMessage{protocol::Key{session_number, event}});
        // The engine frees the ended composition after that reply, while a
        // front end's user is still reaching for the next letter. Here the
        // letter follows at once and, on a shared processor, would pay for
        // that freeing, which the in-process typist does before its line
        // too. The engine finishes what a reply left before it serves the
        // next request, so a second Escape, with nothing left to end, comes
        // back once the engine is idle.
        (void)ask(ClientMessage{protocol::Key{session_number, event}});
    }
    void type(char letter) override {
        protocol::KeyEvent event;
        event.virtual_key = static_cast<std::uint32_t>(letter - 'a' + 0x41);
        event.character = static_cast<char32_t>(letter);
        if (!pipe::write_frame(stream_, ClientMessage{protocol::Key{session_number, event}}) || !reply_ready()) {
            failed_ = true;
            return;
        }
        auto body = pipe::read_frame_body(reader_);
        if (!body || !*body) {
            failed_ = true;
            return;
        }
        last_body_ = std::move(**body);
    }
    std::vector<std::string> candidates(std::size_t n) override {
        std::vector<std::string> out;
        if (failed_) return out;
        auto decoded = protocol::decode_server_message(last_body_);
        if (!decoded) return out;
        const auto* reply = std::get_if<protocol::KeyResult>(&decoded->value);
        if (reply == nullptr) return out;
        for (const protocol::Candidate& c : reply->frame.candidates.items) {
            if (out.size() == n) break;
            out.push_back(c.text);
        }
        return out;
    }
    std::optional<int> engine_pid() override { return server_ > 0 ? std::optional<int>(server_) : std::nullopt; }

    bool failed() const { return failed_; }

private:
    // A reply already read in part is not waited for again.
    bool reply_ready() { return reader_.buffered() > 0 || wait_for_reply(fd_); }

    int fd_;
    pipe::FdStream stream_;
    // The reply's prefix and body come in with one read.
    pipe::ReadAhead reader_;
    pid_t server_;
    bool owned_;
    bool failed_ = false;
    std::string last_body_;
};

// Starts the program on user and runtime folders under `home`; the socket
// path it will serve, or an error.
base::Result<fs::path, std::string> start_server(const fs::path& program, const fs::path& home,
                                                 const fs::path& resources, pid_t& pid) {
    const fs::path runtime = home / "run";
    std::vector<std::string> env = platform::user_dirs::private_environment(home, resources);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        pid = -1;
        return base::err("cannot start " + path);
    }
    auto name = identity::pipe_name(identity::sid_from_uid(static_cast<std::uint32_t>(::getuid())));
    if (!name) return base::err(std::string("no pipe name"));
    return runtime / *name;
}

}  // namespace

TypistResult make_pipe_typist(const TypistSetup& setup) {
    pid_t server = -1;
    fs::path socket;
    const bool owned = setup.server_program.has_value();
    if (owned) {
        auto path = start_server(*setup.server_program, setup.user_folder, setup.resources, server);
        if (!path) return base::err("pipe: " + path.error());
        socket = *path;
    } else if (setup.socket) {
        socket = *setup.socket;
    } else {
        auto path = identity::pipe_socket_path(identity::sid_from_uid(static_cast<std::uint32_t>(::getuid())));
        if (!path) return base::err("pipe: no socket path: " + path.error().to_string());
        socket = *path;
    }

    // The start-up is timed to the first connection, so the socket is
    // tried often.
    int fd = -1;
    const auto until = std::chrono::steady_clock::now() + (owned ? std::chrono::minutes(2) : std::chrono::seconds(0));
    while (true) {
        fd = connect_to(socket);
        if (fd >= 0 || std::chrono::steady_clock::now() >= until) break;
        if (owned && ::waitpid(server, nullptr, WNOHANG) == server) {
            return base::err(std::string("pipe: the engine ended during start-up"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (fd < 0) {
        if (owned) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        return base::err("pipe: cannot connect to " + socket.string());
    }
    if (!owned) {
        // The peer's process, for its memory.
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0) server = peer.pid;
    }
    auto typist = std::make_unique<PipeTypist>(fd, server, owned);
    auto opened = typist->ask(
        ClientMessage{protocol::OpenSession{session_number, std::string("veltrana-eval"), protocol::protocol_version}});
    if (!opened) return base::err(std::string("pipe: no answer to OpenSession"));
    return std::unique_ptr<Typist>(std::move(typist));
}

}  // namespace veltrana::tools::eval
