// A writer killed at any moment leaves a history that opens, and keeps
// every item whose recording had returned.

#include "veltrana-clipboard/store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>

#include "../support/raw_db.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

using veltrana::clipboard::ClipContent;
using veltrana::clipboard::store::KindFilter;
using veltrana::clipboard::store::Store;

// Records items until killed; after each recording returns, its text goes
// down the pipe as one line.
[[noreturn]] void write_until_killed(const std::filesystem::path& path, int round, int out) {
    auto store = Store::open(path, 100000);
    // Each failure has its own exit code, which the parent shows in its message. _exit skips the
    // exit handlers and buffers inherited from the test process through fork.
    if (!store) _exit(2);
    // 49152 bytes of one letter, which changes with the round: 'a' in round 0, 'b' in round 1, and
    // 'a' again in round 26.
    const std::string bulk(48 * 1024, static_cast<char>('a' + round % 26));
    for (int i = 0;; ++i) {
        std::string text = "round " + std::to_string(round) + " item " + std::to_string(i);
        std::vector<veltrana::clipboard::ClipFormat> formats;
        // Items 0, 3, 6 and so on carry the bulk, so kills can hit large writes as well as small
        // ones.
        if (i % 3 == 0) formats.push_back({"html", bulk + text});
        // The time grows across rounds too: item 5 of round 2 is recorded at 200005.
        if (!store->record(ClipContent::from_text(text, "", std::move(formats)), round * 100000 + i)) _exit(3);
        std::string line = text + "\n";
        // The line goes out only after record has returned, so a line in the pipe proves a
        // finished recording.
        if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
    }
}

// Each round forks a writer on the same file, kills it after a random number of lines, then opens
// the store and looks for every text confirmed so far, earlier rounds included.
TEST(CrashSafety, KilledWritersLoseNoReturnedRecord) {
    veltrana::testing::ScratchDir dir;
    const auto path = dir / "history.db";
    // The fixed seed repeats the drawn numbers, though the moment a kill lands still varies with
    // scheduling.
    std::mt19937 rng(20261228);
    std::set<std::string> confirmed;
    constexpr int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            write_until_killed(path, round, fds[1]);
        }
        ::close(fds[1]);
        // At least 1, so every round confirms something.
        const int lines_before_kill = std::uniform_int_distribution<int>(1, 12)(rng);
        std::string pending;
        int lines = 0;
        bool killed = false;
        char buf[4096];
        for (;;) {
            if (!killed && lines >= lines_before_kill) {
                // A little later than the last confirmed line, so that the
                // kill lands anywhere inside the next recording.
                ::usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
                ::kill(pid, SIGKILL);
                killed = true;
            }
            // Reading goes on after the kill, since lines still in the pipe are confirmed too. The
            // end comes once the writer is dead, as the parent has closed its own copy of the
            // write end.
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            pending.append(buf, static_cast<std::size_t>(n));
            // One read may bring several lines or part of one. From "round 0 item 0\nround 0 it"
            // the first line is confirmed and the rest waits for more bytes.
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                confirmed.insert(pending.substr(0, nl));
                pending.erase(0, nl + 1);
                ++lines;
            }
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A writer that left through one of its exit codes was not killed, and the round would
        // prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer of round " << round << " ended by itself, status " << status;

        auto store = Store::open(path, 100000);
        ASSERT_TRUE(store) << "round " << round << ": " << store.error().to_string();
        auto items = store->search("", KindFilter::All, -1);
        ASSERT_TRUE(items) << items.error().to_string();
        std::set<std::string> present;
        for (auto& item : *items) present.insert(item.text);
        // Checked in this direction only: an item may be present without a line if the kill fell
        // between recording and writing.
        for (const std::string& text : confirmed) {
            ASSERT_TRUE(present.count(text)) << "round " << round << " lost " << text;
        }
    }
    clipboard_test::RawDb raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA integrity_check"), "ok");
    // Texts contain their round number, so 60 rounds with at least one line each give at least 60
    // different texts.
    EXPECT_GE(confirmed.size(), static_cast<std::size_t>(rounds));
}

}  // namespace
