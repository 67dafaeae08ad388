#pragma once
// E-mail addresses typed in the composition: the address completed with the
// common public mail domains.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::email {

// The public mail domains offered, in the order they are offered.
inline constexpr std::array<std::string_view, 12> mail_domains = {
    "qq.com",      "163.com",     "126.com",    "gmail.com", "outlook.com", "foxmail.com",
    "hotmail.com", "icloud.com",  "sina.com",   "yeah.net",  "139.com",     "yahoo.com",
};

struct EmailCompletion {
    // What is still missing of the domain.
    std::string rest;
    // The whole domain.
    std::string domain;

    friend bool operator==(const EmailCompletion&, const EmailCompletion&) = default;
};

// Longest local part of an address (RFC 5321).
inline constexpr std::size_t max_local_part = 64;

// The completions of the address at the end of `text`, possibly none.
std::vector<EmailCompletion> complete(std::string_view text);

}  // namespace veltrana::core::email
