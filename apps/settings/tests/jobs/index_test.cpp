/*
 * Checks how JSON text becomes the list of dictionaries on offer and the manifest of a download.
 * read_index fails in two degrees: a malformed document is refused as a whole with a text for the
 * user, while a well-formed entry that cannot be used is left out without an error. The helpers
 * entry and index_of build a valid document, and the table rows change one thing in it at a time.
 * The tests for install_name and read_manifest cover what an entry is called once installed and
 * which part lists are accepted.
 */
#include <gtest/gtest.h>

#include <string>

#include "jobs/dict_index/index.hpp"
#include "tessaline-i18n/catalog.hpp"

namespace dict_index = veltrana::settings::jobs::dict_index;
namespace catalog = tessaline::i18n::catalog;

namespace {

// The expected error texts are English, so the locale has to be set before each test reads
// anything. TearDown sets zh-Hans so that English does not outlast the test.
class Index : public ::testing::Test {
protected:
    void SetUp() override { catalog::set_locale("en"); }
    void TearDown() override { catalog::set_locale("zh-Hans"); }
};

// One entry of kind extra with every required field; `extra` is spliced in
// before the closing brace.
std::string entry(const std::string& extra = "", const std::string& id = "domain-idioms",
                  const std::string& tag = "idioms-v1") {
    // The arguments are pasted in without escaping, so callers pass text that is already valid
    // inside a JSON string. A key in `extra` that repeats one of these makes a duplicate, which
    // the duplicate key case uses on purpose.
    return R"({"id":")" + id + R"(","name":"Idioms","kind":"extra","version":"1","tag":")" + tag +
           R"(","bytes":10,"vt_format":1,"license":"CC0")" + extra + "}";
}

// The format is a string so that it lands in the document as a bare number, exactly as the caller
// wrote it.
std::string index_of(const std::string& entries, const std::string& format = "1") {
    return R"({"format":)" + format + R"(,"dicts":[)" + entries + "]}";
}

TEST_F(Index, DocumentOutcomes) {
    struct Case {
        const char* what;
        std::string doc;
        // Empty: read without error; else the error text starts with it.
        std::string error_prefix;
        std::size_t kept = 0;
    };
    // Rows that expect only this prefix leave the rest of the message open. The others also fix
    // the field it has to name.
    const std::string bad = "Couldn't read the dictionary list: ";
    // Any format other than 1 in the table leads to this text, including the lower 0.
    const std::string too_new = "The dictionary list uses a newer format; update Veltrana first";
    // Sizes must be written as integers, so 1.0 fails just as 1.5 does. An entry may also be an
    // array in field order: the first nine values are required, which makes eight too few, and
    // description, author and official may follow, which makes thirteen too many. In the last row,
    // 14 is the length of "kind":"extra" with its quotes and colon, and the offset found in one
    // entry() fits the other because both calls build the same text.
    const Case cases[] = {
        {"empty list", index_of(""), "", 0},
        {"format 2", index_of(entry(), "2"), too_new},
        {"format 0", index_of(entry(), "0"), too_new},
        {"no dicts", R"({"format":1})", bad + "missing field `dicts`"},
        {"no tag", index_of(R"({"id":"a","name":"n","kind":"extra","version":"1","bytes":1,"vt_format":1,"license":"l"})"),
         bad + "missing field `tag`"},
        {"no license", index_of(R"({"id":"a","name":"n","kind":"extra","version":"1","tag":"t","bytes":1,"vt_format":1})"),
         bad + "missing field `license`"},
        {"bytes -1", index_of(entry(R"(,"bytes":-1)")), bad},
        {"bytes 1.5", index_of(R"({"id":"a","name":"n","kind":"extra","version":"1","tag":"t","bytes":1.5,"vt_format":1,"license":"l"})"), bad},
        {"bytes 1.0", index_of(R"({"id":"a","name":"n","kind":"extra","version":"1","tag":"t","bytes":1.0,"vt_format":1,"license":"l"})"), bad},
        {"vt_format 70000", index_of(R"({"id":"a","name":"n","kind":"extra","version":"1","tag":"t","bytes":1,"vt_format":70000,"license":"l"})"), bad},
        {"duplicate key", index_of(entry(R"(,"license":"again")")), bad + "duplicate field `license`"},
        {"duplicate root key", R"({"format":1,"format":1,"dicts":[]})", bad + "duplicate field `format`"},
        {"trailing text", index_of("") + " x", bad},
        {"whitespace around", "  \n" + index_of(entry()) + "\n ", "", 1},
        {"unknown keys ignored", R"({"format":1,"extra":{"a":[1,2]},"dicts":[)" + entry(R"(,"future":{"x":1},"author":{"name":"A","zz":1})") + "]}", "", 1},
        {"nine-value array", index_of(R"(["domain-x","X","extra",null,"1","x-v1",5,1,"MIT"])"), "", 1},
        {"eight-value array", index_of(R"(["domain-x","X","extra",null,"1","x-v1",5,1])"), bad},
        {"thirteen-value array", index_of(R"(["domain-x","X","extra",null,"1","x-v1",5,1,"MIT","",{"name":"a"},true,1])"), bad},
        {"kind object form", index_of(entry().replace(entry().find(R"("kind":"extra")"), 14, R"("kind":{"extra":null})")), "", 1},
    };
    for (const Case& c : cases) {
        auto read = dict_index::read_index(c.doc);
        if (c.error_prefix.empty()) {
            // The streamed part is evaluated only when the assertion fails, so error() is not
            // called on a result that holds a list.
            ASSERT_TRUE(read) << c.what << ": " << read.error();
            EXPECT_EQ(read->size(), c.kept) << c.what;
        } else {
            ASSERT_FALSE(read) << c.what;
            // Comparing just the start lets the message go on with details, such as a position,
            // without breaking the test.
            EXPECT_EQ(read.error().substr(0, c.error_prefix.size()), c.error_prefix) << c.what << ": " << read.error();
        }
    }
}

TEST_F(Index, WhichEntriesAreKept) {
    struct Case {
        const char* what;
        std::string entry;
        bool kept;
    };
    // The language member is passed as raw JSON with its leading comma, so an empty argument
    // leaves the key out altogether, which is a different case from null.
    auto glossary = [](const std::string& language) {
        return R"({"id":"glossary-x","name":"G","kind":"glossary","version":"1","tag":"g-v1","bytes":1,"vt_format":1,"license":"l")" +
               language + "}";
    };
    // An unknown kind drops the entry instead of failing the document, so a list with newer kinds
    // can still be read. vt_format 0 is dropped but 2 is kept. A glossary needs a language that is
    // recognised, and the spaces around Japanese do not matter. The limit for an id is 64 bytes,
    // tested on both sides. The four backslashes become two in the JSON text and one in the tag
    // that is read.
    const Case cases[] = {
        {"extra", entry(), true},
        {"base", entry().replace(entry().find("extra"), 5, "base"), false},
        {"wordlist", entry().replace(entry().find("extra"), 5, "wordlist"), false},
        {"unknown kind", entry().replace(entry().find("extra"), 5, "phrasebook"), false},
        {"vt_format 0", R"({"id":"a","name":"n","kind":"extra","version":"1","tag":"t","bytes":1,"vt_format":0,"license":"l"})", false},
        {"vt_format 2", R"({"id":"a","name":"n","kind":"extra","version":"1","tag":"t","bytes":1,"vt_format":2,"license":"l"})", true},
        {"glossary Japanese", glossary(R"(,"language":"  Japanese ")"), true},
        {"glossary unknown code", glossary(R"(,"language":"fr")"), false},
        {"glossary null", glossary(R"(,"language":null)"), false},
        {"glossary absent", glossary(""), false},
        // Ids and tags become file and folder names.
        {"id with ../", entry("", "../../etc"), false},
        {"id with ..", entry("", "a..b"), false},
        {"id with slash", entry("", "a/b"), false},
        {"id starting with a dot", entry("", ".hidden"), false},
        {"id of 65 bytes", entry("", std::string(65, 'a')), false},
        {"id of 64 bytes", entry("", std::string(64, 'a')), true},
        {"empty id", entry("", ""), false},
        {"tag with ../", entry("", "ok", "../x"), false},
        {"tag with backslash", entry("", "ok", "a\\\\b"), false},
        {"tag with space", entry("", "ok", "a b"), false},
    };
    for (const Case& c : cases) {
        auto read = dict_index::read_index(index_of(c.entry));
        // Reading has to succeed even when the entry is dropped. An error here would mean that one
        // unusable entry costs the user the whole list.
        ASSERT_TRUE(read) << c.what << ": " << read.error();
        EXPECT_EQ(read->size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST_F(Index, DefaultsAndOrder) {
    // The first entry has the required fields only, the second adds the optional ones, and the
    // result keeps the order of the document.
    auto read = dict_index::read_index(index_of(entry() + "," + entry(R"(,"description":"d","author":{"name":"A","url":"https://a.example/x"},"official":true)", "domain-b")));
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 2u);
    const dict_index::DictEntry& first = (*read)[0];
    EXPECT_EQ(first.id, "domain-idioms");
    EXPECT_EQ(first.description, "");
    // A missing author reads as a default Author rather than as an absent value, so callers need
    // no extra check.
    EXPECT_EQ(first.author, dict_index::Author{});
    EXPECT_FALSE(first.official);
    EXPECT_EQ(first.bytes, 10u);
    const dict_index::DictEntry& second = (*read)[1];
    EXPECT_EQ(second.id, "domain-b");
    EXPECT_EQ(second.author.url, "https://a.example/x");
    EXPECT_TRUE(second.official);
}

TEST_F(Index, InstallNames) {
    auto read = dict_index::read_index(index_of(
        entry() + R"(,{"id":"g1","name":"G","kind":"glossary","language":"English","version":"1","tag":"g","bytes":1,"vt_format":1,"license":"l"})"));
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ(dict_index::install_name((*read)[0]), "domain-idioms");
    // A glossary is named after its language and not its id: English becomes en, and g1 does not
    // appear in the name.
    EXPECT_EQ(dict_index::install_name((*read)[1]), "glossary-en");
}

TEST_F(Index, Manifests) {
    // A SHA-256 digest in hexadecimal has 64 characters.
    const std::string sha(64, 'a');
    struct Case {
        const char* what;
        std::string doc;
        bool ok;
    };
    // The 10 GB row is accepted with "x" as its digest, so reading settles the shape of the
    // manifest and the part names, not whether sizes or digests are plausible. It also shows that
    // the rows with bad part names fail because of the name, since they use the same "x". As in
    // the index, arrays in field order are accepted in place of objects.
    const Case cases[] = {
        {"plain", R"({"tag":"t","archive":{"bytes":3,"sha256":")" + sha + R"("},"parts":[{"name":"p.000","bytes":3,"sha256":")" + sha + R"("}]})", true},
        {"array forms", R"(["t",[3,")" + sha + R"("],[["p.000",3,")" + sha + R"("]]])", true},
        {"part name with ../", R"({"tag":"t","archive":{"bytes":3,"sha256":"x"},"parts":[{"name":"../p","bytes":3,"sha256":"x"}]})", false},
        {"part name absolute", R"({"tag":"t","archive":{"bytes":3,"sha256":"x"},"parts":[{"name":"/etc/passwd","bytes":3,"sha256":"x"}]})", false},
        {"bytes 10 GB is only a number", R"({"tag":"t","archive":{"bytes":10000000000,"sha256":"x"},"parts":[{"name":"p","bytes":10000000000,"sha256":"x"}]})", true},
        {"negative bytes", R"({"tag":"t","archive":{"bytes":-3,"sha256":"x"},"parts":[]})", false},
        {"missing parts", R"({"tag":"t","archive":{"bytes":3,"sha256":"x"}})", false},
    };
    for (const Case& c : cases) {
        auto read = dict_index::read_manifest(c.doc);
        // error() is called only for a failed read, because a manifest that was read has no error
        // to give.
        EXPECT_EQ(static_cast<bool>(read), c.ok) << c.what << (read ? "" : ": " + read.error());
    }
}

}  // namespace
