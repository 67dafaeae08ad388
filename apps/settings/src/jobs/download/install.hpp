#pragma once
// The download job: the manifest from every host at once, then each part in
// turn, streamed into the joined archive with its own SHA-256 and the
// archive's computed as the bytes arrive (nothing of a part is held in
// memory, whatever size the manifest claims), each part tried on every host
// in turn; then the archive's digest is checked and only then is anything
// unpacked. Every place written, renamed or removed is checked to lie inside
// the downloads folder first.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "jobs/download/request.hpp"
#include "jobs/download/status.hpp"
#include "veltrana-base/result.hpp"

namespace veltrana::settings::jobs::download {

// Runs the whole job; the failure text in the user's language otherwise
// (cancelled_text when cancelled).
base::Result<void, std::string> install(const DownloadRequest& request, const std::filesystem::path& downloads,
                                        SharedDownload& shared);

// The manifest and the parts into the temporary folder; the joined
// archive's path.
base::Result<std::filesystem::path, std::string> fetch_parts(const DownloadRequest& request,
                                                             const std::filesystem::path& temp,
                                                             SharedDownload& shared);

// The download thread's body: install, log, and the final status.
void run_thread(const DownloadRequest& request, const std::filesystem::path& downloads,
                const std::shared_ptr<SharedDownload>& shared);

}  // namespace veltrana::settings::jobs::download
