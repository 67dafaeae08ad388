#pragma once
// The data tool is one program with a subcommand per kind of installation
// file; each command registers itself from its own source file, so the
// program's main knows none of them.

#include <span>
#include <string_view>

namespace veltrana::tools::data {

// Arguments after the command name. Returns the process exit code; a
// command prints its own error to standard error.
using CommandFn = int (*)(std::span<const std::string_view> args);

struct Command {
    std::string_view name;
    std::string_view usage;  // the arguments, as shown by --help
    CommandFn run;
};

// Registers `command` at static-initialisation time:
//   const CommandRegistration reg{{"dict", "IN.tsv OUT.vt", &run_dict}};
struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

std::span<const Command> commands();

}  // namespace veltrana::tools::data
