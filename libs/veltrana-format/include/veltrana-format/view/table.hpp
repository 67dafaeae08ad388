#pragma once
// A section read as an array of fixed-size little-endian records, in place.
//
// A record type is a plain struct of little-endian fixed-width fields with
// an alignment of at most 4; the mapped bytes are the records themselves,
// which is why the format is little-endian only and section bodies start on
// multiples of 8. Whether a table came from a file or was built in memory,
// readers see the same contiguous span.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "veltrana-base/mmap/mapped_file.hpp"

namespace veltrana::format::view {

static_assert(std::endian::native == std::endian::little, "container records are read in place as little-endian");

template <class R>
concept Record = std::is_trivially_copyable_v<R> && std::is_standard_layout_v<R> && alignof(R) <= 4 &&
                 sizeof(R) % alignof(R) == 0;

template <Record R>
class Table {
public:
    using value_type = R;

    // An empty owned table.
    Table() = default;
    explicit Table(std::vector<R> records)
        : owned_(std::make_shared<const std::vector<R>>(std::move(records))),
          data_(owned_->data()),
          size_(owned_->size()) {}

    // The records of mapped bytes; none when the length is not a multiple of
    // the record size or the bytes do not start on a multiple of 4.
    static std::optional<Table> mapped(base::mmap::MappedView view) {
        if (!fits(view.data(), view.size())) return std::nullopt;
        Table t;
        t.size_ = view.size() / sizeof(R);
        t.data_ = t.size_ == 0 ? nullptr : reinterpret_cast<const R*>(view.data());
        t.view_ = std::move(view);
        return t;
    }

    // Whether `size` bytes at `data` can be viewed as records of R.
    static bool fits(const std::byte* data, std::size_t size) {
        return size % sizeof(R) == 0 && reinterpret_cast<std::uintptr_t>(data) % 4 == 0;
    }

    std::span<const R> records() const { return {data_, size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Unchecked: tables are validated once when their container is opened.
    const R& operator[](std::size_t i) const { return data_[i]; }
    const R* begin() const { return data_; }
    const R* end() const { return data_ + size_; }
    const R* data() const { return data_; }
    bool is_mapped() const { return !owned_; }

private:
    // Shared so that copies are cheap and data_ stays valid in all of them.
    std::shared_ptr<const std::vector<R>> owned_;
    base::mmap::MappedView view_;
    const R* data_ = nullptr;
    std::size_t size_ = 0;
};

// The records of a table as one contiguous slice.
template <Record R>
std::span<const R> section_slice(const Table<R>& table) {
    return table.records();
}

}  // namespace veltrana::format::view
