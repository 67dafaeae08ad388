#pragma once
// Reading the tables of a shape-code scheme. Only the scheme slot calls this,
// and only when something the tables depend on changed.

#include <filesystem>
#include <memory>
#include <string>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/code_schemes.hpp"

namespace veltrana::platform::code_schemes::entry {

// The scheme's table with each code-words dictionary merged in; a dictionary
// that fails is logged and left out, a failing table fails the load.
base::Result<LoadedScheme, std::string> load(const SchemeEntry& entry);

// A code table from a kind-8 container (its TEXT section) or a text file.
scheme::Opened<scheme::CodeTable> read_code_table(const std::filesystem::path& path);

}  // namespace veltrana::platform::code_schemes::entry
