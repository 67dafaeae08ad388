#pragma once
// One blocking HTTP exchange, for the cloud client and the update check:
// every request has its own deadline over the whole exchange, follows at
// most a bounded number of redirects (never from https down to http) and
// stops reading a body past its byte cap, so neither a slow nor a huge
// answer can hold a worker thread or its memory.

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::platform::net {

struct HttpRequest {
    enum class Method : std::uint8_t { Get, Post };

    Method method = Method::Get;
    std::string url;
    // Sent as given; the caller keeps secrets out of anything it logs.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string user_agent;
    // The whole exchange: connecting, sending, the head and the body.
    std::uint64_t timeout_ms = 20000;
    long max_redirects = 10;
    std::size_t max_body_bytes = std::size_t{2} << 20;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

struct HttpError {
    enum class Kind : std::uint8_t { Transport, Timeout, TooLarge };

    Kind kind = Kind::Transport;
    // The client's own description; never holds a header or a body.
    std::string message;
};

// Any status comes back as a response; only a failed exchange is an error.
base::Result<HttpResponse, HttpError> send(const HttpRequest& request);

// The host of "scheme://[user@]host[:port]/…" (an IPv6 address without its
// brackets); empty when there is none.
std::string_view url_host(std::string_view url);

// True when the URL's host is 127.0.0.0/8, ::1 or "localhost".
bool is_loopback_url(std::string_view url);

// Whether a secret such as an API key may be sent to the URL: https, or
// plain http to this machine only (anything else would carry the key and
// the typed text in the clear). Letter case of the scheme is ignored.
bool may_carry_secret(std::string_view url);

}  // namespace veltrana::platform::net
