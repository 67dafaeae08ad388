#pragma once
// The log of one of our programs: a daily file <program>.<date>.log in the
// user's local logs folder, a week of them kept, and a console sink chosen
// by the program.

#include <string>

#include "veltrana-base/log/init.hpp"

namespace veltrana::platform::process {

struct ProgramLog {
    // The files' prefix ("server", "veltrana-settings", ...).
    std::string program;
    // The console beside the file.
    base::log::Console console = base::log::Console::None;
    // The console when there is no logs folder to write to, so that the
    // lines still go somewhere.
    base::log::Console without_folder = base::log::Console::Stderr;
    std::string default_filter = "info";
};

base::log::Guard start_logging(const ProgramLog& log);

}  // namespace veltrana::platform::process
