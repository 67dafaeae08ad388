#pragma once
// A model download: a gzip-compressed tar archive, extracted into a folder
// of our own. Entries that could reach outside that folder or point
// elsewhere (absolute names, "..", symbolic and hard links) and anything but
// plain files and folders are refused, which fails the whole extraction.

#include <cstdint>
#include <filesystem>
#include <string>

#include "veltrana-base/result.hpp"

namespace veltrana::settings::jobs::download {

struct ExtractLimits {
    std::uint64_t bytes = std::uint64_t{4} << 30;
    std::uint64_t entries = 100'000;
};

// Extracts `archive` into `folder` (which must exist and is expected to be
// empty); the error text otherwise, in the tar reader's words.
base::Result<void, std::string> extract_tar_gz(const std::filesystem::path& archive,
                                               const std::filesystem::path& folder, ExtractLimits limits = {});

}  // namespace veltrana::settings::jobs::download
