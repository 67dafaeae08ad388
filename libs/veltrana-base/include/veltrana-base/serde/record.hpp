#pragma once
// The declared shape of a record, shared by the TOML and JSON record readers.

#include <cstddef>
#include <span>
#include <string_view>

namespace veltrana::base::serde {

// The name and declared fields of a record; `fields` must outlive the read
// (a static array of the reader is the usual owner).
struct RecordShape {
    std::string_view name;
    std::span<const std::string_view> fields;
    // The array form must hold at least this many elements, else
    // "invalid length N, expected struct X with M elements".
    std::size_t required_elements = 0;
};

}  // namespace veltrana::base::serde
