#pragma once
// What the test programs share: a scratch folder per test, whole files read
// and written as text or as bytes, and environment variables set for a test
// and put back afterwards.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

namespace veltrana::testing {

// A fresh folder, removed with everything in it when the object goes. Its
// name carries the process id and the running test's name so that a folder
// left behind by a crash says where it came from; mkdtemp keeps two folders
// of one test, or of two runs at once, apart.
class ScratchDir {
public:
    ScratchDir() : ScratchDir(std::filesystem::temp_directory_path()) {}

    // `base` lets a test put its folder on another file system.
    explicit ScratchDir(const std::filesystem::path& base) {
        std::string pattern = (base / ("vt-" + std::to_string(::getpid()) + "-" + test_name() + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // Going on without a folder would scatter the test's files into
            // the working directory.
            throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    // "Suite.Name" with only file-name-safe characters, short enough to
    // leave room under the folder (socket addresses allow 108 bytes).
    static std::string test_name() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
        for (char& c : name) {
            bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
            if (!safe) c = '_';
        }
        constexpr std::size_t most = 24;
        if (name.size() > most) name.resize(most);
        return name;
    }

    std::filesystem::path path_;
};

// A folder one level inside a fresh scratch folder, for code that keeps
// files beside the folder it is given (the records' lock lies in the user
// folder above them), so that nothing lands outside the scratch folder.
class ScratchSubdir {
public:
    explicit ScratchSubdir(const std::string& name = "records") : path_(outer_.path() / name) {
        std::filesystem::create_directories(path_);
    }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& outer() const { return outer_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    ScratchDir outer_;
    std::filesystem::path path_;
};

// Writes `bytes` as the whole file, making the folders above it. A write that
// fails fails the test: what follows would only test a missing file.
inline void write_bytes(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

inline void write_text(const std::filesystem::path& path, std::string_view text) {
    write_bytes(path, std::as_bytes(std::span<const char>(text.data(), text.size())));
}

// The whole file byte for byte; a file that cannot be read reads as empty.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::byte> read_bytes(const std::filesystem::path& path) {
    const std::string text = read_text(path);
    const auto bytes = std::as_bytes(std::span<const char>(text.data(), text.size()));
    return std::vector<std::byte>(bytes.begin(), bytes.end());
}

// Sets (or, with nullopt, unsets) variables; the old values come back, last
// set first, when the object goes.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
    }

    ScopedEnv& set(const std::string& name, std::optional<std::string> value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        apply(name, value);
        return *this;
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace veltrana::testing
