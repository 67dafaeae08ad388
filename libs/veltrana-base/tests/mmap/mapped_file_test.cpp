/*
 * Exercises file mappings on real files in a scratch folder: opening, error reports,
 * bounds-checked views, shared lifetime, and what a mapping shows once its file is replaced or
 * shortened. Each open gives a result that is checked with ok() before its value or error is used,
 * and views taken from a file share its mapping. Damage shows in two places, as a flag seen
 * through the views and as a list of paths that is emptied when taken. Tests that need POSIX
 * pipes, permissions or signals are left out on Windows.
 */
#include "veltrana-base/mmap/mapped_file.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

namespace fs = std::filesystem;
using veltrana::base::mmap::MapError;
using veltrana::base::mmap::MappedFile;
using veltrana::base::mmap::MappedView;

namespace {

class MappedFileTest : public testing::Test {
protected:
    // Returns the path so that a call can sit directly inside MappedFile::open.
    fs::path write(const std::string& name, std::string_view content) {
        fs::path p = dir_ / name;
        veltrana::testing::write_text(p, content);
        return p;
    }

    veltrana::testing::ScratchDir dir_;
};

#ifdef __linux__
// The iterator that walks the folder holds a descriptor of its own and is counted too, so only the
// difference between two calls means anything.
std::size_t open_descriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}
#endif

}  // namespace

TEST_F(MappedFileTest, MapsAndReadsAFile) {
    const std::string content = "hello 世界\n\0binary\xff";
    auto path = write("data.vt", content);
#ifdef __linux__
    // Taken before the open, so a descriptor that stays behind would raise the second count by
    // one.
    std::size_t before = open_descriptors();
#endif
    auto file = MappedFile::open(path);
    ASSERT_TRUE(file.ok()) << file.error().describe();
#ifdef __linux__
    EXPECT_EQ(open_descriptors(), before);  // the handle is closed once mapped
#endif
    EXPECT_EQ(file->text(), content);
    EXPECT_EQ(file->size(), content.size());
    EXPECT_EQ(file->bytes().size(), content.size());
    EXPECT_EQ(file->bytes()[0], std::byte{'h'});
    EXPECT_EQ(file->path(), path);
    EXPECT_FALSE(file->empty());
}

// mmap refuses a length of zero, so an empty file needs its own path through open. It must succeed
// and give an empty range, not an error.
TEST_F(MappedFileTest, EmptyFileIsAnEmptyRange) {
    auto file = MappedFile::open(write("empty", ""));
    ASSERT_TRUE(file.ok()) << file.error().describe();
    EXPECT_TRUE(file->empty());
    EXPECT_EQ(file->size(), 0u);
    EXPECT_TRUE(file->bytes().empty());
    EXPECT_EQ(file->text(), "");
    auto whole = file->subview(0, 0);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->empty());
    // Even one byte is past the end here, while the zero-length view above is allowed.
    EXPECT_FALSE(file->subview(0, 1));
}

TEST_F(MappedFileTest, ErrorsNameThePathAndTheCause) {
    auto missing = MappedFile::open(dir_ / "nope.vt");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, MapError::Kind::NotFound);
    EXPECT_EQ(missing.error().path, (dir_ / "nope.vt").string());
    EXPECT_EQ(missing.error().describe(),
              "cannot map " + (dir_ / "nope.vt").string() + ": No such file or directory (os error 2)");

    // A folder is told apart by kind, but the cause still carries the system's wording.
    auto folder = MappedFile::open(dir_.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().kind, MapError::Kind::NotAFile);
    EXPECT_EQ(folder.error().os_message, "Is a directory");

    // The parent of this path is a regular file, which POSIX reports with a different error code
    // from a missing name. Both must end up as NotFound.
    auto inside_a_file = MappedFile::open(write("plain", "x") / "child");
    ASSERT_FALSE(inside_a_file.ok());
    EXPECT_EQ(inside_a_file.error().kind, MapError::Kind::NotFound);

#ifndef _WIN32
    // A named pipe is refused at once rather than waited on.
    fs::path fifo = dir_ / "pipe";
    // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so a
    // plain blocking open would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto pipe = MappedFile::open(fifo);
    ASSERT_FALSE(pipe.ok());
    EXPECT_EQ(pipe.error().kind, MapError::Kind::NotAFile);
    // The system reported no failure in this case, so the text has no "os error" part.
    EXPECT_EQ(pipe.error().describe(), "cannot map " + fifo.string() + ": not a regular file");
#endif
}

#ifndef _WIN32
TEST_F(MappedFileTest, PermissionDenied) {
    // Permission bits do not stop root, so the open would succeed and the test would fail.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    auto path = write("secret", "x");
    fs::permissions(path, fs::perms::none);
    auto file = MappedFile::open(path);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().kind, MapError::Kind::PermissionDenied);
    EXPECT_EQ(file.error().os_message, "Permission denied");
}
#endif

// Owners are dropped one after another, and each remaining view must still read its bytes. This
// only holds if every copy and view has a share in the mapping itself, not a pointer to the object
// it came from.
TEST_F(MappedFileTest, CopiesAndViewsKeepTheMappingAlive) {
    auto path = write("table", "0123456789");
    std::optional<MappedFile> copy;
    std::optional<MappedView> middle;
    {
        auto file = MappedFile::open(path);
        ASSERT_TRUE(file.ok());
        copy = *file;
        middle = file->subview(3, 4);
    }
    ASSERT_TRUE(copy);
    ASSERT_TRUE(middle);
    // Without a length a view runs to the end, so offset 8 of ten bytes leaves "89".
    std::optional<MappedView> tail = copy->subview(0)->subview(8);
    copy.reset();
    EXPECT_EQ(middle->text(), "3456");
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->text(), "89");
    // Offsets count from the start of the view, not of the file: 3 + 1 = 4, so two bytes give
    // "45".
    auto inner = middle->subview(1, 2);
    middle.reset();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->text(), "45");
}

TEST_F(MappedFileTest, SubviewsAreBoundsChecked) {
    auto file = MappedFile::open(write("bounds", "abcdef"));
    ASSERT_TRUE(file.ok());
    constexpr std::size_t huge = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::size_t offset, length;
        const char* text;  // nullptr: refused
    };
    // An offset equal to the size is fine with length zero, but 7 is refused even then. In the
    // rows with huge, offset plus length wraps round to 0, so a check that simply adds the two
    // would let them through.
    const Case cases[] = {
        {0, 6, "abcdef"}, {6, 0, ""}, {2, 4, "cdef"}, {5, 1, "f"},
        {7, 0, nullptr},  {2, 5, nullptr}, {huge, 1, nullptr}, {1, huge, nullptr},
    };
    for (const auto& c : cases) {
        auto v = file->subview(c.offset, c.length);
        if (c.text) {
            ASSERT_TRUE(v) << c.offset << "+" << c.length;
            EXPECT_EQ(v->text(), c.text);
        } else {
            EXPECT_FALSE(v) << c.offset << "+" << c.length;
        }
    }
    EXPECT_FALSE(file->view().subview(7));
    EXPECT_EQ(file->view().subview(6)->size(), 0u);
}

// Data files are replaced by renaming a new file over them; the old mapping
// keeps showing the old bytes.
TEST_F(MappedFileTest, RenamingOverTheFileLeavesTheMappingIntact) {
    auto path = write("dict.vt", "old contents");
    auto file = MappedFile::open(path);
    ASSERT_TRUE(file.ok());
    // On POSIX the rename only changes which file the name leads to; the old file's data lives on
    // as long as something maps it.
    fs::rename(write("dict.vt.tmp", "new"), path);
    EXPECT_EQ(file->text(), "old contents");
    auto fresh = MappedFile::open(path);
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh->text(), "new");
}

#ifndef _WIN32
// `cp new.vt old.vt` shortens the old file in place before it writes, under
// every mapping of it. A read past the new end must not end the process: the
// mapping reads as zeros from then on and is reported damaged, once.
TEST_F(MappedFileTest, AFileShortenedUnderItsMappingReadsAsZeros) {
    // Long enough that whole pages lie beyond the new end even where pages are 64 KiB. Only such
    // pages fault; the rest of the last page in use reads as zeros anyway.
    const std::string content(3 * 65536, 'v');
    auto path = write("shrinks.vt", content);
    auto file = MappedFile::open(path);
    ASSERT_TRUE(file.ok());
    auto keep = MappedFile::open(write("stays.vt", content));
    ASSERT_TRUE(keep.ok());
    EXPECT_EQ(file->text()[content.size() - 1], 'v');
    EXPECT_FALSE(file->view().damaged());
    // Starts from an empty list, so the single path expected below must come from this test.
    EXPECT_TRUE(veltrana::base::mmap::take_damaged_paths().empty());

    fs::resize_file(path, 10);
    // volatile forces a real read, so the compiler cannot reuse the 'v' it saw above. This read is
    // the one that hits the missing page.
    const volatile char* last = file->text().data() + content.size() - 1;
    EXPECT_EQ(*last, '\0');
    // The whole mapping is zeros now, including the first ten bytes, which the file still has. The
    // size stays as it was, so existing ranges remain valid.
    EXPECT_EQ(file->text().find_first_not_of('\0'), std::string_view::npos);
    EXPECT_EQ(file->size(), content.size());
    EXPECT_TRUE(file->view().damaged());
    // A view made after the damage reports it as well.
    EXPECT_TRUE(file->subview(65536, 10)->damaged());
    // Taking the list also clears it, so the same damage is not reported twice.
    EXPECT_EQ(veltrana::base::mmap::take_damaged_paths(), std::vector<std::string>{path.string()});
    EXPECT_TRUE(veltrana::base::mmap::take_damaged_paths().empty());
    // Other mappings are untouched.
    EXPECT_FALSE(keep->view().damaged());
    EXPECT_EQ(keep->text(), content);

    // Mapped again, the file shows what it holds now.
    auto fresh = MappedFile::open(path);
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh->text(), std::string(10, 'v'));
    EXPECT_FALSE(fresh->view().damaged());
}

// A SIGBUS that was sent, or one outside every mapping, stays fatal.
TEST(MappedFileDeathTest, OtherBusErrorsStayFatal) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "x.vt", "x");
    auto file = MappedFile::open(dir / "x.vt");  // the guard is in place
    ASSERT_TRUE(file.ok());
    // The statement runs in a child process, so the test program itself survives. The signal is
    // raised by hand and belongs to no mapping, so the handler must let it end the process.
    EXPECT_DEATH(::raise(SIGBUS), "");
}
#endif
