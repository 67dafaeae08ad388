/*
 * Checks when console output is coloured and what a coloured and a plain line look like. The first
 * test asks about a real pseudo-terminal and a pipe under several NO_COLOR values; the second
 * passes the colour choice straight to a sink and reads back the temporary file it wrote.
 */
#include "veltrana-base/log/sinks.hpp"

#include "support.hpp"

#include "veltrana-testing/scratch.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace veltrana::base::log::testing;

TEST(Console, ColourOnlyOnATerminalWithoutNoColor) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);

    struct Case {
        std::optional<std::string> no_color;
        bool on_terminal;
        bool on_pipe;
    };
    // An empty NO_COLOR counts as unset. Any other value turns colour off, even "0"; a pipe gets
    // none either way.
    const Case cases[] = {
        {std::nullopt, true, false},
        {"", true, false},
        {"1", false, false},
        {"0", false, false},
    };
    for (const Case& c : cases) {
        veltrana::testing::ScopedEnv env;
        env.set("NO_COLOR", c.no_color);
        EXPECT_EQ(log::colour_wanted(terminal), c.on_terminal) << c.no_color.value_or("(unset)");
        EXPECT_EQ(log::colour_wanted(pipe_fds[1]), c.on_pipe);
    }
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::close(terminal);
    ::close(master);
}

// Rewinds first, because the sink's writes leave the position at the end of the file.
std::string read_all(std::FILE* f) {
    std::rewind(f);
    std::string out;
    char buf[256];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    return out;
}

TEST(Console, ColouredAndPlainLines) {
    std::string body = "veltrana_core::engine: m k=1";
    spdlog::details::log_msg msg(test_instant, {}, "veltrana", spdlog::level::warn, body);
    for (bool colour : {false, true}) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        {
            auto sink = std::make_shared<log::ConsoleSink>(f, colour);
            sink->log(msg);
            sink->flush();
        }
        // The level is padded to five characters, and when coloured the padding sits inside the
        // yellow part.
        std::string want = colour ? "\x1b[2m" + std::string(test_stamp) + "\x1b[0m \x1b[33m WARN\x1b[0m " + body + "\n"
                                  : std::string(test_stamp) + "  WARN " + body + "\n";
        EXPECT_EQ(read_all(f), want);
        std::fclose(f);
    }
}

}  // namespace
