// Aux-code table sources, the choice among them, loading and change stamps.

#include "fakes.hpp"
#include "veltrana-platform/code_tables.hpp"

namespace veltrana::platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds install and custom folders and loads from them with a given choice. Tables are told apart
// by their row counts, so an expected entry count also says which file was chosen.
class AuxSources : public SchemeTest {
protected:
    code_tables::AuxFolders folders() const {
        return {path("install/codes"), path("custom/codes"), path("custom"), path("install/schemes")};
    }
    // The pointer is borrowed from tables_ and is valid only until the next load(), which replaces
    // them. Null means that no table was loaded. The cast is unchecked and relies on the tables
    // being FakeAuxTable objects.
    const FakeAuxTable* load(const config::AuxCodeConfig& config) {
        tables_ = code_tables::load_aux_table(folders(), config);
        return tables_.empty() ? nullptr : static_cast<const FakeAuxTable*>(tables_[0].get());
    }
    static config::AuxCodeConfig choose(std::string scheme, std::vector<std::string> disabled = {}) {
        config::AuxCodeConfig c;
        c.scheme = std::move(scheme);
        c.disabled = std::move(disabled);
        return c;
    }
    // Writes the container header and then equal rows; each row counts as an entry, so rows = 3
    // gives entries = 3.
    void table(const std::string& where, int rows) {
        std::string body = "VELTRANA 7\n---\n";
        for (int i = 0; i < rows; ++i) body += "字\tab\n";
        put(where, body);
    }
    std::vector<std::shared_ptr<const scheme::AuxCodeTable>> tables_;
};

// Only the lower-case .vt ending counts. Results are ordered by name, not by creation, and a
// missing folder gives an empty list.
TEST_F(AuxSources, TableFilesOfAFolder) {
    put("custom/codes/b.vt", "");
    put("custom/codes/a.vt", "");
    put("custom/codes/c.VT", "");
    put("custom/codes/d.tsv", "");
    auto found = code_tables::scan(path("custom/codes"));
    EXPECT_THAT(found, ElementsAre(code_tables::TableFile{"a", path("custom/codes/a.vt")},
                                   code_tables::TableFile{"b", path("custom/codes/b.vt")}));
    EXPECT_TRUE(code_tables::scan(path("none")).empty());
}

// An empty scheme name leaves the choice to the loader. The count of 3, not 9, proves that the
// installed file was used.
TEST_F(AuxSources, BuiltInStrokeTableGetsTheDefaultRules) {
    table("install/codes/stroke.vt", 3);
    table("custom/codes/stroke.vt", 9);  // shadowed: never a source
    auto* t = load(choose(""));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->entries, 3u);
    EXPECT_EQ(t->rules, code_tables::default_word_rules());
    EXPECT_EQ(t->rules.size(), 3u);
    EXPECT_THAT(log_text(), HasSubstr("辅码码表已加载 id=stroke entries=3"));
    EXPECT_THAT(log_text(), Not(HasSubstr("WARN")));
}

// Same id as the built-in table, but from the custom folder, so the default word rules are not
// added.
TEST_F(AuxSources, AUserStrokeTableKeepsItsOwnRules) {
    table("custom/codes/stroke.vt", 2);
    auto* t = load(choose(""));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->rules.empty());
}

// The tables hold 1, 2 and 3 rows. With stroke disabled, the next one in order, my_codes, is
// taken.
TEST_F(AuxSources, ChoiceByConfiguredIdDisabledListAndFallBack) {
    table("install/codes/stroke.vt", 1);
    table("custom/codes/my_codes.vt", 2);
    table("custom/codes/zz.vt", 3);

    EXPECT_EQ(load(choose("", {"stroke"}))->entries, 2u);
    EXPECT_TRUE(load(choose("", {"stroke"}))->rules.empty());
    // The spaces around the name are ignored when it is matched.
    EXPECT_EQ(load(choose(" stroke ", {"stroke"}))->entries, 1u);  // named wins over disabled
    EXPECT_EQ(load(choose("", {"stroke", "my_codes", "zz"})), nullptr);

    // Drops earlier log lines, so the check below sees only this load.
    capture_.clear();
    EXPECT_EQ(load(choose("nope", {"stroke"}))->entries, 2u);
    EXPECT_THAT(log_text(), HasSubstr("选的辅码找不到，改用这一套 chosen=nope fallback=my_codes"));

    std::vector<code_tables::AuxSource> none;
    EXPECT_EQ(code_tables::choose_aux_scheme(choose("x"), none), std::nullopt);
}

// File names mislead on purpose: odd.tsv holds a container, and its content decides how it is
// read. The txt scheme names no table and gets table.tsv.
TEST_F(AuxSources, SchemeTablesAreTextOrContainerByTheirContent) {
    put("custom/schemes/txt/scheme.toml", "type = \"aux\"\nwords = { 2 = \"AaBa\" }");
    put("custom/schemes/txt/table.tsv", "a\tb\nc\td\n");
    put("custom/schemes/box/scheme.toml", "type = \"aux\"\ntable = \"odd.tsv\"");
    table("custom/schemes/box/odd.tsv", 4);
    auto sources = code_tables::aux_sources(folders());
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].id, "box");

    auto* text = load(choose("txt"));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->from_container);
    EXPECT_EQ(text->entries, 2u);
    EXPECT_EQ(text->rules.size(), 1u);
    auto* box = load(choose("box"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->from_container);
    EXPECT_EQ(box->entries, 4u);
}

// A header with 8 in place of 7 is refused. The failure is logged and no other table is tried.
TEST_F(AuxSources, UnreadableTableSwitchesAuxCodesOff) {
    put("install/codes/stroke.vt", "VELTRANA 8\n---\n");
    EXPECT_EQ(load(choose("")), nullptr);
    EXPECT_THAT(log_text(), HasSubstr("辅码码表读不了，辅码不生效 id=stroke error=data kind mismatch"));
    capture_.clear();
    std::filesystem::remove_all(path("install"));
    EXPECT_EQ(load(choose("")), nullptr);  // no source at all: silent
    EXPECT_EQ(log_text(), "");
}

// The two stamps are my.vt and the scheme.toml of x. Files in a deeper folder or in the
// installation leave the stamps equal, while a new file directly in the scheme's folder changes
// them.
TEST_F(AuxSources, StampsCoverUserTablesAndSchemeFilesOnly) {
    table("custom/codes/my.vt", 1);
    put("custom/schemes/x/scheme.toml", "");
    put("custom/schemes/x/deep/ignored.tsv", "");
    auto before = code_tables::aux_source_stamps(path("custom/codes"), path("custom"));
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].path, path("custom/codes/my.vt"));

    put("install/codes/new.vt", "");
    put("custom/schemes/x/deep/more.tsv", "");
    EXPECT_EQ(code_tables::aux_source_stamps(path("custom/codes"), path("custom")), before);
    put("custom/schemes/x/table.tsv", "");
    EXPECT_NE(code_tables::aux_source_stamps(path("custom/codes"), path("custom")), before);
    // Folders that are not set give no stamps.
    EXPECT_TRUE(code_tables::aux_source_stamps(std::nullopt, std::nullopt).empty());
}

}  // namespace
}  // namespace veltrana::platform::testing
