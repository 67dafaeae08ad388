#pragma once
// The sectioned container file (.vt) that holds every prepared data file:
// dictionaries, word lists, code and auxiliary-code tables, the bigram model,
// glossaries and the local character model.
//
// Layout (little-endian): a 32-byte header ("VELTRANA", version 1, kind u16,
// section count u32, 16 reserved bytes), then one 24-byte entry per section
// (tag u32, reserved u32, offset u64, length u64), then the bodies, each
// starting on a multiple of 8 and padded with zeros to the next one.
//
// A file is mapped whole and its header, section table and META checked once
// when opened; the kind's own opening code then checks its sections once
// through section(), table() and the hash index, and lookups afterwards read
// the mapping in place without further checks. Sections and tables handed
// out keep the mapping alive on their own, so they may outlive the Container.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-format/file/error.hpp"
#include "veltrana-format/file/metadata.hpp"
#include "veltrana-format/hash/index.hpp"
#include "veltrana-format/view/section_bytes.hpp"
#include "veltrana-format/view/table.hpp"

namespace veltrana::format::file {

using view::SectionBytes;
using view::Table;

inline constexpr std::string_view magic = "VELTRANA";
inline constexpr std::uint16_t format_version = 1;
inline constexpr std::size_t header_size = 32;
inline constexpr std::size_t table_entry_size = 24;

// Where a section's body lies in the file.
struct SectionRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    friend bool operator==(const SectionRange&, const SectionRange&) = default;
};

class Container {
public:
    // Maps and checks a file: magic, version, kind (must be `expected`),
    // section table inside the file with 8-aligned bodies, META present,
    // UTF-8 and valid metadata. A tag listed twice keeps its later entry.
    static base::Result<Container, FormatError> open(const std::filesystem::path& path, DataKind expected);

    const Metadata& metadata() const { return metadata_; }
    DataKind kind() const { return kind_; }
    const base::mmap::MappedFile& mapping() const { return file_; }

    bool has_section(Tag tag) const { return find(tag).has_value(); }
    std::optional<SectionRange> find(Tag tag) const;
    std::optional<SectionRange> meta_section() const { return find(meta_tag); }
    // Distinct tags in ascending order with their ranges.
    const std::vector<std::pair<Tag, SectionRange>>& sections() const { return sections_; }

    // A text section: MissingSection when absent, MalformedSection ("text is
    // not valid UTF-8") when it is not UTF-8.
    base::Result<SectionBytes, FormatError> section(Tag tag) const;
    // The raw bytes of a section, valid while this container lives.
    base::Result<std::span<const std::byte>, FormatError> section_bytes(Tag tag) const;
    // The same bytes as a view that keeps the mapping alive.
    base::Result<base::mmap::MappedView, FormatError> section_view(Tag tag) const;

    // A section as records of R: MissingSection when absent, MalformedSection
    // ("length is not a multiple of the element size or misaligned") when its
    // length is no multiple of sizeof(R) or it is not 4-aligned in memory.
    template <view::Record R>
    base::Result<Table<R>, FormatError> table(Tag tag) const {
        auto bytes = section_view(tag);
        if (!bytes) return base::err(std::move(bytes).error());
        auto t = Table<R>::mapped(std::move(*bytes));
        if (!t) return base::err(FormatError::malformed_section(tag, FormatError::reason_bad_table));
        return std::move(*t);
    }

private:
    Container() = default;

    Metadata metadata_;
    base::mmap::MappedFile file_;
    std::vector<std::pair<Tag, SectionRange>> sections_;  // sorted by tag
    DataKind kind_ = DataKind::Dictionary;
};

// A file being built: META first, then the sections in the order added.
class ContainerWriter {
public:
    // Fails with MetadataSerialize when the metadata cannot be TOML text.
    static base::Result<ContainerWriter, FormatError> create(DataKind kind, const Metadata& metadata);

    // Appends a copy of the bytes under `tag`. Nothing is checked: the caller
    // owns the choice of tags, their order and uniqueness.
    ContainerWriter& add_section(Tag tag, std::span<const std::byte> bytes) &;
    ContainerWriter& add_section(Tag tag, std::string_view bytes) &;
    ContainerWriter&& add_section(Tag tag, std::span<const std::byte> bytes) && {
        return std::move(add_section(tag, bytes));
    }
    ContainerWriter&& add_section(Tag tag, std::string_view bytes) && { return std::move(add_section(tag, bytes)); }
    // Records in their in-memory (little-endian) form.
    template <view::Record R>
    ContainerWriter& add_records(Tag tag, std::span<const R> records) & {
        return add_section(tag, std::as_bytes(records));
    }
    template <view::Record R>
    ContainerWriter&& add_records(Tag tag, std::span<const R> records) && {
        return std::move(add_section(tag, std::as_bytes(records)));
    }

    DataKind kind() const { return kind_; }
    std::size_t section_count() const { return sections_.size(); }

    // The whole file image as write_atomically would write it.
    base::Result<std::vector<std::byte>, FormatError> to_bytes() const;

    // Writes the file beside `target` under temp_path_for(target), forces it
    // to disk and renames it over the target, so readers (and mappings of the
    // old file) never see a partial file. On failure the temporary file is
    // removed and the target is untouched. Io for every failure, Truncated
    // for 2^32 or more sections.
    base::Result<void, FormatError> write_atomically(const std::filesystem::path& target) &&;

private:
    ContainerWriter() = default;

    DataKind kind_ = DataKind::Dictionary;
    std::vector<std::pair<Tag, std::vector<std::byte>>> sections_;
};

// The temporary file of a write to `target`: the extension replaced by
// "<pid>.vt.tmp" (words.vt → words.1234.vt.tmp, table → table.1234.vt.tmp),
// so two processes never write through the same file.
std::filesystem::path temp_path_for(const std::filesystem::path& target);
// The process id in a name that temp_path_for made; none for any other name.
std::optional<std::uint64_t> temp_path_owner(const std::filesystem::path& path);

// True when the file's first 8 bytes are the magic; every failure (missing,
// shorter, unreadable) is false, and the caller reads the file as text.
bool is_container_file(const std::filesystem::path& path);

}  // namespace veltrana::format::file

// container API ready
