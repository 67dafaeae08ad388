/*
 * Reads record files, tells by a fingerprint whether one has changed, locks them between programs
 * and keeps copies of damaged ones. The lock is an advisory flock on a separate file, so it holds
 * off only programs that take it too. lock_records waits for a limited time and returns a lock, a
 * busy mark or neither, and the caller must look at busy before it writes. A FileLock owns its
 * descriptor, and the lock lasts as long as that stays open.
 */
#include "veltrana-learning/record_file.hpp"

#include "posix_file.hpp"

#include "veltrana-learning/usage_stats/usage_stats.hpp"

#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/log/log.hpp"

#include <cerrno>
#include <system_error>
#include <thread>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrana::learning::record_file {

namespace fs = std::filesystem;
namespace log = base::log;
using base::err;
using platform::IoError;

// Success without text and an error are kept apart, because callers treat them differently: the
// panel usage merge takes the first as an empty table and stops at the second.
base::Result<std::optional<std::string>, LearningFileError> read(const fs::path& path, std::size_t max_bytes) {
    auto bytes = platform::fs_util::read_bounded(path, max_bytes);
    if (!bytes) return err(LearningFileError(std::move(bytes).error()));
    return std::move(*bytes);
}

void warn_refused(const fs::path& path, const LearningFileError& error) {
    VLOG_WARN("veltrana_learning::record_file", "学习记录读不了，本次不写它", log::field("path", path.string()),
              log::field("error", error.to_string()));
}

// Device and inode are included so that a file replaced by renaming another over it can be noticed
// even when size and time agree. Null when the file can't be examined, which includes a missing
// one.
std::optional<Fingerprint> fingerprint_of(const fs::path& path) {
    std::error_code ec;
    const auto modified = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Fingerprint{modified, static_cast<std::uintmax_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
                       static_cast<std::uint64_t>(st.st_ino)};
}

namespace {

base::Result<int, IoError> open_lock_file(const fs::path& path) {
    return detail::open_in_folder(path, O_RDWR | O_CREAT);
}

}  // namespace

// Waits as long as another program holds the lock; a signal only starts the wait again. Until a
// FileLock takes the descriptor over, a failure has to close it here.
base::Result<FileLock, IoError> FileLock::acquire(const fs::path& path) {
    auto opened = open_lock_file(path);
    if (!opened) return err(std::move(opened).error());
    const int fd = *opened;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // Saved first, since close may set errno itself.
        const int e = errno;
        ::close(fd);
        return err(IoError::from_errno(e));
    }
    return FileLock(fd);
}

// Polls, because flock has no time limit of its own. The lock is tried before the clock is read,
// so a patience of 0 still makes one attempt.
base::Result<FileLock, IoError> FileLock::acquire_within(const fs::path& path, std::chrono::milliseconds patience) {
    auto opened = open_lock_file(path);
    if (!opened) return err(std::move(opened).error());
    const int fd = *opened;
    // A steady clock, so that a change of the system time neither shortens nor stretches the wait.
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
        const int e = errno;
        if (e == EINTR) continue;
        if (e != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            if (e == EWOULDBLOCK) return err(IoError::other("another program holds " + path.string()));
            return err(IoError::from_errno(e));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Lets go of the lock held so far, then takes the other's. Setting the source to -1 keeps its
// destructor from closing the descriptor, which would release the lock just moved.
FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

// For the folder /a/b the lock file lies in /a. The folder must come without a trailing slash, as
// the parent of /a/b/ is /a/b itself.
fs::path lock_path(const fs::path& folder) { return folder.parent_path() / lock_file_name; }

FolderLock lock_records(const fs::path& folder, std::string_view busy_message) {
    FolderLock out;
    const fs::path path = lock_path(folder);
    auto lock = FileLock::acquire_within(path, lock_patience);
    if (lock) {
        out.lock = std::move(*lock);
        return out;
    }
    // Only a wait that ran out carries no system error.
    out.busy = !lock.error().code();
    VLOG_WARN("veltrana_learning::record_file", out.busy ? busy_message : "学习记录文件锁打不开，不加锁读写",
              log::field("path", path.string()), log::field("error", lock.error().to_string()));
    return out;
}

// The copy is written from the text the caller passes, not from the file, which may have changed
// since it was read. The unreadable count only goes into the log.
base::Result<fs::path, LearningFileError> keep_bad_copy(const fs::path& path, std::string_view original,
                                                        std::uint64_t unreadable) {
    const std::string stem = path.filename().string() + ".bad-" + usage_stats::format_date(usage_stats::local_today());
    fs::path copy = path.parent_path() / stem;
    // A second copy on the same day gets -2, the next -3, so that earlier ones are kept.
    // symlink_status does not follow links, so a dangling link also counts as a name in use.
    for (int n = 2; n < 1000; ++n) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(copy, ec))) break;
        copy = path.parent_path() / (stem + "-" + std::to_string(n));
    }
    auto written = platform::fs_util::write_atomically(copy, original);
    if (!written) return err(LearningFileError(std::move(written).error()));
    VLOG_WARN("veltrana_learning::record_file", "学习记录有读不了的行，原文件另存了一份",
              log::field("path", path.string()), log::field("skipped", unreadable), log::field("copy", copy.string()));
    return copy;
}

}  // namespace veltrana::learning::record_file
