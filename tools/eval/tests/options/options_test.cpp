/*
 * Checks the command line of the evaluation tool: each test hands a list of arguments to one
 * helper and looks at the options or the message that comes back. Accepted lines are compared
 * field by field, refused ones by their exact message. Options that depend on each other are tried
 * both with and without their partner.
 */
#include "options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace veltrana::tools::eval {
namespace {

base::Result<Options, std::string> parse(std::vector<std::string_view> args) {
    // The second argument is the resource folder that holds until --resources names another.
    return parse_options(args, "/resources");
}

TEST(Options, CountsReachTheirOwnFigure) {
    struct Case {
        std::vector<std::string_view> args;
        std::size_t runs, jobs, starts;
    };
    // The first row fixes the defaults: one run, one job, two starts. The row with 3, 2 and 1
    // gives every count a different value, so two counts stored in each other's place would show.
    // The last row puts the option after the set's path.
    const std::vector<Case> cases{
        {{"set.tsv"}, 1, 1, 2},
        {{"--starts", "1", "set.tsv"}, 1, 1, 1},
        {{"--starts", "2", "set.tsv"}, 1, 1, 2},
        {{"--runs", "3", "--jobs", "2", "--starts", "1", "set.tsv"}, 3, 2, 1},
        {{"set.tsv", "--jobs", "4"}, 1, 4, 2},
    };
    for (const Case& c : cases) {
        const auto o = parse(c.args);
        ASSERT_TRUE(o.ok()) << o.error();
        EXPECT_EQ(o->runs, c.runs);
        EXPECT_EQ(o->jobs, c.jobs);
        EXPECT_EQ(o->starts, c.starts);
        EXPECT_EQ(o->set_path, "set.tsv");
        EXPECT_EQ(o->setup.resources, "/resources");
    }
}

TEST(Options, WrongLinesNameTheirFault) {
    struct Case {
        std::vector<std::string_view> args;
        std::string message;
    };
    // 101 is one past the upper limit, and 0 and 3 lie on either side of the two starts allowed.
    // --lists is refused both with no child and with a child other than veltrana.
    const std::vector<Case> cases{
        {{}, "no evaluation set given"},
        {{"--starts", "3", "set.tsv"}, "--starts takes 1 or 2"},
        {{"--starts", "0", "set.tsv"}, "--starts takes 1 or 2"},
        {{"--runs", "101", "set.tsv"}, "--runs takes a count from 1 to 100"},
        {{"--jobs", "x", "set.tsv"}, "--jobs takes a count from 1 to 100"},
        {{"set.tsv", "--runs"}, "--runs needs a value"},
        {{"a.tsv", "b.tsv"}, "one evaluation set only"},
        {{"--fast", "set.tsv"}, "unknown option --fast"},
        {{"--server", "veltrana-server", "set.tsv"}, "--server and --socket go with --pipe"},
        {{"--lists", "lists.tsv", "set.tsv"}, "--lists goes with --child veltrana"},
        {{"--lists", "lists.tsv", "--child", "pipe", "set.tsv"}, "--lists goes with --child veltrana"},
    };
    for (const Case& c : cases) {
        const auto o = parse(c.args);
        ASSERT_FALSE(o.ok()) << c.message;
        EXPECT_EQ(o.error(), c.message);
    }
}

TEST(Options, TheRestReachesTheSetup) {
    // --server passes here only because --pipe is given as well.
    const auto o = parse({"--pipe", "--server", "srv", "--resources", "/r", "--home", "/h", "--only", "veltrana,libime",
                          "--verbose", "--json", "out.json", "--errors", "err.tsv", "--keys", "keys.tsv", "--child", "pipe",
                          "set.tsv"});
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_TRUE(o->pipe);
    EXPECT_FALSE(o->peers);
    EXPECT_EQ(o->setup.server_program, "srv");
    EXPECT_EQ(o->setup.resources, "/r");
    EXPECT_EQ(o->setup.user_folder, "/h");
    EXPECT_TRUE(o->setup.verbose);
    EXPECT_EQ(o->only, "veltrana,libime");
    EXPECT_EQ(o->json_path, "out.json");
    EXPECT_EQ(o->errors_path, "err.tsv");
    EXPECT_EQ(o->keys_path, "keys.tsv");
    EXPECT_EQ(o->child, "pipe");
    // Help needs no evaluation set, though an empty command line is refused for lacking one.
    EXPECT_TRUE(parse({"--help"})->help);
    // A parse of its own, since the line above runs the pipe child, with which --lists is refused.
    const auto lists = parse({"--child", "veltrana", "--lists", "lists.tsv", "set.tsv"});
    ASSERT_TRUE(lists.ok()) << lists.error();
    EXPECT_EQ(lists->setup.lists, "lists.tsv");
}

}  // namespace
}  // namespace veltrana::tools::eval
