#include "veltrana-settings-ui/system.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace veltrana::settings_ui {

std::string System::local_date() { return date_text(now()); }

std::vector<std::string> menu_family_names(std::vector<std::string> names) {
    std::erase_if(names, [](const std::string& n) { return n.empty() || n.starts_with('.'); });
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string date_text(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // A local zone that cannot be read must not end the program: UTC will do.
    if (::localtime_r(&t, &parts) == nullptr && ::gmtime_r(&t, &parts) == nullptr) return "1970-01-01";
    // Room for any three ints: an optimised build checks the worst case.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return buf;
}

}  // namespace veltrana::settings_ui
