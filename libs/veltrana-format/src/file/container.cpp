/*
 * Opens a container through a memory mapping and checks it from the front: magic, version, kind,
 * section table, then the META text. A successful open() yields a Container that holds the mapping
 * and a list of section ranges sorted by tag, one per tag. find() searches that list, and the
 * section accessors build on find(), so they rely on the bounds open() has checked. The two
 * functions at the end only compare a file's first bytes and map nothing.
 */
#include <algorithm>
#include <cstring>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-format/file.hpp"
#include "file/io.hpp"
#include "veltrana-format/file/whole_file.hpp"

namespace veltrana::format::file {

namespace {

// Copied with memcpy because the position need not be aligned for the type. The bytes are taken in
// native order, which matches the file on a little-endian machine. The caller must have checked
// that they lie inside the mapping.
std::uint16_t read_u16(const std::byte* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
std::uint32_t read_u32(const std::byte* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
std::uint64_t read_u64(const std::byte* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Adds the same "(os error N)" suffix as FormatError::io_errno, but leaves it off when os_code is
// 0.
FormatError from_map_error(const base::mmap::MapError& e) {
    using K = base::mmap::MapError::Kind;
    const auto kind = e.kind == K::NotFound           ? FormatError::IoKind::NotFound
                      : e.kind == K::PermissionDenied ? FormatError::IoKind::PermissionDenied
                                                      : FormatError::IoKind::Other;
    if (e.os_code == 0) return FormatError::io(kind, e.os_message);
    return FormatError::io(kind, e.os_message + " (os error " + std::to_string(e.os_code) + ")");
}

}  // namespace

base::Result<Container, FormatError> Container::open(const std::filesystem::path& path, DataKind expected) {
    auto mapped = base::mmap::MappedFile::open(path);
    if (!mapped) return base::err(from_map_error(mapped.error()));
    const std::byte* data = mapped->data();
    const std::uint64_t size = mapped->size();

    // The size test must come first, since memcmp would otherwise read past a short mapping. A
    // file shorter than the header is thus reported as bad magic, not as truncated.
    if (size < header_size || std::memcmp(data, magic.data(), magic.size()) != 0)
        return base::err(FormatError::bad_magic());
    if (const auto version = read_u16(data + 8); version != format_version)
        return base::err(FormatError::unsupported_version(version));
    // Compared as raw numbers, so a kind with no DataKind value can still be reported as found.
    if (const auto kind = read_u16(data + 10); kind != static_cast<std::uint16_t>(expected))
        return base::err(FormatError::wrong_kind(expected, kind));

    // Widened to 64 bits so that the product below cannot wrap for a large u32 count.
    const std::uint64_t count = read_u32(data + 12);
    if (header_size + table_entry_size * count > size) return base::err(FormatError::truncated());

    // The count is bounded by the file length checked above, so this
    // allocation is at most two thirds of the file's size.
    std::vector<std::pair<Tag, SectionRange>> entries;
    entries.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::byte* e = data + header_size + table_entry_size * i;
        const SectionRange r{read_u64(e + 8), read_u64(e + 16)};
        // Testing the length first keeps size - length from wrapping, and offset + length, which
        // could wrap, is never formed. With size 1000 and length 100, offset 896 passes and 904 is
        // refused, because 904 > 900.
        if (r.offset % 8 != 0 || r.length > size || r.offset > size - r.length)
            return base::err(FormatError::truncated());
        entries.emplace_back(read_u32(e), r);
    }
    // Sorted by tag, a repeated tag keeping its last entry: stable sort keeps
    // table order within a tag, and the last of each run wins.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<Tag, SectionRange>> sections;
    sections.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Table order A1, B, A2 sorts to A1, A2, B; A1 is skipped and A2, B remain.
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
        sections.push_back(entries[i]);
    }

    Container c;
    // The META text below is still read through `data`, so moving the MappedFile must leave the
    // mapping at the same address.
    c.file_ = std::move(*mapped);
    c.sections_ = std::move(sections);
    c.kind_ = expected;

    const auto meta = c.meta_section();
    if (!meta) return base::err(FormatError::missing_section(meta_tag));
    const std::string_view meta_text(reinterpret_cast<const char*>(data) + meta->offset, meta->length);
    // META is the one section whose contents are examined on opening. Another section that is
    // absent or malformed shows up only when it is asked for.
    if (!base::text::is_valid_utf8(meta_text))
        return base::err(FormatError::malformed_section(meta_tag, FormatError::reason_metadata_not_utf8));
    auto metadata = Metadata::from_toml(meta_text);
    if (!metadata) return base::err(std::move(metadata).error());
    c.metadata_ = std::move(*metadata);
    return c;
}

std::optional<SectionRange> Container::find(Tag tag) const {
    // The binary search needs sections_ sorted by tag, as open() leaves it.
    auto it = std::lower_bound(sections_.begin(), sections_.end(), tag,
                               [](const auto& entry, Tag t) { return entry.first < t; });
    if (it == sections_.end() || it->first != tag) return std::nullopt;
    return it->second;
}

base::Result<base::mmap::MappedView, FormatError> Container::section_view(Tag tag) const {
    const auto r = find(tag);
    if (!r) return base::err(FormatError::missing_section(tag));
    // Ranges were checked against the file when it was opened.
    auto view = file_.subview(r->offset, r->length);
    if (!view) return base::err(FormatError::truncated());
    return std::move(*view);
}

// The span owns nothing, so it must not be used after the mapping is gone.
base::Result<std::span<const std::byte>, FormatError> Container::section_bytes(Tag tag) const {
    const auto r = find(tag);
    if (!r) return base::err(FormatError::missing_section(tag));
    return file_.bytes().subspan(r->offset, r->length);
}

// Each call checks the whole section for UTF-8 again, so keep the result rather than asking
// repeatedly.
base::Result<SectionBytes, FormatError> Container::section(Tag tag) const {
    auto view = section_view(tag);
    if (!view) return base::err(std::move(view).error());
    auto text = SectionBytes::mapped(std::move(*view));
    if (!text) return base::err(FormatError::malformed_section(tag, FormatError::reason_text_not_utf8));
    return std::move(*text);
}

// True says nothing about version, kind or sections, so open() can still fail on such a file.
bool is_container_file(const std::filesystem::path& path) {
    std::byte head[8];
    return io::read_prefix(path, head) && std::memcmp(head, magic.data(), magic.size()) == 0;
}

bool is_compressed_file(const std::filesystem::path& path) {
    std::byte head[2];
    return io::read_prefix(path, head) && head[0] == std::byte{0x1F} && head[1] == std::byte{0x8B};
}

}  // namespace veltrana::format::file
