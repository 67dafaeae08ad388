#pragma once
// The declared shape of a record, shared by the TOML and JSON record readers.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// Which declared fields a record read has met.
class SeenFields {
public:
    explicit SeenFields(std::span<const std::string_view> fields) : fields_(fields), seen_(fields.size(), false) {}

    bool has(std::size_t field) const { return field < seen_.size() && seen_[field]; }
    // Notes a field as met; false when it was met before.
    bool mark(std::size_t field) {
        if (field >= seen_.size() || seen_[field]) return false;
        seen_[field] = true;
        return true;
    }
    // The name of the first of `required`, in declared order, not met.
    std::optional<std::string_view> first_missing(std::span<const std::size_t> required) const {
        std::optional<std::size_t> first;
        for (std::size_t f : required) {
            if (f < fields_.size() && !seen_[f] && (!first || f < *first)) first = f;
        }
        if (!first) return std::nullopt;
        return fields_[*first];
    }

private:
    std::span<const std::string_view> fields_;
    std::vector<bool> seen_;
};

}  // namespace veltrana::base::serde
