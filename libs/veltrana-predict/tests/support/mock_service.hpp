#pragma once
// The shared loopback chat-completions service under the name these tests
// use.

#include "veltrana-testing/chat_service.hpp"

namespace veltrana::predict::testing {
using namespace veltrana::testing::chat;
}  // namespace veltrana::predict::testing
