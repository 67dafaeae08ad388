// Extra dictionaries, the pronunciation list and the model word list.

#include <chrono>

#include "fakes.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/model_words.hpp"
#include "veltrana-platform/pronunciations.hpp"

namespace veltrana::platform::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class ExtraDictionaries : public SchemeTest {
protected:
    // Loads with the given settings and packs each result into one number: rows times ten, plus
    // one if it is the general dictionary. So 21 is a general dictionary of two rows and 10 an
    // ordinary one of one row. Tests give files different row counts to tell which copy was
    // loaded.
    std::vector<std::size_t> load(const std::vector<std::string>& domains, const std::vector<std::string>& disabled,
                                  bool with_install = true) {
        config::DictionariesConfig config;
        config.domains = domains;
        config.disabled = disabled;
        std::vector<fs::path> user{path("imported"), path("downloaded")};
        // nullopt stands for having no installation folder at all, which differs from a folder
        // with nothing in it.
        auto install = with_install ? std::optional<fs::path>(path("install")) : std::nullopt;
        std::vector<std::size_t> sizes;
        for (const auto& d : extra_dictionaries::load_all(install, user, config)) {
            sizes.push_back(d.dictionary->slot_count() * 10 + (d.general ? 1 : 0));
        }
        return sizes;
    }
    // Writes a container of kind 1, the kind FakeKinds accepts for dictionaries, with the given
    // number of identical rows. Duplicates are kept, so rows becomes the slot count.
    void container(const std::string& where, int rows, const std::string& name = "") {
        std::string body = "VELTRANA 1\nname=" + name + "\nlicense=CC\n---\n";
        for (int i = 0; i < rows; ++i) body += "词\tci\n";
        put(where, body);
    }
};

TEST_F(ExtraDictionaries, ScanKeepsOneFilePerIdContainersFirst) {
    put("imported/idioms.tsv", "");
    put("imported/idioms.vt", "");
    put("imported/b.tsv", "");
    // Skipped in turn for the leading dot, the upper-case extension, a foreign extension, and an
    // extension of .bak, since only the last one counts.
    for (const char* ignored : {".hidden.tsv", "Words.TSV", "notes.txt", "x.vt.bak"}) put(std::string("imported/") + ignored, "");
    // idioms exists in both forms and the container wins. The flag is true for a text file, and
    // the result is ordered by id.
    EXPECT_THAT(extra_dictionaries::scan_dir(path("imported")),
                ElementsAre(extra_dictionaries::DictionaryFile{"b", true, path("imported/b.tsv")},
                            extra_dictionaries::DictionaryFile{"idioms", false, path("imported/idioms.vt")}));
    EXPECT_EQ(extra_dictionaries::list(path("imported")).size(), 2u);
    EXPECT_TRUE(extra_dictionaries::scan_dir(path("missing")).empty());
}

TEST_F(ExtraDictionaries, DomainsChooseInstallationDictionaries) {
    container("install/general.vt", 1, "通用");
    container("install/idioms.vt", 2);
    container("install/poetry.vt", 3);
    // The general dictionary needs no entry in domains, hence 11 beside the 20 for idioms.
    EXPECT_THAT(load({"idioms"}, {}), ElementsAre(11, 20));
    EXPECT_THAT(log_text(), HasSubstr("bundled domain dictionary off, skipped name=poetry"));
    EXPECT_THAT(log_text(), HasSubstr("附加词库已加载 name=通用"));
    EXPECT_THAT(log_text(), HasSubstr("license=CC"));
    EXPECT_THAT(load({}, {}), ElementsAre(11));  // an empty list loads no domain dictionary
}

TEST_F(ExtraDictionaries, UserGeneralDictionaryAgainstTheInstallationsOne) {
    container("install/general.vt", 1);
    put("imported/general.tsv", "a\nb\n");
    put("downloaded/idioms.tsv", "a\n");
    put("downloaded/general.tsv", "a\nb\nc\n");

    // Disabling goes by name and hits the installation's copy as well as both user copies. The
    // downloaded idioms remains although domains is empty, because that list governs installation
    // dictionaries only.
    EXPECT_THAT(load({}, {"general"}), ElementsAre(10));
    EXPECT_THAT(log_text(), HasSubstr("extra dictionary disabled, skipped name=general"));
    EXPECT_THAT(log_text(), Not(HasSubstr("install/general.vt")));

    capture_.clear();
    // The bundled general dictionary keeps the user copies of two and three rows (21 and 31) out.
    EXPECT_THAT(load({}, {}), ElementsAre(11, 10));
    EXPECT_THAT(log_text(), HasSubstr("general dictionary is bundled, user copy skipped"));

    // Without an installation copy both user copies load, one per folder.
    EXPECT_THAT(load({}, {}, false), ElementsAre(21, 31, 10));
}

TEST_F(ExtraDictionaries, BrokenFilesAreSkippedAndTheRestLoads) {
    put("imported/bad.tsv", "a\nBAD\n");
    // The loader itself must notice the bad byte: fake_parse does not check the encoding and would
    // count this line as a row.
    put("imported/bin.tsv", "a\n\xff\n");
    put("imported/good.tsv", "a\n");
    EXPECT_THAT(load({}, {}), ElementsAre(10));
    EXPECT_THAT(log_text(), HasSubstr("附加词库加载失败，跳过"));
    EXPECT_THAT(log_text(), HasSubstr("error=line 2: bad row"));
    EXPECT_THAT(log_text(), HasSubstr("error=stream did not contain valid UTF-8"));
    EXPECT_THAT(log_text(), HasSubstr("name=good"));
}

TEST_F(ExtraDictionaries, PronunciationList) {
    put("english-ipa.vt", "VELTRANA 5\n---\nhello\thəˈləʊ\nworld\twɜːld\n");
    // The extension decides the route: .vt is opened as a container of kind 5, .tsv is read as
    // plain text.
    put("english-ipa.tsv", "hello\thəˈləʊ\n");
    auto list = pronunciations::load(path("english-ipa.vt"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->entry_count(), 2u);
    EXPECT_EQ(pronunciations::load(path("english-ipa.tsv"))->entry_count(), 1u);
    EXPECT_THAT(log_text(), HasSubstr("english pronunciations loaded words=2"));
    // A failed load gives a null pointer and a log line instead of an error value, so callers have
    // to test the pointer.
    EXPECT_EQ(pronunciations::load(path("missing.vt")), nullptr);
    EXPECT_THAT(log_text(), HasSubstr("english pronunciations failed to load"));
}

TEST(ModelWords, PathAndSourceStamp) {
    // The extension is replaced by .words.vt, and a name without one simply gains it.
    EXPECT_EQ(model_words::path("/data/zh.ngram"), std::filesystem::path("/data/zh.words.vt"));
    EXPECT_EQ(model_words::path("/data/zh"), std::filesystem::path("/data/zh.words.vt"));
    // The stamp is a version followed by size and modification time for each file in the order
    // given. A missing file counts as 0-0 and is no error.
    EXPECT_EQ(model_words::source_stamp({"/no/such/a", "/no/such/b"}), "v1/0-0/0-0");
    EXPECT_EQ(model_words::source_stamp({}), "v1");

    ScratchDir dir;
    auto file = dir / "zh.ngram";
    write_text(file, "12345");
    using namespace std::chrono;
    // The fraction is dropped, so 1700000000.9 is stamped as 1700000000. from_sys is needed
    // because the file clock may have an epoch of its own.
    std::filesystem::last_write_time(file, file_clock::from_sys(sys_seconds(seconds(1700000000)) + milliseconds(900)));
    auto old = dir / "old.ngram";
    write_text(old, "1");
    // A time before 1970 becomes 0 instead of a negative number, while the size of 1 is still
    // recorded.
    std::filesystem::last_write_time(old, file_clock::from_sys(sys_seconds(seconds(-5))));
    EXPECT_EQ(model_words::source_stamp({file, old}), "v1/5-1700000000/1-0");
}

}  // namespace
}  // namespace veltrana::platform::testing
