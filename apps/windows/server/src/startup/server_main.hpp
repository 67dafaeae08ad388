#pragma once
// The engine process from its command line to its exit code: environment,
// configuration, logging, the assembly of the engine and its settings.
//
// With "--check" the process stops once the engine is assembled and
// reports what it found; that is how an installation is verified without a
// text service attached.

#include <span>
#include <string_view>

namespace veltrana::server::startup {

// `args` without the program path.
int server_main(std::span<const std::string_view> args);

}  // namespace veltrana::server::startup
