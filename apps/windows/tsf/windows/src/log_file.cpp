// The log file on Windows: opened for appending with read, write and delete
// sharing, so that several hosts write one daily file and a file can be
// moved aside while another host holds it open.

#include <windows.h>

#include "log/log.hpp"

#include <string>

namespace veltrana::tsf::log {

namespace fs = std::filesystem;

namespace {

HANDLE open_for_append(const fs::path& file) {
    return CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file's identity, to tell whether the name still stands for the file
// open here.
bool same_file(HANDLE open_file, const fs::path& name) {
    HANDLE named = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const bool same = GetFileInformationByHandle(open_file, &a) && GetFileInformationByHandle(named, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

}  // namespace

void append_line(const fs::path& file, const fs::path& previous, std::string_view line, std::uint64_t max_bytes) {
    HANDLE handle = open_for_append(file);
    if (handle == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle, &size) && size.QuadPart > 0 &&
        static_cast<std::uint64_t>(size.QuadPart) + line.size() > max_bytes) {
        if (same_file(handle, file)) {
            (void)MoveFileExW(file.c_str(), previous.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
        CloseHandle(handle);
        handle = open_for_append(file);
        if (handle == INVALID_HANDLE_VALUE) return;
    }
    // One write per line: appending writes of several hosts do not mix.
    while (!line.empty()) {
        const DWORD chunk = line.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(line.size());
        DWORD wrote = 0;
        if (!WriteFile(handle, line.data(), chunk, &wrote, nullptr) || wrote == 0) break;
        line.remove_prefix(wrote);
    }
    CloseHandle(handle);
}

std::int64_t process_id() { return static_cast<std::int64_t>(GetCurrentProcessId()); }

LocalTime local_now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    LocalTime time;
    time.year = now.wYear;
    time.month = now.wMonth;
    time.day = now.wDay;
    time.hour = now.wHour;
    time.minute = now.wMinute;
    time.second = now.wSecond;
    time.millisecond = now.wMilliseconds;
    return time;
}

bool may_write_user_log() {
    // An elevated host, or one running as the system account, would write
    // with rights the user lacks into a folder the user controls.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    bool ordinary = false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && !elevation.TokenIsElevated) {
        alignas(TOKEN_USER) unsigned char buffer[256];
        if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer);
            ordinary = !IsWellKnownSid(user->User.Sid, WinLocalSystemSid) &&
                       !IsWellKnownSid(user->User.Sid, WinLocalServiceSid) &&
                       !IsWellKnownSid(user->User.Sid, WinNetworkServiceSid);
        }
    }
    CloseHandle(token);
    return ordinary;
}

}  // namespace veltrana::tsf::log
