/*
 * Gives a running test a folder of its own that lives as long as its ScratchDir, and moves whole
 * files between disk and byte vectors. Tests build paths with operator/ and pass them to
 * write_file and read_file; bytes_of and patch_le prepare the images in memory.
 */
#pragma once
// A scratch folder per test and small file helpers shared by the test groups.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace veltrana::format::testing {

class ScratchDir {
public:
    // Must run inside a test, as current_test_info is null elsewhere. A second object in the same
    // test gets the same path and empties the folder.
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("vt-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Process ids are reused, so a folder left by an earlier run may lie here.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
    write_file(path, std::as_bytes(std::span<const char>(text.data(), text.size())));
}

inline std::vector<std::byte> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives an empty vector.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) out[i] = static_cast<std::byte>(chars[i]);
    return out;
}

inline std::vector<std::byte> bytes_of(std::string_view text) {
    std::vector<std::byte> out(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<std::byte>(text[i]);
    return out;
}

// Little-endian writes into a file image, for patching headers and tables.
inline void patch_le(std::vector<std::byte>& image, std::size_t offset, std::uint64_t value, std::size_t width) {
    // The low byte goes first: 0x0102 with width 2 stores 02, 01. Width may be at most 8, the size
    // of the value; at() throws past the end of the image.
    for (std::size_t i = 0; i < width; ++i) image.at(offset + i) = static_cast<std::byte>(value >> (8 * i));
}

}  // namespace veltrana::format::testing
