/*
 * Builds the load errors of the language models, one factory per kind, and turns them into text.
 * Each factory fills just the fields its kind needs, and to_string picks the wording and the
 * fields by that kind.
 */
#include "veltrana-lm/error.hpp"

#include <utility>

namespace veltrana::lm {

LmLoadError LmLoadError::format(format::file::FormatError error) {
    LmLoadError e(Kind::Format);
    e.format_ = std::move(error);
    return e;
}

LmLoadError LmLoadError::io(std::string text) {
    LmLoadError e(Kind::Io);
    e.message_ = std::move(text);
    return e;
}

LmLoadError LmLoadError::io_errno(int code) {
    // The container's wording of an errno value, so both read alike in logs.
    return io(format::file::FormatError::io_errno(code).detail());
}

// The name and the message are copied into the error, so the views need not outlive the call.
LmLoadError LmLoadError::bad_line(std::string_view file, std::size_t line, std::string_view message) {
    LmLoadError e(Kind::BadLine);
    e.file_ = file;
    e.line_ = line;
    e.message_ = message;
    return e;
}

LmLoadError LmLoadError::corrupt(std::string_view message) {
    LmLoadError e(Kind::Corrupt);
    e.message_ = message;
    return e;
}

std::string LmLoadError::to_string() const {
    switch (kind_) {
        case Kind::Format:
            // An error of this kind without a stored container error still gives the bare prefix
            // instead of dereferencing an empty value.
            return "language model file: " + (format_ ? format_->to_string() : std::string());
        case Kind::Io:
            return "io error: " + message_;
        case Kind::BadLine:
            return "bad line " + std::to_string(line_) + " in " + file_ + ": " + message_;
        case Kind::Corrupt:
            return "corrupt language model file: " + message_;
    }
    return {};
}

}  // namespace veltrana::lm
