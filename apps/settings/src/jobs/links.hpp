#pragma once
// Whether a web address may be shown as a link and handed to the system's
// opener, whether it came with downloaded data (an author's link in the
// dictionary index) or from the settings' own pages (documentation, the
// web site): plain https, an ordinary ASCII host name of at least two
// labels (no user part, no IP address, no punycode, no port), and nothing
// outside the characters RFC 3986 allows in an address. Nothing a page
// shows can so make the opener reach an unexpected host or service.

#include <string_view>

namespace veltrana::settings::links {

bool is_plain_https_url(std::string_view url);

}  // namespace veltrana::settings::links
