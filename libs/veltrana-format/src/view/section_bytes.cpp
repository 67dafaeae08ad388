/*
 * Wraps text, held in a shared string or a file mapping, behind one pointer and size, refusing
 * invalid UTF-8.
 */
#include "veltrana-format/view/section_bytes.hpp"

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::format::view {

std::optional<SectionBytes> SectionBytes::owned(std::string text) {
    if (!base::text::is_valid_utf8(text)) return std::nullopt;
    SectionBytes s;
    s.owned_ = std::make_shared<const std::string>(std::move(text));
    s.data_ = s.owned_->data();
    s.size_ = s.owned_->size();
    return s;
}

std::optional<SectionBytes> SectionBytes::mapped(base::mmap::MappedView view) {
    if (!base::text::is_valid_utf8(view.text())) return std::nullopt;
    SectionBytes s;
    if (!view.empty()) {
        s.data_ = reinterpret_cast<const char*>(view.data());
        s.size_ = view.size();
    }
    // Moved last, since the pointer and size are read from the view above.
    s.view_ = std::move(view);
    return s;
}

}  // namespace veltrana::format::view
