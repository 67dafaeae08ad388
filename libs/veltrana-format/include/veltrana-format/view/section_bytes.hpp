#pragma once
// The text of one section: either held in memory (a kind built from a text
// table) or a range of a container's mapping. Both forms are checked UTF-8
// when made, so readers slice the text without checking again.
//
// Offsets and lengths read from a file are still cut to the text on use
// (clamped_slice): a mapped file rewritten in place under the engine
// changes its records without a new check, and a slice must never reach
// past the text whatever they hold.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/mmap/mapped_file.hpp"

namespace veltrana::format::view {

// text[offset, offset + length), cut to the text; never reads outside it.
inline std::string_view clamped_slice(std::string_view text, std::size_t offset, std::size_t length) {
    const std::size_t at = offset < text.size() ? offset : text.size();
    const std::size_t rest = text.size() - at;
    return text.substr(at, length < rest ? length : rest);
}

class SectionBytes {
public:
    // Empty owned text.
    SectionBytes() = default;

    // None when the text is not valid UTF-8.
    static std::optional<SectionBytes> owned(std::string text);
    static std::optional<SectionBytes> mapped(base::mmap::MappedView view);

    std::string_view as_slice() const { return {data_, size_}; }
    std::string_view text() const { return {data_, size_}; }
    std::string_view slice(std::size_t offset, std::size_t length) const {
        return clamped_slice(text(), offset, length);
    }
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
