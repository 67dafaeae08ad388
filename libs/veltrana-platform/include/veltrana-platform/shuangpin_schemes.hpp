#pragma once
// The catalogue of user shuangpin layouts: scheme folders (<id>/scheme.toml
// with type = "shuangpin") in the built-in scheme folder and in the user's
// roaming/custom/schemes. A user folder with the id of a built-in one takes
// its place. Nothing is cached: every look-up reads the folders again, so an
// edited scheme.toml applies at the next configuration reload.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/scheme/shuangpin_layout.hpp"
#include "veltrana-platform/scheme_file.hpp"

namespace veltrana::platform::shuangpin_schemes {

struct SchemeEntry {
    std::string id;    // the folder's name
    std::string name;  // `name` trimmed, or the id when that is blank
    scheme_file::SchemeMeta meta;
    std::shared_ptr<const scheme::ShuangpinLayout> layout;
};

// `custom` is roaming/custom ("schemes" is joined to it); `builtin` is the
// built-in scheme folder, scanned directly. Built-in schemes by id, those the
// user overrides in place, then the user's other schemes by id.
std::vector<SchemeEntry> load_dir(const std::optional<std::filesystem::path>& custom,
                                  const std::optional<std::filesystem::path>& builtin);

// The first catalogue entry with exactly this id.
std::optional<SchemeEntry> find(std::string_view id, const std::optional<std::filesystem::path>& custom,
                                const std::optional<std::filesystem::path>& builtin);

// One scheme folder; none (with a warning where the folder is meant as a
// shuangpin scheme but is wrong) when it is not a usable one.
std::optional<SchemeEntry> read_scheme(const std::filesystem::path& folder);

// The layout a scheme file describes, under the scheme's id; the failure text
// otherwise. Syllables the layout cannot type are logged, not refused.
base::Result<std::shared_ptr<const scheme::ShuangpinLayout>, std::string> build_layout(
    std::string_view id, const scheme_file::ShuangpinSchemeFile& file);

}  // namespace veltrana::platform::shuangpin_schemes
