#pragma once
// The text of one section: either held in memory (a kind built from a text
// table) or a range of a container's mapping. Both forms are checked UTF-8
// when made, so readers slice the text without checking again.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/mmap/mapped_file.hpp"

namespace veltrana::format::view {

class SectionBytes {
public:
    // Empty owned text.
    SectionBytes() = default;

    // None when the text is not valid UTF-8.
    static std::optional<SectionBytes> owned(std::string text);
    static std::optional<SectionBytes> mapped(base::mmap::MappedView view);

    std::string_view as_slice() const { return {data_, size_}; }
    std::string_view text() const { return {data_, size_}; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool is_mapped() const { return !owned_; }

private:
    // Copies share the owned text, so data_ stays valid in every copy.
    std::shared_ptr<const std::string> owned_;
    base::mmap::MappedView view_;
    const char* data_ = "";
    std::size_t size_ = 0;
};

}  // namespace veltrana::format::view
