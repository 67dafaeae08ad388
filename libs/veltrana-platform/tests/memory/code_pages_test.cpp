#include "veltrana-platform/memory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace memory = veltrana::platform::memory;

#if defined(__linux__)

namespace {

// A file of a few pages mapped as code is: private, readable, executable.
class MappedCode {
public:
    static constexpr std::size_t size = 4 * 4096;

    explicit MappedCode(const std::filesystem::path& path) : path_(path) {
        std::vector<char> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
        std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        // Writable at first, so that a test can copy a page as a debugger
        // setting a breakpoint would.
        void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_, 0);
        if (at != MAP_FAILED) data_ = static_cast<char*>(at);
    }
    ~MappedCode() {
        if (data_ != nullptr) ::munmap(data_, size);
        if (fd_ >= 0) ::close(fd_);
        std::filesystem::remove(path_);
    }
    MappedCode(const MappedCode&) = delete;
    MappedCode& operator=(const MappedCode&) = delete;

    // False where the folder refuses executable mappings.
    bool make_code() { return data_ != nullptr && ::mprotect(data_, size, PROT_READ | PROT_EXEC) == 0; }
    char* data() { return data_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    char* data_ = nullptr;
};

// Whether the page holding `at` is in this process's resident set.
bool resident(const void* at) {
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return false;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::uint64_t entry = 0;
    const auto index = reinterpret_cast<std::uintptr_t>(at) / page;
    const bool read = ::pread(pagemap, &entry, sizeof entry, static_cast<off_t>(index * sizeof entry)) ==
                      static_cast<ssize_t>(sizeof entry);
    ::close(pagemap);
    return read && (entry >> 63) != 0;
}

// A file's bytes mapped once more, read-only.
class MappedData {
public:
    MappedData(const std::filesystem::path& path, std::size_t size) : size_(size) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (at != MAP_FAILED) data_ = static_cast<const char*>(at);
    }
    ~MappedData() {
        if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
    }
    MappedData(const MappedData&) = delete;
    MappedData& operator=(const MappedData&) = delete;
    const char* data() const { return data_; }

private:
    std::size_t size_;
    const char* data_ = nullptr;
};

std::filesystem::path temp_file(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
}

}  // namespace

TEST(CodePages, ReleasedCodeReadsBackFromItsFileAndRunsOn) {
    MappedCode code(temp_file("veltrana-code-pages"));
    if (!code.make_code()) GTEST_SKIP() << "no executable file mappings here";
    const char first = code.data()[0];
    const char last = code.data()[MappedCode::size - 1];

    EXPECT_GT(memory::release_code_pages(), MappedCode::size);
    // The file's bytes come back on the next read; this program's code and
    // its libraries' run on after their pages went.
    EXPECT_EQ(code.data()[0], first);
    EXPECT_EQ(code.data()[MappedCode::size - 1], last);
    std::vector<std::string> words{"shi", "zhong", "a"};
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words.front(), "a");
    EXPECT_GT(memory::release_code_pages(), 0u);
}

TEST(CodePages, ReadOnlyPartsGoWithTheirCodeAndDataFilesStay) {
    const std::filesystem::path with_code = temp_file("veltrana-code-rodata");
    MappedCode code(with_code);
    if (!code.make_code()) GTEST_SKIP() << "no executable file mappings here";
    // The same file read-only beside its code, as a library's symbol
    // tables are; another file with no code, as a dictionary is.
    MappedData rodata(with_code, MappedCode::size);
    MappedCode other(temp_file("veltrana-data-file"));
    MappedData data(temp_file("veltrana-data-file"), MappedCode::size);
    ASSERT_NE(rodata.data(), nullptr);
    ASSERT_NE(data.data(), nullptr);
    const char first = rodata.data()[0];
    const char kept = data.data()[0];
    ASSERT_TRUE(resident(rodata.data()));
    ASSERT_TRUE(resident(data.data()));

    (void)memory::release_code_pages();
    EXPECT_FALSE(resident(rodata.data()));
    EXPECT_TRUE(resident(data.data()));
    EXPECT_EQ(rodata.data()[0], first);
    EXPECT_EQ(data.data()[0], kept);
}

TEST(CodePages, APrivatelyChangedCodePageIsKept) {
    MappedCode code(temp_file("veltrana-code-copy"));
    if (code.data() == nullptr) GTEST_SKIP() << "the file could not be mapped";
    // As a breakpoint does: the page becomes the process's own copy.
    code.data()[4096] = 'X';
    if (!code.make_code()) GTEST_SKIP() << "no executable file mappings here";

    (void)memory::release_code_pages();
    // Released, the copy would be gone and the file's byte read back.
    EXPECT_EQ(code.data()[4096], 'X');
}

#endif
