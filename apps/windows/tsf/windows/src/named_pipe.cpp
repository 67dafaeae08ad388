#include "named_pipe.hpp"
#include "tsf_host.hpp"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cwctype>

#include "veltrana-platform/pipe/identity.hpp"

namespace veltrana::tsf::win {
namespace {

namespace identity = platform::pipe::identity;
using platform::IoError;

// How long a connection waits for a busy pipe instance before its second
// and last try.
constexpr DWORD busy_wait_ms = 300;

std::string system_text(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (length != 0 && text != nullptr) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        out.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), bytes, nullptr, nullptr);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    }
    LocalFree(text);
    return out + " (os error " + std::to_string(code) + ")";
}

IoError io_error(DWORD code) { return IoError::other(system_text(code)); }

std::wstring widen(const std::string& text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), units);
    return out;
}

// Windows paths compare without regard to letter case.
bool same_path(std::wstring a, std::wstring b) {
    const auto lower = [](std::wstring& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    };
    lower(a);
    lower(b);
    return a == b;
}

bool owned_by(HANDLE pipe, const std::vector<std::uint8_t>& sid) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool same = owner != nullptr && IsValidSid(owner) && GetLengthSid(owner) == sid.size() &&
                      std::equal(sid.begin(), sid.end(), static_cast<const std::uint8_t*>(owner));
    LocalFree(descriptor);
    return same;
}

bool served_by(HANDLE pipe, const std::filesystem::path& expected_server) {
    ULONG server_pid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server_pid)) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server_pid);
    if (process == nullptr) return false;
    wchar_t image[MAX_PATH * 4];
    DWORD length = static_cast<DWORD>(std::size(image));
    const BOOL named = QueryFullProcessImageNameW(process, 0, image, &length);
    CloseHandle(process);
    if (!named || !same_path(std::wstring(image, length), expected_server.wstring())) return false;
    // The one process a window the engine opens may be let to the front for.
    set_engine_process_id(server_pid);
    return true;
}

}  // namespace

NamedPipeChannel::NamedPipeChannel(HANDLE pipe) : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

NamedPipeChannel::~NamedPipeChannel() {
    CloseHandle(pipe_);
    if (event_ != nullptr) CloseHandle(event_);
}

bool NamedPipeChannel::wait_readable(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr)) return true;  // the end reads at once
        if (available > 0) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        Sleep(static_cast<DWORD>(std::clamp<long long>(left, 1, 10)));
    }
}

namespace {

// The milliseconds left until `deadline`; INFINITE without one.
DWORD wait_budget(const std::optional<base::clock::SteadyTime>& deadline) {
    if (!deadline) return INFINITE;
    const auto now = std::chrono::steady_clock::now();
    if (now >= *deadline) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count() + 1;
    return static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}

// Runs one overlapped read or write to its end, or cancels it at the
// deadline. The byte count, or the Windows error (WAIT_TIMEOUT on time-out).
template <typename Start>
base::Result<DWORD, DWORD> overlapped(HANDLE pipe, HANDLE event, const std::optional<base::clock::SteadyTime>& deadline,
                                      Start start) {
    if (event == nullptr) return base::err(DWORD{ERROR_NOT_ENOUGH_MEMORY});
    OVERLAPPED operation{};
    operation.hEvent = event;
    ResetEvent(event);
    if (!start(&operation)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return base::err(error);
    }
    const DWORD waited = WaitForSingleObject(event, wait_budget(deadline));
    if (waited != WAIT_OBJECT_0) {
        // The operation writes into the caller's buffer until it is known to
        // be over, so it is cancelled and then waited for.
        CancelIoEx(pipe, &operation);
        DWORD ignored = 0;
        GetOverlappedResult(pipe, &operation, &ignored, TRUE);
        return base::err(DWORD{WAIT_TIMEOUT});
    }
    DWORD transferred = 0;
    if (!GetOverlappedResult(pipe, &operation, &transferred, FALSE)) {
        const DWORD error = GetLastError();
        if (error != ERROR_MORE_DATA) return base::err(error);
    }
    return transferred;
}

}  // namespace

base::Result<std::size_t, IoError> NamedPipeChannel::read(std::span<char> buffer) {
    if (buffer.empty()) return std::size_t{0};
    const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    auto done = overlapped(pipe_, event_, deadline_, [&](OVERLAPPED* operation) {
        return ReadFile(pipe_, buffer.data(), size, nullptr, operation);
    });
    if (done) return std::size_t{*done};
    const DWORD error = done.error();
    if (error == WAIT_TIMEOUT) return base::err(IoError::other(std::string(pipe::timed_out)));
    // The engine went away: for the reader that is the end of the stream.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_NO_DATA) {
        return std::size_t{0};
    }
    return base::err(io_error(error));
}

base::Result<std::size_t, IoError> NamedPipeChannel::write(std::span<const char> bytes) {
    if (bytes.empty()) return std::size_t{0};
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    auto done = overlapped(pipe_, event_, deadline_, [&](OVERLAPPED* operation) {
        return WriteFile(pipe_, bytes.data(), size, nullptr, operation);
    });
    if (done) return std::size_t{*done};
    if (done.error() == WAIT_TIMEOUT) return base::err(IoError::other(std::string(pipe::timed_out)));
    return base::err(io_error(done.error()));
}

base::Result<std::vector<std::uint8_t>, std::string> own_user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return base::err(system_text(GetLastError()));
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    const BOOL read = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    const DWORD error = GetLastError();
    CloseHandle(token);
    if (!read) return base::err(system_text(error));
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid)) return base::err(std::string("the process token's SID is invalid"));
    const auto* bytes = static_cast<const std::uint8_t*>(sid);
    return std::vector<std::uint8_t>(bytes, bytes + GetLengthSid(sid));
}

base::Result<std::wstring, std::string> own_pipe_name() {
    auto sid = own_user_sid();
    if (!sid) return base::err(std::move(sid).error());
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = 0;
    auto name = identity::pipe_name_for_session(identity::UserSid{std::move(*sid)}, session);
    if (!name) return base::err(name.error().to_string());
    return L"\\\\.\\pipe\\" + widen(*name);
}

base::Result<std::unique_ptr<pipe::Channel>, std::string> open_named_pipe(const std::wstring& pipe_name,
                                                                         const std::filesystem::path& expected_server) {
    auto sid = own_user_sid();
    if (!sid) return base::err(std::move(sid).error());
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Identification only: the server may learn who we are, never act
        // as us.
        handle = CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (handle != INVALID_HANDLE_VALUE) break;
        if (GetLastError() != ERROR_PIPE_BUSY || attempt == 1) return base::err(system_text(GetLastError()));
        WaitNamedPipeW(pipe_name.c_str(), busy_wait_ms);
    }
    auto channel = std::make_unique<NamedPipeChannel>(handle);
    if (!owned_by(handle, *sid) || !served_by(handle, expected_server)) {
        return base::err(std::string(pipe::foreign_server));
    }
    return std::unique_ptr<pipe::Channel>(std::move(channel));
}

}  // namespace veltrana::tsf::win
