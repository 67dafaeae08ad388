#pragma once
// The engine's end of the pipe for the Windows test programs: a pipe made as
// the engine makes it and a stream over it with plain blocking I/O.

#include <windows.h>
#include <sddl.h>

#include <string>

#include "named_pipe.hpp"
#include "veltrana-platform/io_error.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"

namespace veltrana::tsf::win::testing {

class ServerStream final : public platform::pipe::ByteStream {
public:
    explicit ServerStream(HANDLE pipe) : pipe_(pipe) {}
    base::Result<std::size_t, platform::IoError> read(std::span<char> buffer) override {
        DWORD got = 0;
        if (!ReadFile(pipe_, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return std::size_t{0};
        return std::size_t{got};
    }
    base::Result<std::size_t, platform::IoError> write(std::span<const char> bytes) override {
        DWORD put = 0;
        if (!WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr)) {
            return base::err(platform::IoError::other("write failed"));
        }
        return std::size_t{put};
    }

private:
    HANDLE pipe_;
};

// Made as the engine makes its pipe: owned by the user, with the engine's
// protection. INVALID_HANDLE_VALUE when any step fails.
inline HANDLE create_engine_pipe(const std::wstring& name, DWORD instances) {
    auto sid = own_user_sid();
    if (!sid) return INVALID_HANDLE_VALUE;
    auto text = platform::pipe::identity::pipe_security_descriptor(platform::pipe::identity::UserSid{*sid});
    if (!text) return INVALID_HANDLE_VALUE;
    const std::wstring wide(text->begin(), text->end());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(wide.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                   instances, 65536, 65536, 0, &attributes);
    LocalFree(descriptor);
    return pipe;
}

}  // namespace veltrana::tsf::win::testing
