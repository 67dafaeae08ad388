#pragma once
// The one load error of every language model: the bigram container, its two
// text files and the trigram file all report it. Start-up logs its text and
// carries on without the model.

#include "veltrana-format/file/error.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::lm {

class LmLoadError {
public:
    enum class Kind : unsigned char {
        Format,   // "language model file: " + the container error
        Io,       // "io error: " + the system's text
        BadLine,  // "bad line " + N + " in " + file + ": " + a fixed message
        Corrupt,  // "corrupt language model file: " + a fixed message
    };

    // Only so that results can hold an error; every error is made below.
    LmLoadError() = default;

    static LmLoadError format(format::file::FormatError error);
    // `text` is the system's wording, e.g. "No such file or directory (os error 2)".
    static LmLoadError io(std::string text);
    // The system's wording of an errno value.
    static LmLoadError io_errno(int code);
    // `line` counts from 1 over every line of the file.
    static LmLoadError bad_line(std::string_view file, std::size_t line, std::string_view message);
    static LmLoadError corrupt(std::string_view message);

    Kind kind() const { return kind_; }
    // Format only; null otherwise.
    const format::file::FormatError* format_error() const { return format_ ? &*format_ : nullptr; }
    // Io: the system's text; BadLine and Corrupt: the fixed message.
    const std::string& message() const { return message_; }
    // BadLine only: the file name as the message shows it, and the line.
    const std::string& file() const { return file_; }
    std::size_t line() const { return line_; }

    // The display text of the variant.
    std::string to_string() const;

    friend bool operator==(const LmLoadError&, const LmLoadError&) = default;

private:
    explicit LmLoadError(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::Io;
    std::optional<format::file::FormatError> format_;
    std::string message_;
    std::string file_;
    std::size_t line_ = 0;
};

}  // namespace veltrana::lm
