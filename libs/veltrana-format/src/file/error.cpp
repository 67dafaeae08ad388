/*
 * Builds the error values of the container format and turns them into messages. Each factory sets
 * the kind and just the fields that kind needs, and to_string() picks its wording by kind and
 * reads those same fields, so the two must change together. number_ serves two kinds: it holds the
 * version for one and the data kind found for the other. The free functions convert section tags
 * and data kinds from and to text or numbers.
 */
#include "veltrana-format/file/error.hpp"

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace veltrana::format::file {

// The first letter goes into the lowest byte, so "TEXT" gives 0x54584554, the value a
// little-endian u32 read of those four bytes gives. Only the length is checked; the bytes may have
// any value.
std::optional<Tag> tag_from_text(std::string_view letters) {
    if (letters.size() != 4) return std::nullopt;
    Tag t = 0;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // other letters.
    for (std::size_t i = 0; i < 4; ++i) t |= static_cast<Tag>(static_cast<unsigned char>(letters[i])) << (8 * i);
    return t;
}

std::string_view data_kind_name(DataKind kind) {
    switch (kind) {
        case DataKind::Dictionary: return "Dictionary";
        case DataKind::LanguageModel: return "LanguageModel";
        case DataKind::Glossary: return "Glossary";
        case DataKind::Emoji: return "Emoji";
        case DataKind::WordList: return "WordList";
        case DataKind::Model: return "Model";
        case DataKind::AuxCodeTable: return "AuxCodeTable";
        case DataKind::CodeTable: return "CodeTable";
    }
    // Reached by a value outside the listed kinds, which a cast from a number can produce.
    return "Unknown";
}

// The cast relies on the kinds being numbered 1 to 8 without gaps, so a new kind must also raise
// the upper bound. 3 gives Glossary; 0 and 9 give none.
std::optional<DataKind> data_kind_from_number(std::uint16_t number) {
    if (number < 1 || number > 8) return std::nullopt;
    return static_cast<DataKind>(number);
}

FormatError FormatError::io(IoKind io_kind, std::string text) {
    FormatError e(Kind::Io);
    e.io_kind_ = io_kind;
    e.detail_ = std::move(text);
    return e;
}

// ENOTDIR counts as not found because a path that runs through a plain file names nothing. Codes
// outside the four tested stay Other, and the message keeps the number in each case.
FormatError FormatError::io_errno(int code) {
    IoKind k = IoKind::Other;
    if (code == ENOENT || code == ENOTDIR) k = IoKind::NotFound;
    if (code == EACCES || code == EPERM) k = IoKind::PermissionDenied;
    return io(k, fmt::format("{} (os error {})", std::system_category().message(code), code));
}

FormatError FormatError::bad_magic() { return FormatError(Kind::BadMagic); }

FormatError FormatError::unsupported_version(std::uint16_t version) {
    FormatError e(Kind::UnsupportedVersion);
    e.number_ = version;
    return e;
}

// `found` stays a plain number since it may match no DataKind. The message therefore names one
// side only, as in "expected Glossary, found 4".
FormatError FormatError::wrong_kind(DataKind expected, std::uint16_t found) {
    FormatError e(Kind::WrongKind);
    e.expected_ = expected;
    e.number_ = found;
    return e;
}

FormatError FormatError::truncated() { return FormatError(Kind::Truncated); }

// Kinds that belong to no section pass tag 0, and to_string() does not print the tag for them.
FormatError FormatError::with_detail(Kind kind, Tag tag, std::string detail) {
    FormatError e(kind);
    e.tag_ = tag;
    e.detail_ = std::move(detail);
    return e;
}

FormatError FormatError::missing_section(Tag tag) { return with_detail(Kind::MissingSection, tag, {}); }

FormatError FormatError::malformed_section(Tag tag, std::string_view reason) {
    return with_detail(Kind::MalformedSection, tag, std::string(reason));
}

FormatError FormatError::metadata_toml(std::string message) { return with_detail(Kind::MetadataToml, 0, std::move(message)); }

FormatError FormatError::metadata_serialize(std::string message) {
    return with_detail(Kind::MetadataSerialize, 0, std::move(message));
}

FormatError FormatError::section_too_large(Tag tag) { return with_detail(Kind::SectionTooLarge, tag, {}); }

FormatError FormatError::unknown_compression() { return FormatError(Kind::UnknownCompression); }
FormatError FormatError::unpacked_too_large() { return FormatError(Kind::UnpackedTooLarge); }

std::string FormatError::tag_text(Tag tag) {
    std::string out(4, '?');
    for (std::size_t i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(tag >> (8 * i));
        if (b >= 33 && b <= 126) out[i] = static_cast<char>(b);
    }
    return out;
}

std::string FormatError::to_string() const {
    switch (kind_) {
        case Kind::Io: return "io error: " + detail_;
        case Kind::BadMagic: return "not a .vt file (bad magic)";
        case Kind::UnsupportedVersion: return fmt::format("unsupported .vt format version {}", number_);
        case Kind::WrongKind:
            return fmt::format("wrong data kind: expected {}, found {}", data_kind_name(expected_), number_);
        case Kind::Truncated: return "file is truncated or section table is out of bounds";
        case Kind::MissingSection: return "missing section " + tag_text(tag_);
        case Kind::MalformedSection: return fmt::format("malformed section {}: {}", tag_text(tag_), detail_);
        case Kind::MetadataToml: return "metadata is not valid TOML: " + detail_;
        case Kind::MetadataSerialize: return "metadata cannot be serialized: " + detail_;
        case Kind::SectionTooLarge: return fmt::format("section {} is too large", tag_text(tag_));
        case Kind::UnknownCompression: return "not a .vtz file (unknown compression)";
        case Kind::UnpackedTooLarge: return ".vtz unpacks to more than the allowed size";
    }
    // Needed for a kind_ that matches no case; the message is then empty.
    return {};
}

}  // namespace veltrana::format::file
