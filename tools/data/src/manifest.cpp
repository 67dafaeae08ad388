// manifest ROOT OUT FILE...: the installation's manifest, every FILE (inside
// ROOT) with its size and checksum, written to OUT through a temporary file,
// so that the engine can tell a damaged data file from the one built here.
#include "command.hpp"
#include "common.hpp"

#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/fs_util.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrana::tools::data {
namespace {

namespace fs = std::filesystem;
namespace manifest = platform::data_manifest;

int run_manifest(std::span<const std::string_view> args) {
    if (args.size() < 3) return usage_error("manifest ROOT OUT FILE...");
    const fs::path root(args[0]);
    const fs::path out(args[1]);
    std::vector<fs::path> files(args.begin() + 2, args.end());
    // Sorted and without repeats, so that the text only changes with a file.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    auto entries = manifest::compute(root, files);
    if (!entries) return fail("manifest: %s", entries.error().c_str());
    if (auto written = platform::fs_util::write_atomically(out, manifest::format(*entries)); !written) {
        return fail("manifest: %s: %s", out.c_str(), written.error().to_string().c_str());
    }
    // Installation data is read by every user's engine, unlike the private
    // user files the shared writer makes.
    std::error_code ec;
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, ec);
    if (ec) return fail("manifest: %s: %s", out.c_str(), ec.message().c_str());
    std::printf("manifest: %zu files\n", entries->size());
    return 0;
}

const CommandRegistration reg{{"manifest", "ROOT OUT FILE...", &run_manifest}};

}  // namespace
}  // namespace veltrana::tools::data
