#pragma once
// A client end of the engine's Unix-domain socket for the tests.

#include "veltrana-testing/unix_socket.hpp"

namespace veltrana::server::test_support {

using veltrana::testing::connect_to;

}  // namespace veltrana::server::test_support
