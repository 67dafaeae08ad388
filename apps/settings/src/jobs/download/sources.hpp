#pragma once
// Where downloads come from: the makers' dictionary and model repositories
// on two code hosts, or one mirror named by VELTRANA_DOWNLOAD_MIRROR. A
// mirror must speak https unless it is this computer (a test's loopback
// server); any other one is ignored with a warning, so that a stray
// variable cannot send downloads over plain http.

#include <optional>
#include <string>
#include <vector>

namespace veltrana::settings::jobs::download {

// The mirror base without trailing "/"; none when unset, empty, not valid
// text or not allowed.
std::optional<std::string> mirror_override();

// Bases for files of the main branch (the dictionary index), host A first.
std::vector<std::string> raw_sources(bool dictionary_repository);
// Bases for release files (manifests and parts), host A first.
std::vector<std::string> sources(bool dictionary_repository);

// Whether an address may be fetched: https, or http to a loopback host.
bool allowed_address(const std::string& url);

}  // namespace veltrana::settings::jobs::download
