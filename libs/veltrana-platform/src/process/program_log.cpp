#include "veltrana-platform/process/program_log.hpp"

#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::platform::process {

base::log::Guard start_logging(const ProgramLog& log) {
    base::log::Options options;
    options.program = log.program;
    options.file_suffix = "log";
    options.keep_files = 7;
    options.default_filter = log.default_filter;
    options.console = log.console;
    if (auto dir = user_dirs::log_dir(); dir && fs_util::create_private_dirs(*dir)) {
        options.directory = *dir;
    } else {
        options.console = log.without_folder;
    }
    return base::log::init(options);
}

}  // namespace veltrana::platform::process
