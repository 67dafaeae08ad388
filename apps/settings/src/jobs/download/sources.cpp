/*
 * Builds the lists of base addresses for downloads. raw_sources and sources both ask
 * mirror_override first: an accepted mirror replaces the two code hosts entirely, otherwise each
 * list holds one base per host. The environment is read anew on each call and nothing is stored.
 */
#include "jobs/download/sources.hpp"

#include <cstdlib>

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-platform/net/http.hpp"

#define LOG_TARGET "veltrana_settings::download"

namespace veltrana::settings::jobs::download {

namespace log = base::log;

namespace {

constexpr std::string_view host_a = "https://gitee.com";
constexpr std::string_view host_b = "https://github.com";
constexpr std::string_view host_b_raw = "https://raw.githubusercontent.com";
constexpr std::string_view account = "veltrana";

std::string repository(bool dictionary_repository) {
    return dictionary_repository ? "veltrana-dicts" : "veltrana-models";
}

}  // namespace

bool allowed_address(const std::string& url) {
    if (url.starts_with("https://")) return true;
    return url.starts_with("http://") && platform::net::is_loopback_url(url);
}

std::optional<std::string> mirror_override() {
    const char* value = std::getenv("VELTRANA_DOWNLOAD_MIRROR");
    if (!value) return std::nullopt;
    std::string mirror(value);
    if (!base::text::is_valid_utf8(mirror)) return std::nullopt;
    while (!mirror.empty() && mirror.back() == '/') mirror.pop_back();
    // A value made of slashes alone is empty by now and counts as unset.
    if (mirror.empty()) return std::nullopt;
    if (!allowed_address(mirror + "/")) {
        VLOG_WARN(LOG_TARGET, "download mirror ignored: it must use https unless it is this computer",
                  log::field("mirror", mirror));
        return std::nullopt;
    }
    return mirror;
}

std::vector<std::string> raw_sources(bool dictionary_repository) {
    // The mirror is used as it stands, without account, repository or branch, so dictionaries and
    // models share one base.
    if (auto mirror = mirror_override()) return {*mirror};
    const std::string path = "/" + std::string(account) + "/" + repository(dictionary_repository);
    return {std::string(host_a) + path + "/raw/main", std::string(host_b_raw) + path + "/main"};
}

std::vector<std::string> sources(bool dictionary_repository) {
    if (auto mirror = mirror_override()) return {*mirror};
    const std::string path = "/" + std::string(account) + "/" + repository(dictionary_repository);
    return {std::string(host_a) + path + "/releases/download", std::string(host_b) + path + "/releases/download"};
}

}  // namespace veltrana::settings::jobs::download
