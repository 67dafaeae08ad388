#pragma once
// The network layer of the downloads and the dictionary index, on libcurl:
// one small file with a size cap, the rule that asks several sources at
// once and keeps the first acceptable answer, a streamed body for the parts
// of a download, and the texts a failed request is shown with.
//
// Every request: 15 s to connect, at most 30 s without a byte arriving, no
// overall limit (a large part may take long); https only, or http to this
// computer; redirects only to https.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::settings::jobs::download::fetch {

// The largest small file (index or manifest): reading stops at one byte more.
inline constexpr std::size_t max_small_file = 524'288;

struct Failure {
    enum class Kind : std::uint8_t { Timeout, Status, Network, Unreachable, TooLarge, Stopped };
    Kind kind = Kind::Network;
    long status = 0;
    std::string message;
};

// "download.timeout", "download.status", "download.network",
// "download.unreachable", "download.manifest_too_large".
std::string error_text(const Failure& failure);

// Readies the HTTP client; "download.cant_start" with the reason otherwise.
base::Result<void, std::string> build_client();

// One small file: its body, or the failure text.
base::Result<std::string, std::string> fetch_manifest(const std::string& url);

// Accepts a body (none) or says why not (the failure text to report).
using Accept = std::function<std::optional<std::string>(std::string_view body, std::size_t source)>;

struct Accepted {
    std::size_t source = 0;  // position of the address in the list
    std::string body;
};

// Asks every address at once and takes the answers as they finish: the
// first body `accept` takes ends the fetch (the others are abandoned);
// otherwise the text of the last failure, "download.unreachable" for no
// address at all. Each failure is logged.
base::Result<Accepted, std::string> fetch_first(const std::vector<std::string>& urls, const Accept& accept);

// fetch_first after readying the client (a failure there is its text).
base::Result<Accepted, std::string> fetch_first_blocking(const std::vector<std::string>& urls, const Accept& accept);

// A body handed over piece by piece; `on_data` returns false to stop the
// transfer, which then ends as Kind::Stopped.
using OnData = std::function<bool(std::string_view piece)>;
std::optional<Failure> stream(const std::string& url, const OnData& on_data);

}  // namespace veltrana::settings::jobs::download::fetch
