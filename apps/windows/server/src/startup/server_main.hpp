#pragma once
// The engine process from its command line to its exit code: environment,
// configuration, logging, the single-instance lock, the assembly of the
// engine and its settings, the dispatch state, and last the pipe service,
// which keeps the main thread until SIGTERM or SIGINT stops it.
//
// With "--check" the process stops once the engine is assembled and
// reports what it found; that is how an installation is verified without a
// text service attached. The check fails when the configured dictionary did
// not assemble (even if the sample stood in) or when a file the data build's
// manifest lists is missing or differs; each reason is logged and printed to
// the standard error. "--theme-preview <folder>" as the first argument is
// the theme preview mode.
//
// Exit codes: 0 after an orderly stop, a check that passed and when another
// engine already runs; 1 when no dictionary can be assembled, a check
// failed or the pipe cannot be served; 2 for "--theme-preview" without a
// folder.

#include <span>
#include <string_view>

namespace veltrana::server::startup {

// `args` without the program path.
int server_main(std::span<const std::string_view> args);

}  // namespace veltrana::server::startup
