/*
 * Names the words file that belongs to a model and condenses the state of a list of source files
 * into one line of text, so that a changed size or modification second gives a different stamp.
 */
#include "veltrana-platform/model_words.hpp"

#include <chrono>
#include <cstdint>
#include <system_error>

namespace veltrana::platform::model_words {

namespace fs = std::filesystem;

fs::path path(const fs::path& model) {
    fs::path out = model;
    // Only the last extension goes: `a.b.bin` becomes `a.b.words.vt`.
    out.replace_extension("words.vt");
    return out;
}

std::string source_stamp(const std::vector<fs::path>& sources) {
    std::string out = "v" + std::to_string(stamp_version);
    for (const auto& source : sources) {
        std::uintmax_t size = 0;
        std::int64_t seconds = 0;
        std::error_code size_error, time_error;
        auto file_size = fs::file_size(source, size_error);
        auto modified = fs::last_write_time(source, time_error);
        // Both numbers come from one metadata read there; a file without
        // metadata counts as 0 for both.
        if (!size_error && !time_error) {
            size = file_size;
            auto since_epoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
            seconds = std::max<std::int64_t>(0, std::chrono::floor<std::chrono::seconds>(since_epoch).count());
        }
        // A 120-byte file adds `/120-1700000000`. Paths are not part of it, but the order of
        // `sources` is.
        out += "/" + std::to_string(size) + "-" + std::to_string(seconds);
    }
    return out;
}

}  // namespace veltrana::platform::model_words
