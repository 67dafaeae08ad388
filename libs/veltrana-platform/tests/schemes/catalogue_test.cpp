// The three scheme catalogues over one set of scheme folders.

#include "fakes.hpp"
#include "veltrana-platform/aux_schemes.hpp"
#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/code_schemes/entry.hpp"
#include "veltrana-platform/scheme/id.hpp"
#include "veltrana-platform/shuangpin_schemes.hpp"

namespace veltrana::platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Reduces a list of entries to its ids in list order. It is a template because the three
// catalogues return different entry types that share an id member, and ElementsAre on the result
// then checks membership and order at once.
template <class Entry>
std::vector<std::string> ids(const std::vector<Entry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.id);
    return out;
}

TEST(SchemeId, FolderNamesThatCanServeAsIds) {
    // A name has to pass two tests: its spelling (lower-case letters and digits, with _ and -
    // accepted inside) and not being a reserved word. That is why "wubi" is refused while "wubi86"
    // passes.
    const std::pair<const char*, bool> cases[] = {
        {"my_sp", true},  {"a-1", true},     {"wubi86", true},   {"", false},      {"MySp", false},
        {"my sp", false}, {"方案", false},   {"wubi", false},    {"pinyin", false}, {"zhuyin", false},
        {"off", false},   {"none", false},   {"abc", false},     {"xiaohe", false}, {"ziguang", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(scheme::is_valid_id(text), valid) << text;
}

TEST(SchemeId, TableMustBeAPlainFileName) {
    // The names are std::string, not const char*, because of the last case: it holds six bytes
    // with a NUL after the "t". As a C string it would end there and be judged as the plain name
    // "t".
    const std::pair<std::string, bool> cases[] = {
        {"table.tsv", true},    {"码表.vt", true},       {"..x.tsv", true},   {"", false},
        {".", false},           {"..", false},           {"../x.tsv", false}, {"sub/t.tsv", false},
        {"/etc/passwd", false}, {"a\\b.tsv", false},     {"C:t.tsv", false},  {"\\\\server\\t", false},
        {std::string("t\0.tsv", 6), false},
    };
    // Two leading dots alone are no reason to refuse: "..x.tsv" is a file name, while ".." is a
    // folder and "../x.tsv" leaves the folder. Backslashes and a drive prefix such as "C:" are
    // refused on every platform.
    for (const auto& [name, plain] : cases) EXPECT_EQ(scheme::is_plain_file_name(name), plain) << name;
}

class SharedFolders : public SchemeTest {};

TEST_F(SharedFolders, EachCatalogueTakesOnlyItsOwnKind) {
    // The type value is compared exactly, neither trimmed nor lower-cased, so " aux" and
    // "Shuangpin" belong to no catalogue.
    const std::pair<const char*, const char*> folders[] = {
        {"sp", "type = \"shuangpin\""}, {"ax", "type = \"aux\""},  {"cd", "type = \"code\""},
        {"untyped", ""},                {"odd", "type = \" aux\""}, {"caps", "type = \"Shuangpin\""},
    };
    for (const auto& [name, body] : folders) {
        put(std::string("custom/schemes/") + name + "/scheme.toml", body);
        // Every folder gets a table under the default name, so none of them can drop out of the
        // aux or code list merely because its table is missing.
        put(std::string("custom/schemes/") + name + "/table.tsv", "");
    }
    EXPECT_THAT(ids(shuangpin_schemes::load_dir(path("custom"), std::nullopt)), ElementsAre("sp"));
    EXPECT_THAT(ids(aux_schemes::scan(path("custom"), std::nullopt)), ElementsAre("ax"));
    EXPECT_THAT(ids(code_schemes::load_dir(path("custom"), std::nullopt)), ElementsAre("cd", "untyped"));
    // Only the code catalogue speaks of a kind nobody takes (the third line
    // is the empty layout's untypable syllables).
    std::string text = log_text();
    // Newlines separate the captured events, hence the plus one: three events hold two newlines.
    // The three are the untypable syllables of sp and one unknown kind each for odd and caps.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1, 3);
    EXPECT_THAT(text, HasSubstr("打不出来 id=sp"));
    EXPECT_THAT(text, HasSubstr("unknown scheme kind, skipped"));
    EXPECT_THAT(text, HasSubstr("kind=\" aux\""));
    EXPECT_THAT(text, HasSubstr("kind=\"Shuangpin\""));
}

class ShuangpinCatalogue : public SchemeTest {
protected:
    // Writes a scheme.toml whose type line is already there; body follows as further top-level
    // keys. Writing to the same folder again replaces the file, which the loop over broken layouts
    // relies on.
    void scheme(const std::string& where, const std::string& body) {
        put(where + "/scheme.toml", "type = \"shuangpin\"\n" + body);
    }
    // Reads both trees from disk on each call, so files written after one load show up in the
    // next.
    std::vector<shuangpin_schemes::SchemeEntry> load() {
        return shuangpin_schemes::load_dir(path("custom"), path("builtin"));
    }
};

// The built-in list is the base: a user scheme with the same id takes over that position, and new
// ids are appended. So aaa comes after zzz although it sorts before it.
TEST_F(ShuangpinCatalogue, UserSchemeTakesTheBuiltInPlaceOthersFollow) {
    scheme("builtin/my_sp", "name = \"built-in\"");
    scheme("builtin/zzz", "");
    scheme("custom/schemes/my_sp", "name = \"mine\"");
    scheme("custom/schemes/aaa", "");
    // A file lying directly in schemes/ is not a scheme folder and adds no entry.
    put("custom/schemes/loose.toml", "type = \"shuangpin\"");
    auto list = load();
    EXPECT_THAT(ids(list), ElementsAre("my_sp", "zzz", "aaa"));
    EXPECT_EQ(list[0].name, "mine");
    ASSERT_TRUE(shuangpin_schemes::find("zzz", path("custom"), path("builtin")));
    // Lookup by id is case-sensitive, in line with ids being lower case.
    EXPECT_FALSE(shuangpin_schemes::find("ZZZ", path("custom"), path("builtin")));
}

TEST_F(ShuangpinCatalogue, NothingToListLogsNothing) {
    EXPECT_TRUE(shuangpin_schemes::load_dir(path("no-such"), std::nullopt).empty());
    // The whole text is compared here because counting newlines plus one would give 1 for an empty
    // log too.
    EXPECT_EQ(log_text(), "");
}

TEST_F(ShuangpinCatalogue, RefusedFolderNamesAndOtherKinds) {
    // "wubi86" passes the general id check but is still refused as a shuangpin folder, so this
    // catalogue is stricter than is_valid_id.
    for (const char* name : {"MySp", "abc", "off", "wubi", "wubi86"}) scheme(std::string("custom/schemes/") + name, "");
    put("custom/schemes/aux_one/scheme.toml", "type = \"aux\"");
    put("custom/schemes/broken/scheme.toml", "type = 5");
    // The byte 0xff never occurs in UTF-8, so this file fails as text before its TOML can matter.
    put("custom/schemes/bad_utf8/scheme.toml", "type = \"shuangpin\"\nname = \"\xff\"");
    EXPECT_TRUE(load().empty());
    std::string text = log_text();
    // "wubi" is left out of this loop because "/schemes/wubi" is also found inside
    // "/schemes/wubi86" and would prove nothing. The count below covers it.
    for (const char* name : {"MySp", "abc", "off", "wubi86"}) {
        EXPECT_THAT(text, HasSubstr(std::string("/schemes/") + name)) << name;
    }
    auto refused = std::count(text.begin(), text.end(), '\n') + 1;
    // Five events for five refused names. A folder of another kind or one that cannot be read
    // therefore adds no line of its own.
    EXPECT_EQ(refused, 5);
    EXPECT_THAT(text, Not(HasSubstr("aux_one")));
    EXPECT_THAT(text, Not(HasSubstr("broken")));
    EXPECT_THAT(text, HasSubstr("双拼方案的目录名不能当 id，跳过"));
}

// Follows one layout through all the edits. The base name is trimmed and matched without regard to
// case, so " XiaoHe " finds the fake built-in layout 0, and each table in the file then changes
// single keys of it and leaves the others alone.
TEST_F(ShuangpinCatalogue, BuildsFromABaseWithEditsAndBlankName) {
    scheme("custom/schemes/edit", "name = \"   \"\nbase = \" XiaoHe \"\n"
                                  "initials = { v = \"\", \" i \" = \"ch\" }\n"
                                  "finals = { x = [], q = \" iu \", \";\" = [\"ing\", \"\"] }\n"
                                  "zero = { \" o \" = \"oo\", a = [] }\n");
    auto list = load();
    ASSERT_EQ(list.size(), 1u);
    // A name of blanks counts as no name, and the folder name stands in for it, in the entry and
    // in the layout alike.
    EXPECT_EQ(list[0].name, "edit");
    const scheme::ShuangpinLayout& l = *list[0].layout;
    EXPECT_EQ(l.name, "edit");
    using Initials = decltype(l.initials);
    using Finals = decltype(l.finals);
    using Zero = decltype(l.zero_initials);
    // The base has v = zh and u = sh. The edit drops v, " i " is trimmed to the key i and adds ch,
    // and u stays because the file does not mention it.
    EXPECT_EQ(l.initials, (Initials{{U'u', "sh"}, {U'i', "ch"}}));
    // An empty list removes a key, so the base's x = ie is gone. A bare string is a list of one,
    // and " iu " is trimmed.
    EXPECT_EQ(l.finals, (Finals{{U'q', {"iu"}}, {U';', {"ing", ""}}}));
    // The zero initials follow the same rules: the empty list removes a, and " o " is trimmed
    // before it is added.
    EXPECT_EQ(l.zero_initials, (Zero{{"o", {"oo"}}}));
    // The key q still carries iu, which is what the fake validation looks for before it reports
    // diu.
    EXPECT_THAT(log_text(), Not(HasSubstr("打不出来")));
}

TEST_F(ShuangpinCatalogue, BrokenLayoutsAreRefusedWithTheReason) {
    // The first three are refused while the file is turned into a layout: an unknown base and two
    // keys that are not exactly one character. The fourth makes a well-formed layout and is
    // refused by FakeLayouts::validate, whose text must reach the log unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"base = \"xy\"", R"(error=base = "xy" 不是内置双拼方案)"},
        {"initials = { ab = \"zh\" }", R"(error="ab" 不是一个键)"},
        {"finals = { \"\" = \"a\" }", R"(error="" 不是一个键)"},
        {"initials = { v = \"b\" }", "error=bad initial b"},
    };
    for (const auto& [body, error] : cases) {
        // Without clearing, the message of an earlier body would satisfy the checks of a later
        // one.
        capture_.clear();
        scheme("custom/schemes/bad", body);
        EXPECT_TRUE(load().empty()) << body;
        EXPECT_THAT(log_text(), HasSubstr("双拼方案写得不对，跳过")) << body;
        EXPECT_THAT(log_text(), HasSubstr(error)) << body;
    }
}

TEST_F(ShuangpinCatalogue, UntypableSyllablesAreLoggedButKept) {
    // Without a base the layout holds just this one key, so no key carries iu and the fake
    // validation names diu. Unlike an error, such a list of unreachable syllables does not remove
    // the scheme.
    scheme("custom/schemes/thin", "finals = { x = \"ie\" }");
    EXPECT_EQ(load().size(), 1u);
    EXPECT_THAT(log_text(), HasSubstr("双拼方案里这些音节打不出来 id=thin unreachable=diu"));
}

class AuxCatalogue : public SchemeTest {};

TEST_F(AuxCatalogue, WordRulesByLength) {
    // Keys are trimmed and read as numbers, so " 2 " and "02" both mean length 2 and compete for a
    // single rule.
    auto rules = aux_schemes::word_rules({{"3", "AaBaCa"}, {"02", "AaAb"}, {" 2 ", "AaBa"}});
    ASSERT_TRUE(rules.ok());
    ASSERT_EQ(rules->size(), 2u);
    EXPECT_EQ((*rules)[0].first, 2u);
    // " 2 " < "02" < "2" in byte order: the first key wins.
    EXPECT_EQ((*rules)[0].second, (scheme::WordRule{{0, 0}, {1, 0}}));
    EXPECT_EQ((*rules)[1].first, 3u);

    // Length 1 is refused even with a well-formed rule, and "AaB" because letters come in pairs.
    // "+2" fails since a sign is not accepted, and the twenty nines because they exceed 64 bits.
    const std::pair<scheme_file::TextTable, const char*> refused[] = {
        {{{"1", "Aa"}}, "1 = \"Aa\""},
        {{{"2", "AaB"}}, "2 = \"AaB\""},
        {{{"x", "AaBa"}}, "\"x\" 不是词长"},
        {{{"+2", "AaBa"}}, "\"+2\" 不是词长"},
        {{{"99999999999999999999", "AaBa"}}, "\"99999999999999999999\" 不是词长"},
    };
    for (const auto& [words, error] : refused) {
        auto r = aux_schemes::word_rules(words);
        ASSERT_FALSE(r.ok()) << error;
        EXPECT_EQ(r.error(), error);
    }
    auto zu = aux_schemes::word_rules({{"4", "ZuAz"}});
    ASSERT_TRUE(zu.ok());
    // In each pair the capital picks the character and the small letter picks its code. Letters
    // near the front count from 0, those near the end count back from -1: Z is -1, and u, the
    // sixth letter from the end, is -6.
    EXPECT_EQ((*zu)[0].second, (scheme::WordRule{{-1, -6}, {0, -1}}));
}

TEST_F(AuxCatalogue, ReadsUsableSchemesAndRefusesTheRest) {
    put("builtin/cang/scheme.toml", "type = \"aux\"\nname = \"仓颉\"\nwords = { 2 = \"AaBa\" }");
    put("builtin/cang/table.tsv", "x\ty\n");
    put("custom/schemes/plain/scheme.toml", "type = \"aux\"\ntable = \"t.vt\"");
    put("custom/schemes/plain/t.vt", "VELTRANA 7\n---\n");
    put("custom/schemes/sp/scheme.toml", "type = \"shuangpin\"");
    // No table key means table.tsv, and that file does not exist here, so this folder leads to the
    // missing-table message.
    put("custom/schemes/nofile/scheme.toml", "type = \"aux\"");
    put("custom/schemes/badrule/scheme.toml", "type = \"aux\"\nwords = { 1 = \"Aa\" }");
    // The table is present, which leaves the rule for words of one character as the reason for the
    // refusal.
    put("custom/schemes/badrule/table.tsv", "");
    put("custom/schemes/Upper/scheme.toml", "type = \"aux\"");
    auto list = aux_schemes::scan(path("custom"), path("builtin"));
    // Built-in schemes come first, then the user's. The assertion guards the list[0] and list[1]
    // accesses below.
    ASSERT_THAT(ids(list), ElementsAre("cang", "plain"));
    EXPECT_TRUE(list[0].builtin);
    EXPECT_EQ(list[0].name, "仓颉");
    EXPECT_EQ(list[0].word_rules.size(), 1u);
    EXPECT_FALSE(list[1].builtin);
    EXPECT_TRUE(list[1].word_rules.empty());
    EXPECT_EQ(list[1].table, path("custom/schemes/plain/t.vt"));
    std::string text = log_text();
    EXPECT_THAT(text, HasSubstr("辅码方案的码表不在，跳过"));
    EXPECT_THAT(text, HasSubstr("辅码方案的词码规则写得不对，跳过"));
    EXPECT_THAT(text, HasSubstr("辅码方案的目录名不能当 id，跳过"));
    // A folder of another kind is passed over without a word, since a different catalogue takes
    // it.
    EXPECT_THAT(text, Not(HasSubstr("/sp")));
}

TEST_F(AuxCatalogue, TableNamesOutsideTheFolderAreRefused) {
    // This file and the one in inner/ really exist, so "../../outside.tsv" and "inner/t.tsv" are
    // refused for the form of the name and not because nothing is found there.
    put("custom/outside.tsv", "x\ty\n");
    put("custom/schemes/sub/inner/t.tsv", "x\ty\n");
    for (const char* table : {"../../outside.tsv", "inner/t.tsv", "/etc/hostname", "C:t.tsv", "..", ""}) {
        capture_.clear();
        put("custom/schemes/sub/scheme.toml", std::string("type = \"aux\"\ntable = '") + table + "'");
        EXPECT_TRUE(aux_schemes::scan(path("custom"), std::nullopt).empty()) << table;
        EXPECT_THAT(log_text(), HasSubstr("辅码方案的码表只能是方案目录里的文件名，跳过")) << table;
    }
}

class CodeCatalogue : public SchemeTest {
protected:
    std::vector<code_schemes::SchemeEntry> load() { return code_schemes::load_dir(path("custom"), path("builtin")); }
    // Writes a single container file of kind 8, the kind for code tables. The blanks around the
    // name matter: fake_open hands values on untrimmed, so the trimmed name in the entry is the
    // work of the catalogue.
    void builtin_wubi() { put("builtin/wubi86.vt", "VELTRANA 8\nname= 五笔 86 \nlicense=x\n---\n工\ta\n"); }
};

TEST_F(CodeCatalogue, BuiltInContainerAndTheUsersReplacementTable) {
    builtin_wubi();
    put("custom/wubi/wubi86.tsv", "工\taaaa\n");
    auto list = load();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "wubi86");
    EXPECT_EQ(list[0].name, "五笔 86");
    EXPECT_EQ(list[0].meta.license, "x");
    EXPECT_EQ(list[0].phrase_rule, "wubi86");
    EXPECT_FALSE(list[0].code_length.has_value());
    EXPECT_TRUE(list[0].builtin && list[0].auto_commit && list[0].top);
    // The replacement changes the table path and nothing else: name, licence and the builtin flag
    // still come from the container.
    EXPECT_EQ(list[0].table, path("custom/wubi/wubi86.tsv"));

    // A user folder wubi86 replaces the entry whole, replacement table and all.
    put("custom/schemes/wubi86/scheme.toml", "type = \"code\"\ncode_length = 4");
    // Now both a replacement table and a user folder exist for wubi86. The folder wins, and with
    // no name of its own the entry falls back to its id.
    put("custom/schemes/wubi86/table.tsv", "");
    list = load();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].builtin);
    EXPECT_EQ(list[0].table, path("custom/schemes/wubi86/table.tsv"));
    EXPECT_EQ(list[0].name, "wubi86");
}

TEST_F(CodeCatalogue, ReplacementWithoutBuiltInDoesNothing) {
    // A replacement redirects an entry that is already listed; it cannot create one.
    put("custom/wubi/wubi86.tsv", "工\taaaa\n");
    EXPECT_TRUE(load().empty());
}

TEST_F(CodeCatalogue, CodeWordsDictionariesFindTheirScheme) {
    builtin_wubi();
    put("custom/schemes/my_code/scheme.toml", "");
    put("custom/schemes/my_code/table.tsv", "");
    // Without a scheme line the dictionary goes to wubi86. The others name a scheme in a leading
    // comment, whose value is trimmed.
    put("custom/code_dicts/b.tsv", "词\tabc\n");
    put("custom/code_dicts/a.tsv", "# scheme:  my_code \n词\tab\n");
    // A dictionary for an unknown scheme, or with a blank scheme line as in d.tsv, is attached to
    // nobody. It does not fall back to wubi86.
    put("custom/code_dicts/c.tsv", "# scheme: nobody\n");
    put("custom/code_dicts/d.tsv", "# scheme:\n");
    put("custom/code_dicts/.tsv", "");
    put("custom/code_dicts/e.TSV", "");
    put("custom/code_dicts/.hidden.tsv", "");
    auto list = load();
    ASSERT_THAT(ids(list), ElementsAre("wubi86", "my_code"));
    EXPECT_THAT(list[0].code_dicts, ElementsAre(path("custom/code_dicts/b.tsv")));
    EXPECT_THAT(list[1].code_dicts, ElementsAre(path("custom/code_dicts/a.tsv")));
    // Stamps are taken for a, b, c and d, whether or not a scheme uses them. Dot files and the
    // upper-case extension do not count.
    EXPECT_EQ(code_schemes::code_dict_stamps(path("custom/code_dicts")).size(), 4u);
}

TEST_F(CodeCatalogue, FoldersThatAreNoCodeSchemeSayWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"custom/schemes/nothing/x.txt", "scheme.toml missing from code scheme directory, skipped"},
        {"custom/schemes/Upper/scheme.toml", "code scheme directory name is not a valid id, skipped"},
    };
    for (const auto& [file, message] : cases) {
        capture_.clear();
        // The folder of the first case is still there in the second round and logs again. That
        // does no harm, as only the presence of the message is checked.
        put(file, "type = \"aux\"");
        EXPECT_TRUE(load().empty()) << file;
        EXPECT_THAT(log_text(), HasSubstr(message)) << file;
    }
    const std::pair<const char*, const char*> bodies[] = {
        {"type = \"Code\"", "unknown scheme kind, skipped"},
        {"type = \"code\"\ntable = \"gone.tsv\"", "code scheme table missing, skipped"},
        {"type = \"code\"\ntable = \"../x/table.tsv\"", "code scheme table is not a file name inside its folder"},
        {"top = \"yes\"", "failed to parse scheme.toml, skipped"},
        {"name = \"\xff\"", "failed to read scheme.toml, skipped"},
    };
    for (const auto& [body, message] : bodies) {
        capture_.clear();
        // Starts each body from an empty tree, so the message found below comes from this body's
        // files.
        std::filesystem::remove_all(path("custom"));
        put("custom/schemes/one/scheme.toml", body);
        // Makes "../x/table.tsv" a file that exists, so that its refusal rests on the name. The
        // folder x has no scheme.toml and is not listed either.
        put("custom/schemes/x/table.tsv", "");
        EXPECT_THAT(ids(load()), Not(::testing::Contains("one"))) << body;
        EXPECT_THAT(log_text(), HasSubstr(message)) << body;
    }
}

TEST_F(CodeCatalogue, SingleFilesComeOnlyFromTheInstallation) {
    put("custom/schemes/stroke.vt", "VELTRANA 8\n---\n");
    put("builtin/Bad.vt", "VELTRANA 8\n---\n");
    // Kind 7 where 8 is expected: fake_open refuses it with the mismatch text looked for below.
    put("builtin/other.vt", "VELTRANA 7\n---\n");
    put("builtin/notes.txt", "");
    EXPECT_TRUE(load().empty());
    EXPECT_THAT(log_text(), HasSubstr("code scheme file name is not a valid id, skipped"));
    EXPECT_THAT(log_text(), HasSubstr("code scheme table unreadable, skipped"));
    EXPECT_THAT(log_text(), HasSubstr("error=data kind mismatch"));
    // The user's loose file is not even looked at, so it leaves no trace in the log.
    EXPECT_THAT(log_text(), Not(HasSubstr("stroke")));
}

TEST_F(CodeCatalogue, LoadingMergesDictionariesAndResolvesTheCodeLength) {
    // There is no type key, which means a code scheme. A code_length of 0 asks for the length to
    // be taken from the data.
    put("custom/schemes/mine/scheme.toml", "code_length = 0\nauto_commit = false");
    put("custom/schemes/mine/table.tsv", "一\tg\n二\tfg\n");
    put("custom/code_dicts/x1.tsv", "# scheme: mine\n词\tabcde\n");
    put("custom/code_dicts/x2.tsv", "# scheme: mine\nBAD\n");
    put("custom/code_dicts/x3.tsv", "# scheme: mine\n另\tz\n");
    auto entry = code_schemes::find("mine", path("custom"), std::nullopt);
    ASSERT_TRUE(entry);
    auto loaded = code_schemes::entry::load(*entry);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->scheme_key, "mine");
    // Rows of the table, then of x1 and x3.
    EXPECT_EQ(loaded->table->entry_count(), 4u);
    // The longest code in the table has two letters (fg), and x1 brings abcde. The result of 5
    // shows that the length is measured after merging.
    EXPECT_EQ(loaded->full_code_len, 5u);
    EXPECT_FALSE(loaded->auto_commit);
    EXPECT_FALSE(loaded->wubi86_phrases);
    EXPECT_THAT(log_text(), HasSubstr("failed to read code words dictionary, skipped"));
    EXPECT_THAT(log_text(), HasSubstr("x2.tsv error=line 2: bad row"));

    // A length above 0 wins over the data, even though abcde is longer.
    entry->code_length = 3;
    EXPECT_EQ(code_schemes::entry::load(*entry)->full_code_len, 3u);
    entry->table = path("custom/schemes/mine/gone.tsv");
    // A missing dictionary row is tolerated, but without the main table there is nothing to load
    // and the call fails.
    EXPECT_FALSE(code_schemes::entry::load(*entry).ok());
}

}  // namespace
}  // namespace veltrana::platform::testing
