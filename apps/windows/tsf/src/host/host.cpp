#include "host/host.hpp"

#include <fmt/format.h>

#include "pipe/pipe.hpp"
#include "veltrana-platform/virtual_keys.hpp"

namespace veltrana::tsf::host {

std::string guid_text(const Guid& guid) {
    return fmt::format("{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}", guid.data1,
                       guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                       guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
}

bool is_modifier_key(std::uint32_t virtual_key) {
    namespace vk = platform::vk;
    switch (virtual_key) {
        case vk::shift:
        case vk::control:
        case vk::menu:
        case vk::lwin:
        case vk::rwin:
        case vk::lshift:
        case vk::rshift:
        case vk::lcontrol:
        case vk::rcontrol:
        case vk::lmenu:
        case vk::rmenu:
            return true;
        default:
            return false;
    }
}

base::Result<std::unique_ptr<pipe::Channel>, std::string> Host::open_pipe() { return pipe::open_pipe(); }

launch::LaunchOutcome Host::launch_server() { return launch::launch_server(); }

}  // namespace veltrana::tsf::host
