/*
 * Builds a plain-text description of the machine and session from uname, an os-release file and
 * environment variables. A source that is missing or fails yields "unknown", so report still gives
 * its five lines.
 */
#include <cstdlib>
#include <sys/utsname.h>

#include "settings/actions.hpp"
#include "settings/version.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-base/text/trim.hpp"

namespace veltrana::settings::system_info {

namespace {

// os-release is a few hundred bytes; anything far larger is not one.
constexpr std::size_t max_os_release_bytes = 64 * 1024;

std::string locale_name() {
    // LC_ALL overrides LC_MESSAGES, which overrides LANG, as in POSIX locale lookup; a variable
    // set to an empty text counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(name); v && *v) return v;
    }
    return "unknown";
}

std::string scale_text() {
    for (const char* name : {"GDK_SCALE", "QT_SCALE_FACTOR"}) {
        if (const char* v = std::getenv(name); v && *v) return v;
    }
    return "unknown";
}

}  // namespace

std::optional<std::string> os_release_value(std::string_view text, std::string_view key) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        line = base::text::trim(line);
        // The '=' must follow the key directly, so "VERSION" does not match a VERSION_ID line; the
        // size test keeps the index in range.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            std::string_view value = line.substr(key.size() + 1);
            // Only a matching pair of quotes is taken off, and a lone quote is left alone because
            // the size is below 2. Escapes inside stay as written.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            if (value.empty()) return std::nullopt;
            return std::string(value);
        }
        // The last line may lack a newline; without this stop, end + 1 would wrap npos to 0 and
        // scan the text again for ever.
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return std::nullopt;
}

std::string report(const std::filesystem::path& os_release) {
    std::string machine = "unknown";
    std::string kernel = "unknown";
    if (struct utsname u {}; ::uname(&u) == 0) {
        machine = u.machine;
        kernel = u.release;
    }
    std::string product = "unknown";
    std::string version = "unknown";
    if (auto text = base::file::read_regular(os_release, max_os_release_bytes)) {
        product = os_release_value(*text, "PRETTY_NAME").value_or("unknown");
        version = os_release_value(*text, "VERSION_ID").value_or("unknown");
    }
    std::string out;
    out += "veltrana " + std::string(app_version) + "\n";
    out += "os linux " + machine + "\n";
    out += "product " + product + ", version " + version + ", kernel " + kernel + "\n";
    out += "locale " + locale_name() + "\n";
    out += "display scale " + scale_text() + "\n";
    return out;
}

}  // namespace veltrana::settings::system_info
