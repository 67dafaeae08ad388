/*
 * Checks the list of wanted dictionary ids: how it is parsed from text, derived from the
 * configuration when no file exists, and shortened as entries finish or turn up in the library.
 * Tests that touch the disk first point the data folders at a scratch directory, then pass one
 * optional `cached` list through load_list and finished, so later calls in a test depend on
 * earlier ones. load_list returns index entries while the cache and the file hold plain ids, and
 * the two can differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/restore/restore.hpp"
#include "veltrana-testing/scratch.hpp"

namespace restore = veltrana::settings::jobs::restore;
namespace library = veltrana::settings::library;
namespace dict_index = veltrana::settings::jobs::dict_index;
using veltrana::testing::ScopedEnv;
using veltrana::testing::ScratchDir;

namespace {

// Must be constructed before the first load_list call, because the variables set here decide where
// the list file lives. `dir` is declared before `env`, so it exists when the constructor body uses
// it and outlives `env` on destruction.
struct Folders {
    ScratchDir dir;
    ScopedEnv env;
    Folders() {
        env.set("APPDATA", (dir / "roaming").string());
        env.set("LOCALAPPDATA", (dir / "local").string());
    }
    std::filesystem::path list() const { return dir / "local/Veltrana/downloads/restore.txt"; }
};

// The kind is the same even for glossary ids, so no expected result below can rest on it. The tag
// follows the id: "general" gets "general-v1".
dict_index::DictEntry entry(const std::string& id) {
    dict_index::DictEntry e;
    e.id = id;
    e.kind = dict_index::DictKind::extra;
    e.tag = id + "-v1";
    return e;
}

// Keeps order and duplicates, so comparisons on the result check the order of the entries too.
std::vector<std::string> ids(const std::vector<dict_index::DictEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id);
    return out;
}

// The order differs on purpose from the expected results, which follow the list rather than the
// index. No configuration below names it_terms, so domain-it-terms must stay out of a derived
// list.
const std::vector<dict_index::DictEntry> index_entries = {entry("glossary-en"), entry("general"),
                                                          entry("domain-idioms"), entry("domain-it-terms")};

// Blank lines vanish, and spaces, tabs and the carriage return of a Windows line end are trimmed
// from each id.
TEST(Restore, ParsesTheListFile) {
    EXPECT_EQ(restore::parse_list("general\n\ndomain-idioms\r\n"), (std::vector<std::string>{"general", "domain-idioms"}));
    EXPECT_EQ(restore::parse_list("  a  \n\tb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(restore::parse_list("").empty());
}

// "general" stays bare; other names gain the "domain-" prefix and their underscores become
// hyphens, so it_terms gives domain-it-terms.
TEST(Restore, DomainIds) {
    EXPECT_EQ(restore::domain_id("general"), "general");
    EXPECT_EQ(restore::domain_id("it_terms"), "domain-it-terms");
    EXPECT_EQ(restore::domain_id("idioms"), "domain-idioms");
}

TEST(Restore, DerivesWritesAndShrinksTheList) {
    Folders f;
    veltrana::platform::config::Config config;
    config.dictionaries.domains = {"idioms"};
    config.general.learning_language = "en";
    library::Library lib;
    // Starts unset so that the first load_list derives the list and fills it; finished then needs
    // the filled value.
    std::optional<std::vector<std::string>> cached;
    auto wanted = restore::load_list(cached, config, lib, index_entries);
    EXPECT_EQ(ids(wanted), (std::vector<std::string>{"domain-idioms", "general", "glossary-en"}));
    EXPECT_EQ(veltrana::testing::read_text(f.list()), "domain-idioms\ngeneral\nglossary-en\n");

    restore::finished(cached, "domain-idioms");
    EXPECT_EQ(veltrana::testing::read_text(f.list()), "general\nglossary-en\n");
    // Installed entries leave the list the next time it is looked at.
    lib.user.push_back(library::LibraryEntry{"general", "general", "", "", 1, false});
    EXPECT_EQ(ids(restore::load_list(cached, config, lib, index_entries)), (std::vector<std::string>{"glossary-en"}));
    restore::finished(cached, "glossary-en");
    // Empty text also shows that the load_list call above took "general" out of the stored list,
    // not just out of its return value.
    EXPECT_EQ(veltrana::testing::read_text(f.list()), "");
}

TEST(Restore, DerivationFollowsTheConfiguration) {
    struct Case {
        const char* what;
        std::vector<std::string> disabled;
        std::string learning;
        std::vector<std::string> builtin;
        std::vector<std::string> expected;
    };
    // "OFF" and "off" both drop the glossary, so case does not matter, and an unknown language
    // falls back to glossary-en. In the last case the built-in ids cover both wanted entries,
    // which leaves an empty list.
    const Case cases[] = {
        {"general disabled", {"general"}, "en", {}, {"domain-idioms", "glossary-en"}},
        {"learning off", {}, "OFF", {}, {"domain-idioms", "general"}},
        {"unknown language is English", {}, "klingon", {}, {"domain-idioms", "general", "glossary-en"}},
        {"Japanese", {}, "ja", {}, {"domain-idioms", "general", "glossary-ja"}},
        {"built-in domain and general", {}, "off", {"idioms", "general"}, {}},
    };
    for (const Case& c : cases) {
        // Each case needs its own folder: load_list writes the list to disk, and a shared folder
        // would let a later case read an earlier one's file.
        Folders f;
        veltrana::platform::config::Config config;
        config.dictionaries.domains = {"idioms"};
        config.dictionaries.disabled = c.disabled;
        config.general.learning_language = c.learning;
        library::Library lib;
        // Library ids are bare, so "idioms" here has to match "domain-idioms" in the list.
        for (const std::string& id : c.builtin) lib.builtin.push_back(library::LibraryEntry{id, id, "", "", 1, false});
        std::optional<std::vector<std::string>> cached;
        const std::vector<dict_index::DictEntry> all = {entry("glossary-ja"), entry("glossary-en"), entry("general"),
                                                        entry("domain-idioms")};
        restore::load_list(cached, config, lib, all);
        // A set but empty list is a valid result, so being set is checked apart from the contents.
        ASSERT_TRUE(cached) << c.what;
        EXPECT_EQ(*cached, c.expected) << c.what;
    }
}

TEST(Restore, ReadsAnExistingFileOnceAndNeedsAnIndex) {
    Folders f;
    veltrana::testing::write_text(f.list(), "domain-it-terms\nnot-in-index\n");
    veltrana::platform::config::Config config;
    library::Library lib;
    std::optional<std::vector<std::string>> cached;
    // Without an index nothing is read.
    EXPECT_TRUE(restore::load_list(cached, config, lib, {}).empty());
    // An empty index leaves the cache unset, which is what lets the next call still read the file.
    EXPECT_FALSE(cached);
    EXPECT_EQ(ids(restore::load_list(cached, config, lib, index_entries)),
              (std::vector<std::string>{"domain-it-terms"}));
    // An id the index lacks is left out of the returned entries but stays in the cache.
    EXPECT_EQ(*cached, (std::vector<std::string>{"domain-it-terms", "not-in-index"}));
    // Later changes of the file are not read again.
    veltrana::testing::write_text(f.list(), "general\n");
    EXPECT_EQ(ids(restore::load_list(cached, config, lib, index_entries)),
              (std::vector<std::string>{"domain-it-terms"}));
}

}  // namespace
