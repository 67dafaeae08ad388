/*
 * Builds the library's error values and turns them into messages. Each factory sets a kind and
 * fills just the fields that kind needs, and fmt() switches on the kind to read those same fields
 * back. A factory and its case in fmt() therefore have to change together.
 */
#include "veltrana-dictionary/error.hpp"

#include "veltrana-base/text/debug.hpp"

#include <utility>

namespace veltrana::dictionary {

DictionaryError DictionaryError::io(std::error_code code) {
    DictionaryError e(Kind::Io);
    e.code_ = code;
    return e;
}

// Sets no code, which is what makes fmt() print this text.
DictionaryError DictionaryError::io(std::string message) {
    DictionaryError e(Kind::Io);
    e.text_ = std::move(message);
    return e;
}

DictionaryError DictionaryError::parse(std::size_t line, std::string_view message) {
    DictionaryError e(Kind::Parse);
    e.line_ = line;
    e.text_ = message;
    return e;
}

DictionaryError DictionaryError::format(format::file::FormatError error) {
    DictionaryError e(Kind::Format);
    e.format_ = std::move(error);
    return e;
}

DictionaryError DictionaryError::corrupt(std::string_view message) {
    DictionaryError e(Kind::Corrupt);
    e.text_ = message;
    return e;
}

DictionaryError DictionaryError::invalid_code(std::string_view code) {
    DictionaryError e(Kind::InvalidCode);
    e.text_ = code;
    return e;
}

DictionaryError DictionaryError::no_code_entries() { return DictionaryError(Kind::NoCodeEntries); }
DictionaryError DictionaryError::shape_codes() { return DictionaryError(Kind::ShapeCodes); }

DictionaryError DictionaryError::invalid_word_rule(std::string_view rule) {
    DictionaryError e(Kind::InvalidWordRule);
    e.text_ = rule;
    return e;
}

DictionaryError DictionaryError::no_derivable_words() { return DictionaryError(Kind::NoDerivableWords); }

std::string DictionaryError::fmt() const {
    switch (kind_) {
        case Kind::Io: {
            std::string out = "failed to read dictionary: ";
            // A nonzero code wins over the text. On Linux, code 2 in the system category gives
            // "failed to read dictionary: No such file or directory (os error 2)".
            if (code_) {
                out += code_.message() + " (os error " + std::to_string(code_.value()) + ")";
            } else {
                out += text_;
            }
            return out;
        }
        case Kind::Parse:
            return "line " + std::to_string(line_) + ": " + text_;
        case Kind::Format:
            // format_ is tested first because the other factories leave it unset.
            return "dictionary file: " + (format_ ? format_->to_string() : std::string());
        case Kind::Corrupt:
            return "corrupt dictionary file: " + text_;
        case Kind::InvalidCode:
            return "invalid code: " + base::text::debug_quote(text_);
        case Kind::NoCodeEntries:
            return "no usable code entries in this file";
        case Kind::ShapeCodes:
            return "the second column holds shape codes, not pinyin";
        case Kind::InvalidWordRule:
            return "invalid word rule: " + text_;
        case Kind::NoDerivableWords:
            return "no derivable words in this word list";
    }
    // Reached only when kind_ holds none of the listed values. Without a default case, compilers
    // can warn about a new kind that is not handled above.
    return {};
}

// Compares the stored fields, not the messages: an Io error made from a code differs from one made
// from the same words as text.
bool operator==(const DictionaryError& a, const DictionaryError& b) {
    return a.kind_ == b.kind_ && a.line_ == b.line_ && a.text_ == b.text_ && a.code_ == b.code_ &&
           a.format_ == b.format_;
}

}  // namespace veltrana::dictionary
