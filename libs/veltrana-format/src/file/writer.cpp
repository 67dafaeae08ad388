/*
 * Turns a list of tagged sections into a container image and puts it on disk. A writer begins with
 * the metadata section and gathers copies of later ones; head derives the header and table from
 * that list, and emit passes them and the padded bodies to a sink, either a growing vector or an
 * open file. File writes go to a temporary name beside the target, which is renamed over it as the
 * last step.
 */
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "veltrana-format/file.hpp"
#include "file/io.hpp"
#include "veltrana-format/file/whole_file.hpp"

namespace veltrana::format::file {

namespace {

constexpr std::byte zeros[8] = {};

// Low byte first whatever the machine's own byte order: 0x1234 goes out as 34 12. The cast keeps
// just the low eight bits of the shifted value.
void put_u16(std::vector<std::byte>& out, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
}
void put_u32(std::vector<std::byte>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
}
void put_u64(std::vector<std::byte>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
}

// Zero bytes needed to reach the next multiple of 8: a length of 5 gives 3, while 0 and 8 give 0
// through the outer modulo. The result is at most 7, so it fits within zeros.
std::size_t padding(std::size_t length) { return (8 - length % 8) % 8; }

// Header and section table for these sections, laid out in list order.
base::Result<std::vector<std::byte>, FormatError> head(
    DataKind kind, const std::vector<std::pair<Tag, std::vector<std::byte>>>& sections) {
    // The count field has 32 bits, so a longer list is refused before the cast below could cut it.
    if (sections.size() > std::numeric_limits<std::uint32_t>::max()) return base::err(FormatError::truncated());
    std::vector<std::byte> out;
    out.reserve(header_size + table_entry_size * sections.size());
    const auto* m = reinterpret_cast<const std::byte*>(magic.data());
    out.insert(out.end(), m, m + magic.size());
    put_u16(out, format_version);
    put_u16(out, static_cast<std::uint16_t>(kind));
    put_u32(out, static_cast<std::uint32_t>(sections.size()));
    // Fills the header up to 32 bytes: 8 of magic, 2 + 2 + 4 of numbers and these 16.
    out.insert(out.end(), 16, std::byte{0});
    // Bodies start right after the table. Two sections begin at 32 + 24 * 2 = 80; if the first
    // holds 11 bytes, the second begins at 80 + 11 + 5 = 96.
    std::uint64_t offset = header_size + table_entry_size * sections.size();
    for (const auto& [tag, bytes] : sections) {
        put_u32(out, tag);
        put_u32(out, 0);
        put_u64(out, offset);
        put_u64(out, bytes.size());
        offset += bytes.size() + padding(bytes.size());
    }
    return out;
}

// Sends the whole file image to `sink` piece by piece.
template <class Sink>
base::Result<void, FormatError> emit(DataKind kind, const std::vector<std::pair<Tag, std::vector<std::byte>>>& sections,
                                     Sink&& sink) {
    auto h = head(kind, sections);
    if (!h) return base::err(std::move(h).error());
    if (auto st = sink(std::span<const std::byte>(*h)); !st) return st;
    // Must keep the order and padding used in head, or the offsets already sent would point at the
    // wrong bytes.
    for (const auto& [tag, bytes] : sections) {
        if (auto st = sink(std::span<const std::byte>(bytes)); !st) return st;
        if (auto st = sink(std::span<const std::byte>(zeros, padding(bytes.size()))); !st) return st;
    }
    return {};
}

}  // namespace

base::Result<ContainerWriter, FormatError> ContainerWriter::create(DataKind kind, const Metadata& metadata) {
    auto text = metadata.to_toml();
    if (!text) return base::err(std::move(text).error());
    ContainerWriter w;
    w.kind_ = kind;
    w.add_section(meta_tag, std::string_view(*text));
    return w;
}

// The bytes are copied, so the caller's buffer may go away before the file is written.
ContainerWriter& ContainerWriter::add_section(Tag tag, std::span<const std::byte> bytes) & {
    sections_.emplace_back(tag, std::vector<std::byte>(bytes.begin(), bytes.end()));
    return *this;
}

ContainerWriter& ContainerWriter::add_section(Tag tag, std::string_view bytes) & {
    return add_section(tag, std::as_bytes(std::span<const char>(bytes.data(), bytes.size())));
}

base::Result<std::vector<std::byte>, FormatError> ContainerWriter::to_bytes() const {
    std::vector<std::byte> out;
    auto st = emit(kind_, sections_, [&](std::span<const std::byte> piece) -> base::Result<void, FormatError> {
        out.insert(out.end(), piece.begin(), piece.end());
        return {};
    });
    if (!st) return base::err(std::move(st).error());
    return out;
}

// Stays in the target's folder because a rename cannot cross filesystems. The process id keeps two
// processes writing the same target apart.
std::filesystem::path temp_path_for(const std::filesystem::path& target) {
    // Appended piece by piece: GCC 12 misreports `"." + std::string` at -O3.
    std::string name = target.stem().string();
    name.push_back('.');
    name.append(std::to_string(io::process_id()));
    name.append(".vt.tmp");
    return target.parent_path() / name;
}

std::optional<std::uint64_t> temp_path_owner(const std::filesystem::path& path) {
    // "<stem>.<pid>.vt.tmp" with a stem of at least one byte.
    constexpr std::string_view suffix = ".vt.tmp";
    const std::string name = path.filename().string();
    if (!std::string_view(name).ends_with(suffix)) return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(0, name.size() - suffix.size());
    // The stem may hold dots itself, so the last one counts: "a.b.123" yields 123. A dot at
    // position 0 would mean an empty stem.
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view digits = rest.substr(dot + 1);
    // Ten digits stay far below the 64-bit limit, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    std::uint64_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return pid;
}

namespace {

// The temporary file, filled by `fill`, forced to disk and renamed over the
// target; removed again on any failure.
template <class Fill>
base::Result<void, FormatError> replace_with(const std::filesystem::path& target, Fill&& fill) {
    const auto temp = temp_path_for(target);
    // Run as a lambda so that each early return lands in one place for cleanup, with the file
    // object already destroyed. Syncing comes before the rename, so the target name is not given
    // to data that may still be unwritten.
    auto written = [&]() -> base::Result<void, FormatError> {
        auto file = io::OutFile::create(temp);
        if (!file) return base::err(std::move(file).error());
        if (auto st = fill(*file); !st) return st;
        if (auto st = file->sync_and_close(); !st) return st;
        return io::replace(temp, target);
    }();
    if (!written) {
        // A failed removal is dropped so that the caller sees the error that stopped the write.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
    }
    return written;
}

}  // namespace

// Uses up the writer: its sections are moved out, so it has none left afterwards.
base::Result<void, FormatError> ContainerWriter::write_atomically(const std::filesystem::path& target) && {
    const auto sections = std::move(sections_);
    // Sections are large and already in memory: written straight from
    // their buffers, a small copy buffer would only add copies.
    return replace_with(target, [&](io::OutFile& file) {
        return emit(kind_, sections, [&](std::span<const std::byte> piece) { return file.write(piece); });
    });
}

base::Result<void, FormatError> write_bytes_atomically(const std::filesystem::path& target, std::string_view bytes) {
    return replace_with(target, [&](io::OutFile& file) { return file.write(std::as_bytes(std::span(bytes))); });
}

}  // namespace veltrana::format::file
