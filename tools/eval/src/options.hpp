#pragma once
// The command line of veltrana-eval, read into one value so that every
// option's checks can be tested without running an engine.

#include "typist.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::tools::eval {

struct Options {
    bool help = false;
    bool peers = false, pipe = false;
    std::optional<std::string> only, errors_path, json_path, keys_path, set_path, child;
    std::size_t runs = 1, jobs = 1, starts = 2;
    TypistSetup setup;
};

// The options, or the message of the first one that is wrong (for the usage
// text). `resources` is the folder used unless --resources names another.
base::Result<Options, std::string> parse_options(std::span<const std::string_view> args,
                                                 std::filesystem::path resources);

}  // namespace veltrana::tools::eval
