#include "startup/env_file.hpp"

#include "veltrana-base/file/read.hpp"

namespace veltrana::server::startup {

EnvFileOutcome read_env_file(const std::filesystem::path& path) {
    EnvFileOutcome outcome;
    auto text = base::file::read_regular(path, max_env_file_bytes);
    if (!text) {
        if (!text.error().is_not_found()) outcome.refused = text.error().describe();
        return outcome;
    }
    outcome.assignments = parse_env_text(*text);
    return outcome;
}

std::size_t apply_env_file(const EnvFileOutcome& file, std::string_view key_variable) {
    return platform::config::apply_env(file.assignments, key_variable);
}

}  // namespace veltrana::server::startup
