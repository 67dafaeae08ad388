#include "veltrana-platform/config/env_file.hpp"

#include "veltrana-platform/config/file.hpp"

#include <cstdlib>
#include <system_error>

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::platform::config {

namespace {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The text service's Windows build reads the configuration with this
// library too; only the engine and the settings programs set variables.
// Replaces a value already set: callers that must keep one check first.
bool set_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    return ::_putenv_s(name.c_str(), value.c_str()) == 0;
#else
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
#endif
}

// The variable a .env line assigns, or empty for comments, blanks and lines
// that assign nothing.
std::string_view assigned_name(std::string_view line) {
    std::string_view rest = base::text::trim(line);
    if (rest.starts_with("export ")) rest = base::text::trim_start(rest.substr(7));
    std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return {};
    std::string_view name = base::text::trim(rest.substr(0, eq));
    return is_env_name(name) ? name : std::string_view();
}

}  // namespace

bool is_env_name(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::vector<EnvAssignment> parse_env_text(std::string_view text) {
    std::vector<EnvAssignment> out;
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
        if (!is_env_name(name) || value.find('\0') != std::string_view::npos) continue;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        out.emplace_back(std::string(name), std::string(value));
    }
    return out;
}

bool env_variable_allowed(std::string_view name, std::string_view key_variable) {
    return name == log_filter_variable || (!key_variable.empty() && name == key_variable);
}

std::size_t apply_env(std::span<const EnvAssignment> assignments, std::string_view key_variable) {
    std::size_t set = 0;
    for (const auto& [name, value] : assignments) {
        if (!env_variable_allowed(name, key_variable)) continue;
        if (std::getenv(name.c_str()) != nullptr) continue;
        if (set_variable(name, value)) ++set;
    }
    // The configuration was loaded before the key could be in the
    // environment: the key is a secret of the log from here on.
    if (!key_variable.empty()) {
        if (const char* key = std::getenv(std::string(key_variable).c_str())) register_redacted_secret(key);
    }
    return set;
}

std::string env_text_with(std::string_view text, std::string_view variable, std::string_view value) {
    const std::string line = std::string(variable) + "=\"" + std::string(value) + "\"";
    std::string out;
    bool replaced = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view one = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (assigned_name(one) == variable) {
            // A second assignment of the same variable would win over the
            // first when read in order; only one stays.
            if (!replaced) out += line + "\n";
            replaced = true;
            continue;
        }
        out += one;
        out += '\n';
    }
    if (!replaced) out += line + "\n";
    return out;
}

base::Result<void, std::string> store_api_key(const std::filesystem::path& env_file, std::string_view variable,
                                              std::string_view key) {
    namespace fs = std::filesystem;
    if (!is_env_name(variable)) return base::err("api_key_env is not a variable name: " + std::string(variable));
    std::string current;
    if (auto read = base::file::read_regular(env_file, max_env_file_bytes); read) {
        current = std::move(*read);
    } else if (!read.error().is_not_found()) {
        // A file we cannot read may hold the user's other lines: never
        // replaced by one that lacks them.
        return base::err(read.error().describe());
    }
    const std::string text = env_text_with(current, variable, key);
    if (auto w = fs_util::write_atomically(env_file, text); !w) return base::err(w.error().to_string());
    // The key is a secret: the file is the user's alone, whatever mode an
    // older one had.
    std::error_code ec;
    fs::permissions(fs_util::write_target(env_file), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace, ec);
    if (ec) return base::err(ec.message());
    set_variable(std::string(variable), std::string(key));
    return {};
}

}  // namespace veltrana::platform::config
