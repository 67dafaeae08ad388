/*
 * Maps a text table into memory and reports a failed open as an I/O error.
 */
#include "tables/containers.hpp"

#include <system_error>

namespace veltrana::dictionary::tables {

base::Result<base::mmap::MappedFile, DictionaryError> map_text_file(const std::filesystem::path& path) {
    auto file = base::mmap::MappedFile::open(path);
    if (!file) {
        const auto& e = file.error();
        // A nonzero code keeps the system's error; otherwise only the description is left to
        // report.
        if (e.os_code != 0) return base::err(DictionaryError::io(std::error_code(e.os_code, std::system_category())));
        return base::err(DictionaryError::io(e.describe()));
    }
    return std::move(*file);
}

}  // namespace veltrana::dictionary::tables
