#include "startup/env_file.hpp"

#include "veltrana-base/file/read.hpp"

#include <cstdlib>

namespace veltrana::server::startup {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool valid_name(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_env_text(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.starts_with("export ")) line = trim(line.substr(7));
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        if (!valid_name(name) || value.find('\0') != std::string_view::npos) continue;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        out.emplace_back(std::string(name), std::string(value));
    }
    return out;
}

EnvFileOutcome load_env_file(const fs::path& path) {
    EnvFileOutcome outcome;
    auto text = base::file::read_regular(path, max_env_file_bytes);
    if (!text) {
        if (!text.error().is_not_found()) outcome.refused = text.error().describe();
        return outcome;
    }
    for (const auto& [name, value] : parse_env_text(*text)) {
        if (std::getenv(name.c_str()) != nullptr) continue;
        if (::setenv(name.c_str(), value.c_str(), 0) == 0) ++outcome.set;
    }
    return outcome;
}

}  // namespace veltrana::server::startup
