// The named-pipe client against a pipe server in this same program: a
// session opens only on SessionOpened, a server that does not answer costs
// one deadline, and a pipe served by another program is refused.

#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <thread>

#include "checks.hpp"
#include "named_pipe.hpp"
#include "test_pipe_server.hpp"
#include "pipe/pipe.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

namespace {

namespace pipe = veltrana::tsf::pipe;
namespace protocol = veltrana::platform::pipe::protocol;
namespace win = veltrana::tsf::win;

using win_checks::check;

// Runs five tests in turn, most of them pairing a TestServer on its own thread with the client
// code on the main thread. A test builds its server first, so that the pipe exists before the
// client looks for it, then opens a channel and mostly asks for a session. The channel is declared
// after the server and so is destroyed first; the server's destructor then releases and joins the
// thread. Failures are reported through check, and finish turns them into the exit code.
enum class Behaviour { Answer, WrongReply, Silent };

// One client, answered as `behaviour` says; the silent server holds the
// pipe open until `release` is set.
class TestServer {
public:
    // The thread starts in the body, once the event and the pipe it uses are set. The pipe already
    // exists when the constructor returns, so a client need not wait for the thread.
    TestServer(const std::wstring& name, Behaviour behaviour)
        : name_(name),
          release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          pipe_(win::testing::create_engine_pipe(name, 1)) {
        check(pipe_ != INVALID_HANDLE_VALUE, "the test server's pipe is created");
        thread_ = std::thread([this, behaviour] { serve(behaviour); });
    }
    // The order matters: the event ends the wait in serve, the late connection ends a pending
    // ConnectNamedPipe, and the handles are closed only after the join because the thread uses
    // both.
    ~TestServer() {
        SetEvent(release_);
        // A client that never came: connect once so that the server's wait
        // ends (the attempt fails harmlessly when one did come).
        HANDLE late = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (late != INVALID_HANDLE_VALUE) CloseHandle(late);
        thread_.join();
        CloseHandle(pipe_);
        CloseHandle(release_);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

private:
    void serve(Behaviour behaviour) {
        // A client may connect between the pipe's creation and this call. Windows then reports
        // ERROR_PIPE_CONNECTED, which counts as success here.
        if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
        win::testing::ServerStream stream(pipe_);
        auto request = veltrana::platform::pipe::read_frame<protocol::ClientMessage>(stream);
        // Both the read and the frame inside it must be present before the message is examined; a
        // client that leaves without sending gives false.
        const bool opened = request && *request && std::holds_alternative<protocol::OpenSession>((*request)->value);
        // The answer echoes the session number of the request. The wrong reply carries 7, the
        // number the tests pass to open_session, so its kind is what sets it apart.
        if (behaviour == Behaviour::Answer && opened) {
            (void)veltrana::platform::pipe::write_frame(
                stream, protocol::ServerMessage{protocol::SessionOpened{std::get<protocol::OpenSession>((*request)->value).session, {}}});
        } else if (behaviour == Behaviour::WrongReply) {
            (void)veltrana::platform::pipe::write_frame(stream, protocol::ServerMessage{protocol::Committed{7, "x"}});
        }
        // Disconnecting discards whatever the client has not read yet, and would look like a
        // broken pipe rather than silence. The client's deadline must therefore fall within these
        // ten seconds.
        WaitForSingleObject(release_, 10000);
        DisconnectNamedPipe(pipe_);
    }

    std::wstring name_;
    HANDLE release_;
    HANDLE pipe_;
    std::thread thread_;
};

std::filesystem::path own_program() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(std::wstring(path, length));
}

void session_opens_on_session_opened() {
    auto name = win::own_pipe_name();
    check(static_cast<bool>(name), "the pipe name is built");
    if (!name) return;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    check(name->rfind(L"\\\\.\\pipe\\veltrana-S-1-", 0) == 0, "the pipe name is the per-user pipe");
    TestServer server(*name, Behaviour::Answer);
    auto channel = win::open_named_pipe(*name, own_program());
    check(static_cast<bool>(channel), "the pipe of our own user and program is accepted");
    if (!channel) {
        std::printf("  %s\n", channel.error().c_str());
        return;
    }
    auto settings = pipe::open_session(**channel, 7, std::string("test.exe"));
    check(static_cast<bool>(settings), "SessionOpened opens the session");
}

void another_reply_is_a_failed_session() {
    const std::wstring name = L"\\\\.\\pipe\\veltrana-test-wrong-reply";
    TestServer server(name, Behaviour::WrongReply);
    auto channel = win::open_named_pipe(name, own_program());
    check(static_cast<bool>(channel), "the wrong-reply server is reached");
    if (!channel) return;
    auto settings = pipe::open_session(**channel, 7, std::nullopt);
    check(!static_cast<bool>(settings), "a reply other than SessionOpened fails the session");
    // Both failures leave the session unopened; this tells a refused reply from a deadline that
    // ran out.
    if (!settings) check(!settings.error().missed_deadline(), "the wrong reply is not a time-out");
}

void silent_server_costs_one_deadline() {
    const std::wstring name = L"\\\\.\\pipe\\veltrana-test-silent";
    TestServer server(name, Behaviour::Silent);
    auto channel = win::open_named_pipe(name, own_program());
    check(static_cast<bool>(channel), "the silent server is reached");
    if (!channel) return;
    auto settings = pipe::open_session(**channel, 7, std::nullopt);
    check(!static_cast<bool>(settings), "a silent server opens no session");
    if (!settings) check(settings.error().missed_deadline(), "the silent server's failure is the deadline");
}

void pipe_of_another_program_is_refused() {
    const std::wstring name = L"\\\\.\\pipe\\veltrana-test-foreign";
    // The server would answer properly, so the expected program path is what must cause the
    // refusal.
    TestServer server(name, Behaviour::Answer);
    auto channel = win::open_named_pipe(name, L"C:\\elsewhere\\veltrana-server.exe");
    check(!static_cast<bool>(channel), "a pipe served by another program is refused");
    if (!channel) check(channel.error() == pipe::foreign_server, "the refusal names the foreign server");
}

void missing_pipe_fails() {
    auto channel = win::open_named_pipe(L"\\\\.\\pipe\\veltrana-test-nobody", own_program());
    check(!static_cast<bool>(channel), "a pipe nobody serves fails to open");
}

}  // namespace

int main() {
    session_opens_on_session_opened();
    another_reply_is_a_failed_session();
    silent_server_costs_one_deadline();
    pipe_of_another_program_is_refused();
    missing_pipe_fails();
    return win_checks::finish("named pipe client: all checks passed");
}
