// Who the text service agrees to talk to: the socket file must be ours, the
// peer must run as us, and from the engine's own executable.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "connection/connection.hpp"
#include "host/memory_host.hpp"
#include "log/log.hpp"
#include "pipe/pipe.hpp"
#include "pipe/socket_channel.hpp"
#include "veltrana-platform/pipe/identity.hpp"

namespace veltrana::tsf {
namespace {

namespace fs = std::filesystem;
namespace identity = platform::pipe::identity;

// Resolves the link in /proc to the real path of the test binary. The listening sockets below
// belong to this process, so this is the path the peer check should find behind them.
fs::path own_executable() { return fs::canonical("/proc/self/exe"); }

// A private runtime folder for the test, as XDG_RUNTIME_DIR, with a
// listening socket at the pipe's path served by this very process.
class RuntimeFolder {
public:
    RuntimeFolder() {
        // mkdtemp writes the final name over the X characters, so it needs a buffer of its own
        // that it may change.
        std::string pattern = (fs::temp_directory_path() / "veltrana-conn-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Copied before setenv, because the pointer from getenv may not outlive a change of the
        // variable.
        if (old) old_ = old;
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (listener_ >= 0) ::close(listener_);
        // A variable that was not set before is removed again, as unset and empty are different
        // states for later tests.
        if (old_) {
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        std::error_code ec;
        // The form with an error code does not throw, which a destructor must not do.
        fs::remove_all(dir_, ec);
    }

    fs::path socket_path() const {
        auto sid = identity::current_user_sid();
        auto path = identity::pipe_socket_path(*sid);
        EXPECT_TRUE(path);
        return *path;
    }

    // Returns void because the ASSERT macros leave the function with a plain return. They end only
    // listen(), not the test that called it.
    void listen() {
        const fs::path path = socket_path();
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies one byte less than the field holds; the address was zeroed, so the text stays
        // terminated even when the path is cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The kernel completes up to a backlog of connections by itself, so the tests can open
        // pipes in a single thread although nobody accepts them.
        ASSERT_EQ(::listen(listener_, 8), 0);
    }

    const fs::path& dir() const { return dir_; }
    int listener() const { return listener_; }

private:
    fs::path dir_;
    std::optional<std::string> old_;
    int listener_ = -1;
};

TEST(SocketIdentity, OwnEngineIsAccepted) {
    RuntimeFolder folder;
    folder.listen();
    auto channel = pipe::open_pipe(own_executable());
    ASSERT_TRUE(channel) << channel.error();

    // The same file named with redundant components.
    const fs::path roundabout = own_executable().parent_path() / "." / ".." /
                                own_executable().parent_path().filename() / own_executable().filename();
    EXPECT_TRUE(pipe::open_pipe(roundabout));
}

TEST(SocketIdentity, RefusedPeersAndFiles) {
    {
        RuntimeFolder folder;
        // Nothing listens and no file exists, so the system's own error text comes through. The
        // refusals below all share one other text.
        auto missing = pipe::open_pipe(own_executable());
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    }
    {
        // A socket of ours served by another program.
        RuntimeFolder folder;
        folder.listen();
        // The socket is good and the user is right; only the expected path differs from the
        // executable of this process.
        auto other = pipe::open_pipe("/usr/bin/veltrana-server");
        ASSERT_FALSE(other);
        EXPECT_EQ(other.error(), "the pipe server is not our veltrana-server");
    }
    {
        // Not a socket at all.
        RuntimeFolder folder;
        std::ofstream(folder.socket_path()) << "x";
        auto file = pipe::open_pipe(own_executable());
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error(), "the pipe server is not our veltrana-server");
    }
    {
        // A link to a socket, even to a good one.
        RuntimeFolder folder;
        folder.listen();
        const fs::path real = folder.dir() / "real";
        fs::rename(folder.socket_path(), real);
        // The link leads to our own socket, served by the right program, so only the link itself
        // can be the reason for the refusal.
        fs::create_symlink(real, folder.socket_path());
        auto link = pipe::open_pipe(own_executable());
        ASSERT_FALSE(link);
        EXPECT_EQ(link.error(), "the pipe server is not our veltrana-server");
    }
    // Giving a file to another user takes root, so this case runs only there and is passed over
    // for other users.
    if (::geteuid() == 0) {
        // A socket file that another user owns.
        RuntimeFolder folder;
        folder.listen();
        ASSERT_EQ(::chown(folder.socket_path().c_str(), 12345, 12345), 0);
        auto foreign = pipe::open_pipe(own_executable());
        ASSERT_FALSE(foreign);
        EXPECT_EQ(foreign.error(), "the pipe server is not our veltrana-server");
    }
}

// Both facts must hold: the flag is true and the owner equals the expected 1000. A socket owned by
// root, uid 0, is refused like that of any other stranger.
TEST(SocketIdentity, SocketFileRule) {
    const struct {
        pipe::SocketFileFacts facts;
        bool ok;
    } cases[] = {
        {{true, 1000}, true},
        {{true, 1001}, false},
        {{true, 0}, false},
        {{false, 1000}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(pipe::socket_file_acceptable(c.facts, 1000), c.ok);
}

TEST(SocketIdentity, PeerChecks) {
    int fds[2];
    // Both ends are made by this process, so the peer seen through fds[0] is the test itself, with
    // its own user and executable.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    const auto uid = static_cast<std::uint32_t>(::geteuid());
    EXPECT_TRUE(pipe::check_server_identity(fds[0], own_executable(), uid));
    // One thing wrong at a time: first the user with the right program, then the program with the
    // right user. Either alone is enough to refuse.
    EXPECT_FALSE(pipe::check_server_identity(fds[0], own_executable(), uid + 1));
    EXPECT_FALSE(pipe::check_server_identity(fds[0], "/bin/sh", uid));
    // Not a socket: no peer to examine.
    EXPECT_FALSE(pipe::check_server_identity(-1, own_executable(), uid));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SocketIdentity, SameExecutable) {
    const fs::path self = own_executable();
    EXPECT_TRUE(pipe::same_executable(self, self));
    EXPECT_TRUE(pipe::same_executable(self, self.parent_path() / "." / self.filename()));
    EXPECT_FALSE(pipe::same_executable(self, "/bin/sh"));
    // Neither exists: their texts decide, letter case included.
    EXPECT_TRUE(pipe::same_executable("/nowhere/a/../veltrana-server", "/nowhere/veltrana-server"));
    // The dots are folded before comparing, so a/.. vanished in the line above, but letters are
    // compared as they are: V and v make two different files.
    EXPECT_FALSE(pipe::same_executable("/nowhere/Veltrana-Server", "/nowhere/veltrana-server"));
    EXPECT_FALSE(pipe::same_executable("", ""));
}

// The whole way, over a real socket: open, verify, open the session, one key.
TEST(SocketIdentity, ConnectsToAServedSocket) {
    namespace protocol = platform::pipe::protocol;
    RuntimeFolder folder;
    folder.listen();
    std::vector<protocol::ClientMessage> received;
    // Plays the engine for a single connection. It borrows folder and received by reference, so it
    // has to be joined before either goes away.
    std::thread engine([&] {
        const int fd = ::accept(folder.listener(), nullptr, nullptr);
        ASSERT_GE(fd, 0);
        platform::pipe::FdStream stream(fd);
        for (;;) {
            auto message = platform::pipe::read_frame<protocol::ClientMessage>(stream);
            // Leaves on an error as well as on a clean end of the stream; the client closing its
            // side is what normally ends the loop.
            if (!message || !*message) break;
            received.push_back(**message);
            protocol::ServerMessage reply;
            if (std::holds_alternative<protocol::OpenSession>((*message)->value)) {
                reply.value = protocol::SessionOpened{1, protocol::default_input_settings()};
            } else if (std::holds_alternative<protocol::Key>((*message)->value)) {
                protocol::KeyResult result;
                result.commit = "嗯";
                reply.value = result;
            } else {
                // Messages other than these two are noted but get no answer.
                continue;
            }
            ASSERT_TRUE(platform::pipe::write_frame(stream, reply));
        }
        ::close(fd);
    });

    {
        log::ScopedCapture log;
        host::MemoryHost host;
        host.open_pipe_with = [] { return pipe::open_pipe(own_executable()); };
        // No engine can be started from here, so a connection can only come from the socket
        // already listening.
        host.launch_server_with = [] { return launch::LaunchOutcome::Refused; };
        TextService service(host);
        ASSERT_TRUE(connection::ensure_connected(service)) << (log.lines().empty() ? "" : log.lines().back());
        auto borrowed = service.connection->borrow();
        ASSERT_TRUE(borrowed);
        auto key = pipe::send_key(*borrowed, protocol::KeyEvent{65, U'a', {}});
        ASSERT_TRUE(key) << key.error().to_string();
        EXPECT_EQ(std::get<protocol::KeyResult>(key->value).commit, "嗯");
    }
    // The block above has to end first: it destroys the service and with it the connection, which
    // lets the engine's loop finish. Inside the block this join would wait forever. After it,
    // received can be read without a lock.
    engine.join();
    // Exactly the open and the key, in that order; connecting sends nothing else that the engine
    // would have noted.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(std::get<protocol::OpenSession>(received[0].value).session, 4242u);
}

}  // namespace
}  // namespace veltrana::tsf
