#pragma once
// What every record file of the learning records shares beyond its format:
// the bounded read, the file's identity (to tell whether another program
// replaced it since it was read), the lock that writers of one user take,
// and the copy kept of a file whose lines could not all be read before it
// is replaced.

#include "veltrana-learning/frequency_learner/learning_file_error.hpp"

#include "veltrana-platform/io_error.hpp"

#include "veltrana-base/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::learning::record_file {

// The largest file of each kind that is read; a bigger one is refused as
// unreadable (and so never overwritten). Far above what the files grow to:
// the input choices are halved at 50,000 pairs, the n-gram pruned at 200,000
// entries, the panel usage kept at 300 rows.
inline constexpr std::size_t table_max_bytes = std::size_t{64} << 20;
inline constexpr std::size_t panel_usage_max_bytes = std::size_t{1} << 20;
inline constexpr std::size_t usage_max_bytes = std::size_t{64} << 20;
inline constexpr std::size_t vocabulary_max_bytes = std::size_t{64} << 20;
inline constexpr std::size_t timeline_max_bytes = std::size_t{256} << 20;

// The file's bytes as they are, none when nothing lies at the path; a pipe,
// a device or a file past `max_bytes` is an error at once.
base::Result<std::optional<std::string>, LearningFileError> read(const std::filesystem::path& path,
                                                                 std::size_t max_bytes);

// Warns "学习记录读不了，本次不写它" for a file that exists but was refused or
// could not be read, so that the user learns why it stays as it is.
void warn_refused(const std::filesystem::path& path, const LearningFileError& error);

// Which file lies at a path: every replacement through a temporary file
// changes the inode, so two engines' saves are told apart even within one
// tick of the clock.
struct Fingerprint {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// None when nothing (or nothing readable) lies at the path.
std::optional<Fingerprint> fingerprint_of(const std::filesystem::path& path);

// An exclusive lock on a lock file, held until the object goes. Every
// program that writes the records of one user takes the lock of their
// folder around the write (and around the read it merges from), so that
// two engines of one user, or an engine and the settings application, never
// replace one file from two different readings of it.
class FileLock {
public:
    FileLock() = default;
    // Blocks until the lock is held; creates the folder and the file.
    static base::Result<FileLock, platform::IoError> acquire(const std::filesystem::path& path);
    // Gives up after `patience` when another process holds the lock all that
    // time (an error of kind Other); a stopped engine must not stop this one.
    static base::Result<FileLock, platform::IoError> acquire_within(const std::filesystem::path& path,
                                                                   std::chrono::milliseconds patience);
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();
    bool held() const { return fd_ >= 0; }

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// How long a save waits for the lock before it leaves the write to the next
// save.
inline constexpr std::chrono::milliseconds lock_patience{2000};

// The one lock of the user's learning records, "learning.lock" in the user
// folder: `folder` is the folder of the records (learning, records), the
// lock lies beside it, so that those folders hold records only.
inline constexpr std::string_view lock_file_name = "learning.lock";
std::filesystem::path lock_path(const std::filesystem::path& folder);

// The lock, waited for at most lock_patience. `busy` when another program
// held it all that time (warned with `busy_message`): the write is then left
// for later. A lock file that cannot be made at all is warned about and
// leaves neither held nor busy: the files are still read and written,
// unguarded, rather than not at all.
struct FolderLock {
    FileLock lock;
    bool busy = false;
};
FolderLock lock_records(const std::filesystem::path& folder, std::string_view busy_message);

// Before a file whose lines could not all be read is replaced, its bytes
// (`original`) are kept as "<name>.bad-<YYYY-MM-DD>" beside it ("-2", "-3"
// ... appended when that name is taken), and the warning
// "学习记录有读不了的行，原文件另存了一份" says how many lines were left out.
// Returns the copy's path, or the failure: then the file must not be
// replaced, or the lines would be gone.
base::Result<std::filesystem::path, LearningFileError> keep_bad_copy(const std::filesystem::path& path,
                                                                     std::string_view original,
                                                                     std::uint64_t unreadable);

}  // namespace veltrana::learning::record_file
