#include "jobs/links.hpp"

#include <string>

namespace veltrana::settings::links {

namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Unreserved, reserved and the percent sign: every character an address
// may hold as written. Blanks, quotes, angle brackets, backslashes, control
// and non-ASCII bytes are not among them.
bool uri_char(char c) {
    if (ascii_letter(c) || ascii_digit(c)) return true;
    constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(c) != std::string_view::npos;
}

}  // namespace

bool is_plain_https_url(std::string_view url) {
    if (url.size() < 8 || !url.starts_with("https://")) return false;
    for (char c : url) {
        if (!uri_char(c)) return false;
    }
    const std::string_view rest = url.substr(8);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    // A port would let a link reach any service of a host.
    if (authority.find(':') != std::string_view::npos) return false;
    const std::string_view host = authority;
    std::string lowered(host);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::size_t labels = 0;
    std::string_view last;
    std::string_view rest_host = lowered;
    for (;;) {
        const std::size_t dot = rest_host.find('.');
        const std::string_view label = rest_host.substr(0, dot);
        if (label.empty() || label.starts_with("xn--")) return false;
        for (char c : label) {
            if (!ascii_letter(c) && !ascii_digit(c) && c != '-') return false;
        }
        ++labels;
        last = label;
        if (dot == std::string_view::npos) break;
        rest_host = rest_host.substr(dot + 1);
    }
    if (labels < 2) return false;
    for (char c : last) {
        if (!ascii_digit(c)) return true;
    }
    return false;
}

}  // namespace veltrana::settings::links
