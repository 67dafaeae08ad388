#pragma once
// A refused mapping as the models' I/O error.

#include "veltrana-lm/error.hpp"

#include "veltrana-base/mmap/mapped_file.hpp"

namespace veltrana::lm::detail {

inline LmLoadError map_error(const base::mmap::MapError& e) {
    return e.os_code != 0 ? LmLoadError::io_errno(e.os_code) : LmLoadError::io(e.os_message);
}

}  // namespace veltrana::lm::detail
