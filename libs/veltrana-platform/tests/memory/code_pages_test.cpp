#include "veltrana-platform/memory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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
