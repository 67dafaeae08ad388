#pragma once
// Section tags, data kinds and the one error of every container operation.
// The display texts are fixed English sentences: they end up in logs and in
// the settings application's dialogs, and people search for them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::format::file {

// A section name: four ASCII bytes read as a little-endian u32, so "META" is
// 0x4154454D. Tags compare as numbers; only messages spell them out.
using Tag = std::uint32_t;

// tag("META"). A literal of other than four letters does not compile.
consteval Tag tag(const char (&letters)[5]) {
    return static_cast<Tag>(static_cast<unsigned char>(letters[0])) |
           static_cast<Tag>(static_cast<unsigned char>(letters[1])) << 8 |
           static_cast<Tag>(static_cast<unsigned char>(letters[2])) << 16 |
           static_cast<Tag>(static_cast<unsigned char>(letters[3])) << 24;
}
// The same for a tag only known at run time; none unless exactly four bytes.
std::optional<Tag> tag_from_text(std::string_view letters);

inline constexpr Tag meta_tag = tag("META");

// The header's kind number. Numbers outside 1 to 8 are refused when opening.
enum class DataKind : std::uint16_t {
    Dictionary = 1,
    LanguageModel = 2,
    Glossary = 3,
    Emoji = 4,
    WordList = 5,
    Model = 6,
    AuxCodeTable = 7,
    CodeTable = 8,
};

// "Dictionary", "LanguageModel", … as messages show them.
std::string_view data_kind_name(DataKind kind);
// The kind of a header number, none outside 1 to 8.
std::optional<DataKind> data_kind_from_number(std::uint16_t number);

class FormatError {
public:
    enum class Kind {
        Io,
        BadMagic,
        UnsupportedVersion,
        WrongKind,
        Truncated,
        MissingSection,
        MalformedSection,
        MetadataToml,
        MetadataSerialize,
        SectionTooLarge,
        UnknownCompression,
        UnpackedTooLarge,
    };
    // What a failed file operation was, for callers that treat a missing
    // optional file differently from a broken one.
    enum class IoKind { NotFound, PermissionDenied, Other };

    // Reasons of MalformedSection.
    static constexpr std::string_view reason_metadata_not_utf8 = "metadata is not UTF-8";
    static constexpr std::string_view reason_text_not_utf8 = "text is not valid UTF-8";
    static constexpr std::string_view reason_bad_table = "length is not a multiple of the element size or misaligned";

    // Only so that results can hold an error; every error is made by one of
    // the functions below.
    FormatError() = default;

    // `text` is the system's wording, e.g. "No such file or directory (os error 2)".
    static FormatError io(IoKind io_kind, std::string text);
    // From an errno value.
    static FormatError io_errno(int code);
    static FormatError bad_magic();
    static FormatError unsupported_version(std::uint16_t version);
    static FormatError wrong_kind(DataKind expected, std::uint16_t found);
    static FormatError truncated();
    static FormatError missing_section(Tag tag);
    static FormatError malformed_section(Tag tag, std::string_view reason);
    static FormatError metadata_toml(std::string message);
    static FormatError metadata_serialize(std::string message);
    static FormatError section_too_large(Tag tag);
    static FormatError unknown_compression();
    static FormatError unpacked_too_large();

    Kind kind() const { return kind_; }
    // Io only.
    IoKind io_kind() const { return io_kind_; }
    // Io: the system's text; MalformedSection: the reason; MetadataToml and
    // MetadataSerialize: the TOML reader's or writer's message.
    const std::string& detail() const { return detail_; }
    // UnsupportedVersion: the version read; WrongKind: the kind number read.
    std::uint16_t number() const { return number_; }
    // WrongKind only.
    DataKind expected() const { return expected_; }
    // MissingSection, MalformedSection and SectionTooLarge.
    Tag tag() const { return tag_; }

    // The display text, e.g. "wrong data kind: expected Dictionary, found 5".
    std::string to_string() const;

    // The four bytes of a tag in file order, each outside 33..126 shown as "?".
    static std::string tag_text(Tag tag);

    friend bool operator==(const FormatError&, const FormatError&) = default;

private:
    explicit FormatError(Kind kind) : kind_(kind) {}
    static FormatError with_detail(Kind kind, Tag tag, std::string detail);

    Kind kind_ = Kind::Io;
    IoKind io_kind_ = IoKind::Other;
    std::string detail_;
    std::uint16_t number_ = 0;
    DataKind expected_ = DataKind::Dictionary;
    Tag tag_ = 0;
};

}  // namespace veltrana::format::file
