#pragma once
// The one error of every dictionary kind: loading, parsing, building and
// validating main dictionaries, word lists, code tables and auxiliary-code
// tables all report it. Callers in the engine log its text and carry on
// without the dictionary; the settings application shows the text.

#include "veltrana-format/file/error.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace veltrana::dictionary {

class DictionaryError {
public:
    enum class Kind : unsigned char {
        Io,                // "failed to read dictionary: " + the system's error text
        Parse,             // "line N: " + a fixed message
        Format,            // "dictionary file: " + the container error
        Corrupt,           // "corrupt dictionary file: " + a fixed message
        InvalidCode,       // "invalid code: " + the code, quoted
        NoCodeEntries,     // "no usable code entries in this file"
        ShapeCodes,        // "the second column holds shape codes, not pinyin"
        InvalidWordRule,   // "invalid word rule: " + the rule
        NoDerivableWords,  // "no derivable words in this word list"
    };

    // An Io error without a code; Result<void, DictionaryError> needs one.
    DictionaryError() = default;

    // A file that could not be read as text. The code form shows the system's
    // words ("No such file or directory (os error 2)"); the message form is for
    // failures the system reports without a code, such as text that is not UTF-8.
    static DictionaryError io(std::error_code code);
    static DictionaryError io(std::string message);
    // `line` counts from 1; 0 when the fault belongs to no single line (found
    // while building).
    static DictionaryError parse(std::size_t line, std::string_view message);
    // A container error, kept unchanged.
    static DictionaryError format(format::file::FormatError error);
    static DictionaryError corrupt(std::string_view message);
    static DictionaryError invalid_code(std::string_view code);
    static DictionaryError no_code_entries();
    static DictionaryError shape_codes();
    // `rule` is the rule's length and letters joined by " = ".
    static DictionaryError invalid_word_rule(std::string_view rule);
    static DictionaryError no_derivable_words();

    Kind kind() const { return kind_; }
    // Parse: the line number; 0 for every other kind.
    std::size_t line() const { return line_; }
    // Parse and Corrupt: the fixed message; InvalidCode: the code;
    // InvalidWordRule: the rule; Io: the message of a code-less failure.
    std::string_view detail() const { return text_; }
    // Io: the system's code (empty for a code-less failure).
    std::error_code io_code() const { return code_; }
    // Format: the container error; null for every other kind.
    const format::file::FormatError* format_error() const { return format_ ? &*format_ : nullptr; }

    // The display text of the variant.
    std::string fmt() const;
    std::string to_string() const { return fmt(); }

    friend bool operator==(const DictionaryError& a, const DictionaryError& b);

private:
    explicit DictionaryError(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::Io;
    std::size_t line_ = 0;
    std::string text_;
    std::error_code code_;
    std::optional<format::file::FormatError> format_;
};

}  // namespace veltrana::dictionary
// ready
