#pragma once
// The META section: a small TOML description of a container file.

#include <cstdint>
#include <string>
#include <string_view>

#include "veltrana-base/result.hpp"
#include "veltrana-format/file/error.hpp"

namespace veltrana::format::file {

struct Metadata {
    std::string name{};  // required when reading
    std::string license{};
    std::string attribution{};
    std::string source{};
    std::string version{};
    std::string description{};  // left out of the text when empty
    std::uint64_t entries = 0;
    std::string generator{};

    // One `key = value` line per field in declaration order. Fails with
    // MetadataSerialize when a field cannot be TOML text (not UTF-8).
    base::Result<std::string, FormatError> to_toml() const;
    // Absent optional fields are empty or 0, unknown keys are ignored; bad
    // syntax, a wrong value type or no `name` give MetadataToml.
    static base::Result<Metadata, FormatError> from_toml(std::string_view text);

    friend bool operator==(const Metadata&, const Metadata&) = default;
};

}  // namespace veltrana::format::file
