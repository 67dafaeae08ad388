#pragma once
// Whether a web address that came with downloaded data (an author's link in
// the dictionary index) may be shown as a link and handed to the system's
// opener: plain https, an ordinary ASCII host name of at least two labels
// (no user part, no IP address, no punycode), an optional numeric port,
// and nothing outside the characters RFC 3986 allows in an address.

#include <string_view>

namespace veltrana::settings::links {

bool is_plain_https_url(std::string_view url);

}  // namespace veltrana::settings::links
