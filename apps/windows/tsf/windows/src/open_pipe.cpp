// The pipe layer's entry on Windows: the engine is the program beside the DLL.

#include "module.hpp"
#include "named_pipe.hpp"

namespace veltrana::tsf::pipe {

base::Result<std::unique_ptr<Channel>, std::string> open_pipe(const std::filesystem::path& expected_server) {
    auto name = win::own_pipe_name();
    if (!name) return base::err(std::move(name).error());
    return win::open_named_pipe(*name, expected_server);
}

base::Result<std::unique_ptr<Channel>, std::string> open_pipe() {
    const std::wstring dll = win::module_path();
    const auto slash = dll.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return base::err(std::string(server_not_located));
    return open_pipe(std::filesystem::path(dll.substr(0, slash + 1) + L"veltrana-server.exe"));
}

}  // namespace veltrana::tsf::pipe
