#pragma once
// Read-only memory mapping of whole files. Dictionaries and models are large
// and read at random, so they are mapped rather than read; their tables are
// handed out as views that keep the mapping alive on their own, and the file
// is unmapped when the last view or copy goes.
//
// The mapping shows the file as it is on disk. Data files are replaced by
// renaming a new file over them, never rewritten in place; a file that
// another process shortens in place anyway (Linux allows it) would make a
// read past its new end fault. Mappings are therefore guarded: such a fault
// covers the whole mapping with zero pages, so that it reads as zeros from
// then on, and reports the mapping as damaged (take_damaged_paths) so that
// its owner can open the file again. Readers must be safe with zeros and
// with any bytes a rewrite leaves: sizes read from the file are checked on
// use (subview).

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::base::mmap {

struct MapError {
    enum class Kind { NotFound, PermissionDenied, NotAFile, Other };

    Kind kind = Kind::Other;
    std::string path;
    // The operating system's own words, e.g. "No such file or directory".
    std::string os_message;
    // errno, or GetLastError() on Windows; 0 when the refusal is ours.
    int os_code = 0;

    // "cannot map /x/y.vt: No such file or directory (os error 2)"
    std::string describe() const;
};

namespace detail {
class Mapping;
}

// A range of mapped bytes that shares ownership of its mapping. An empty
// view holds no mapping.
class MappedView {
public:
    MappedView() = default;

    std::span<const std::byte> bytes() const { return {data_, size_}; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }
    const std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Whether the file shrank under the mapping, which now reads as zeros.
    bool damaged() const;

    // The bytes [offset, offset + length) of this view, or none when they do
    // not all lie inside it. Sizes read from a file are checked here, so a
    // corrupt length can never reach outside the mapping.
    std::optional<MappedView> subview(std::size_t offset, std::size_t length) const;
    // From `offset` to the end of this view, or none past its end.
    std::optional<MappedView> subview(std::size_t offset) const;

private:
    friend class MappedFile;
    MappedView(std::shared_ptr<const detail::Mapping> owner, const std::byte* data, std::size_t size)
        : owner_(std::move(owner)), data_(data), size_(size) {}

    std::shared_ptr<const detail::Mapping> owner_;
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

// A whole file mapped read-only. Copies share the one mapping; the file
// handle is closed as soon as the mapping exists.
class MappedFile {
public:
    MappedFile() = default;

    // Maps the regular file at `path`. A file of 0 bytes gives an empty
    // mapping (mapping nothing is an error for the OS). A folder, a device or
    // a pipe is refused.
    static Result<MappedFile, MapError> open(const std::filesystem::path& path);

    std::span<const std::byte> bytes() const { return whole_.bytes(); }
    std::string_view text() const { return whole_.text(); }
    const std::byte* data() const { return whole_.data(); }
    std::size_t size() const { return whole_.size(); }
    bool empty() const { return whole_.empty(); }
    const std::filesystem::path& path() const { return path_; }

    // The whole file as a view, and parts of it; each keeps the mapping alive.
    const MappedView& view() const { return whole_; }
    std::optional<MappedView> subview(std::size_t offset, std::size_t length) const {
        return whole_.subview(offset, length);
    }
    std::optional<MappedView> subview(std::size_t offset) const { return whole_.subview(offset); }

private:
    MappedFile(MappedView whole, std::filesystem::path path) : whole_(std::move(whole)), path_(std::move(path)) {}

    MappedView whole_;
    std::filesystem::path path_;
};

// The paths of mapped files that shrank under their mappings since the
// last call, each reported once; a file still mapped anew is not.
std::vector<std::string> take_damaged_paths();

}  // namespace veltrana::base::mmap
