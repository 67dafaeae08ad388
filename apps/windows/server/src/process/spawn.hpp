#pragma once
// Starting the engine's sibling programs: no shell, the child with no
// signals blocked and the usual dispositions (the engine blocks its stop
// signals for its own watcher thread), and children the engine does not
// wait for reaped once they end.

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::server::process {

base::Result<pid_t, platform::IoError> spawn(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments);

// A child that is not waited for is still reaped when it ends, so that it
// does not stay behind as a zombie for the engine's whole life.
void reap_when_it_ends(pid_t pid);

// `name` in the folder of the running program.
base::Result<std::filesystem::path, platform::IoError> sibling_program(std::string_view name);

}  // namespace veltrana::server::process
