// Lookups: the fallback chain, placeholders, a broken locale, the language
// list and texts across locales.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

namespace tessaline::i18n::catalog {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using testing::sample_catalog;

// The steps in order: the locale itself, or failing that its language part; then English; then the
// first locale of the table; and last the key as its own text.
TEST(Lookup, WalksTheFallbackChain) {
    struct Case {
        std::string_view locale;
        std::string_view key;
        std::string_view expected;
    };
    const Case cases[] = {
        {"zh-Hans", "greeting.hello", "你好，{name}"},
        {"en", "greeting.hello", "Hello, {name}"},
        {"ZH-hans", "greeting.hello", "你好，{name}"},       // case is ignored
        {"en-US", "greeting.hello", "Hello, {name}"},        // by the part before "-"
        {"EN-us", "greeting.hello", "Hello, {name}"},
        {"fr-FR", "greeting.hello", "Hello, {name}"},        // unknown: English
        {"zh-Hant", "greeting.hello", "Hello, {name}"},      // no zh-Hant, no zh: English
        {"zh-Hans", "greeting.only_en", "English only"},     // missing here: English
        {"fr-FR", "greeting.only_zh", "只有中文"},            // nor in English: the first locale
        {"en", "greeting.only_zh", "只有中文"},
        {"de", "greeting.hello", "Hello, {name}"},           // the broken locale answers from English
        {"de", "meta.name", "English"},
        {"zh-Hans", "nested.deeper.leaf", "叶"},
        {"en", "greeting.two_lines", "line one\nline two"},
        {"zh-Hans", "greeting", "greeting"},                 // a section is no text
        {"zh-Hans", "Greeting.hello", "Greeting.hello"},     // keys are case-sensitive
        {"en", "no.such.key", "no.such.key"},
        {"en", "", ""},
    };
    for (const Case& c : cases) {
        // Codes are normalised on the way in, so the lookup sees the stored form and not always
        // the one in the table.
        set_locale(c.locale);
        EXPECT_EQ(lookup_catalog_text(sample_catalog(), c.key), c.expected) << c.locale << " " << c.key;
    }
}

// The language part helps to find a locale, not a key. "pt-BR" is in the table, so its missing key
// goes straight to "en"; "pt-PT" is not, so "pt" takes its place and answers.
TEST(Lookup, AKnownLocaleLackingTheKeyGoesToEnglishNotToItsLanguage) {
    static constexpr LocaleText table[] = {
        {"pt", "[t]\nk = \"pt\"\n"},
        {"pt-BR", "[t]\nother = \"x\"\n"},
        {"en", "[t]\nk = \"en\"\n"},
    };
    static const Catalog catalog{table};
    set_locale("pt-BR");
    EXPECT_EQ(lookup_catalog_text(catalog, "t.k"), "en");
    set_locale("pt-PT");
    EXPECT_EQ(lookup_catalog_text(catalog, "t.k"), "pt");
}

// Finding a locale ignores case, but the English step looks for exactly "en". So "fr" passes over
// "EN" and gets the first locale, while "en-GB" is cut to "en" and matches "EN" as its own
// language.
TEST(Lookup, WithoutEnglishTheFirstLocaleAnswers) {
    static constexpr LocaleText table[] = {
        {"ja", "[t]\nk = \"ja\"\n"},
        {"EN", "[t]\nk = \"EN\"\n"},  // not exactly "en": only found as the locale itself
        {"de", "[t]\nk = \"de\"\n"},
    };
    static const Catalog catalog{table};
    set_locale("fr");
    EXPECT_EQ(lookup_catalog_text(catalog, "t.k"), "ja");
    set_locale("en-GB");
    EXPECT_EQ(lookup_catalog_text(catalog, "t.k"), "EN");
}

// There is no first locale to end the chain with, so the key comes back whatever the locale is,
// and none needs to be set.
TEST(Lookup, AnEmptyTableAnswersTheKey) {
    static const Catalog catalog{std::span<const LocaleText>{}};
    EXPECT_EQ(lookup_catalog_text(catalog, "a.b"), "a.b");
    EXPECT_TRUE(catalog.languages().empty());
    EXPECT_TRUE(catalog.texts_in_all_locales("a.b").empty());
}

// Equal data pointers show that a lookup hands out a view into the catalog's stored text, not a
// fresh copy. The view is as good as the catalog lives long, and a change of locale does not move
// the text.
TEST(Lookup, TextsAreBorrowedFromTheCatalog) {
    set_locale("en");
    std::string_view first = lookup_catalog_text(sample_catalog(), "greeting.hello");
    set_locale("zh-Hans");
    set_locale("en");
    EXPECT_EQ(lookup_catalog_text(sample_catalog(), "greeting.hello").data(), first.data());
}

// A broken locale loses all its texts, not just those after the error: "vi" has a good "k" before
// its second [t], yet the lookup gives the English text.
TEST(BrokenLocale, LogsOnceAtTheFirstLookupAndFallsBack) {
    static constexpr LocaleText table[] = {
        {"zh-Hans", "[t]\nk = \"中\"\n"},
        {"en", "[t]\nk = \"en\"\n"},
        {"ja", "[t]\nk = \"ja\n"},
        {"vi", "[t]\nk = \"vi\"\n[t]\n"},  // a table defined twice
    };
    static const Catalog catalog{table};
    // The capture must start before the first lookup, because that is when the maps are built and
    // the errors logged. The catalog belongs to this test, so nothing else can have built it
    // before.
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    set_locale("ja");
    EXPECT_EQ(lookup_catalog_text(catalog, "t.k"), "en");
    set_locale("vi");
    EXPECT_EQ(lookup_catalog_text(catalog, "t.k"), "en");
    EXPECT_EQ(lookup_catalog_text(catalog, "t.k"), "en");
    std::vector<std::string> lines = capture.lines();
    // Three lookups, two lines: one per broken locale. ASSERT, since both lines are indexed below.
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    EXPECT_THAT(lines[0], HasSubstr("ERROR tessaline_i18n::catalog: Failed to parse UI text catalog"));
    EXPECT_THAT(lines[0], HasSubstr("language=ja"));
    EXPECT_THAT(lines[0], HasSubstr("error=\"line 2"));
    EXPECT_THAT(lines[1], HasSubstr("language=vi"));
    // Broken locales stay in the list. None of the four has a "meta.name", so each is named by its
    // code.
    EXPECT_THAT(catalog.languages(), ElementsAre(Pair("zh-Hans", "zh-Hans"), Pair("en", "en"), Pair("ja", "ja"),
                                                 Pair("vi", "vi")));
}

// The locale code need not be the file's name: "de" carries the text of broken.toml, which is what
// makes it the broken locale of the other tests.
TEST(EmbeddedCatalog, KeepsTheFileBytesAndItsOrder) {
    std::span<const LocaleText> locales = sample_catalog().locales();
    ASSERT_EQ(locales.size(), 3u);
    EXPECT_EQ(locales[0].code, "zh-Hans");
    EXPECT_EQ(locales[1].code, "en");
    EXPECT_EQ(locales[2].code, "de");
    const std::string dir = std::string(VELTRANA_TEST_DIR) + "/data/";
    EXPECT_EQ(locales[0].toml, veltrana::testing::read_text(dir + "zh-Hans.toml"));
    EXPECT_EQ(locales[1].toml, veltrana::testing::read_text(dir + "en.toml"));
    EXPECT_EQ(locales[2].toml, veltrana::testing::read_text(dir + "broken.toml"));
    // The comparisons above would also hold for a file with bare line feeds, so the CR LF is
    // checked by itself.
    EXPECT_THAT(std::string(locales[1].toml), HasSubstr("[meta]\r\nname"));
}

// An empty text is no error: the locale exists and is listed, but holds no keys.
TEST(EmbeddedCatalog, AnEmptyFileIsAnEmptyLocale) {
    const Catalog& catalog = testing::empty_file_catalog();
    ASSERT_EQ(catalog.locales().size(), 1u);
    EXPECT_TRUE(catalog.locales()[0].toml.empty());
    set_locale("en");
    EXPECT_EQ(lookup_catalog_text(catalog, "meta.name"), "meta.name");
    EXPECT_THAT(catalog.languages(), ElementsAre(Pair("en", "en")));
}

TEST(Languages, NameEachLocaleByItsOwnMetaName) {
    // No fallback: the broken "de" is named by its code, not by English.
    EXPECT_THAT(sample_catalog().languages(),
                ElementsAre(Pair("zh-Hans", "简体中文"), Pair("en", "English"), Pair("de", "de")));
}

// zh-Hant repeats the zh-Hans title and adds nothing, and "ja" lacks the key and is skipped. No
// fallback takes part, so five locales give three texts.
TEST(TextsInAllLocales, GivesEachDistinctTextOnceInTableOrder) {
    static constexpr LocaleText table[] = {
        {"zh-Hans", "[common]\nwindow_title = \"岚栖设置\"\n"},
        {"zh-Hant", "[common]\nwindow_title = \"岚栖设置\"\n"},
        {"en", "[common]\nwindow_title = \"Veltrana Settings\"\n"},
        {"ja", "[other]\nx = \"y\"\n"},
        {"de", "[common]\nwindow_title = \"Veltrana-Einstellungen\"\n"},
    };
    static const Catalog catalog{table};
    EXPECT_THAT(catalog.texts_in_all_locales("common.window_title"),
                ElementsAre("岚栖设置", "Veltrana Settings", "Veltrana-Einstellungen"));
    // Unlike a lookup, a key found nowhere gives an empty list and not the key itself.
    EXPECT_TRUE(catalog.texts_in_all_locales("common.missing").empty());
    EXPECT_THAT(sample_catalog().texts_in_all_locales("greeting.only_zh"), ElementsAre("只有中文"));
}

// Stands for a type that an Arg can take because it has a to_string().
struct Shown {
    std::string to_string() const { return "shown"; }
};

// The arguments are applied one after another, each to the whole text as the earlier ones left it.
// With a = "{b}" and then b = "x", "{a}" becomes "{b}" and then "x"; with b first there is nothing
// to replace yet, and "{b}" remains. A name must fill the braces exactly, so "{ n }" and "{nn}"
// are not touched by n.
TEST(Placeholders, AreFilledArgumentByArgument) {
    struct Case {
        std::string_view text;
        std::vector<Arg> args;
        std::string_view expected;
    };
    const Case cases[] = {
        {"{n} 和 {n}", {{"n", 3}}, "3 和 3"},
        {"{a}", {{"a", "{b}"}, {"b", "x"}}, "x"},            // a later argument fills what an earlier brought in
        {"{a}", {{"b", "x"}, {"a", "{b}"}}, "{b}"},          // but not the other way round
        {"{text}!", {{"text", "{text}"}}, "{text}!"},        // a value is not searched again by its own name
        {"输入 {code} 时", {{"text", "x"}}, "输入 {code} 时"},   // no argument: stays as written
        {"plain", {{"n", 1}}, "plain"},
        {"{{n}}", {{"n", 1}}, "{1}"},                        // no escapes
        {"{n}{n}{n}", {{"n", ""}}, ""},
        {"{ n }", {{"n", 1}}, "{ n }"},
        {"{nn}{n}", {{"n", 2}}, "{nn}2"},
        {"{x}", {{"x", -7}}, "-7"},
        {"{x}", {{"x", 1.5}}, "1.5"},
        {"{x}", {{"x", true}}, "true"},
        {"{x}", {{"x", Shown{}}}, "shown"},
        {"{x}", {{"x", std::string("owned")}}, "owned"},
        {"", {{"x", 1}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected) << c.text;
}

TEST(Placeholders, TextWithArgsLooksUpFirst) {
    set_locale("zh-Hans");
    EXPECT_EQ(text_with_args(sample_catalog(), "greeting.hello", {{"name", "小明"}}), "你好，小明");
    set_locale("fr");
    EXPECT_EQ(text_with_args(sample_catalog(), "greeting.hello", {{"name", "Léa"}}), "Hello, Léa");
    // The key that comes back for a missing text is filled like any other text.
    EXPECT_EQ(text_with_args(sample_catalog(), "missing.{n}", {{"n", 3}}), "missing.3");
    EXPECT_EQ(text_with_args(sample_catalog(), "missing.key", {{"n", 3}}), "missing.key");
}

// The locale and the text are read in two steps, and a change may fall between them, so a reader
// can see "en" together with "中". Each value is therefore checked by itself, and no pairing is
// expected.
TEST(Concurrency, LookupsWhileTheLocaleChangesSeeOneLanguageOrTheOther) {
    static constexpr LocaleText table[] = {
        {"zh-Hans", "[t]\nk = \"中\"\n"},
        {"en", "[t]\nk = \"en\"\n"},
    };
    static const Catalog catalog{table};
    // An earlier test may have left another locale, such as "fr", which the readers would count as
    // bad before the first change below.
    set_locale("en");
    std::atomic<bool> stop{false};
    // Readers count their misses here, and the total is judged after they have ended.
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        // The first lookups race the building of the maps as well.
        readers.emplace_back([&] {
            // Ends after 2000 rounds or as soon as the writer is done, whichever comes first.
            for (int n = 0; n < 2000 && !stop.load(); ++n) {
                std::string_view locale = current_locale();
                std::string_view text = lookup_catalog_text(catalog, "t.k");
                if ((locale != "en" && locale != "zh-Hans") || (text != "en" && text != "中")) ++bad;
            }
        });
    }
    // Odd rounds store "zh-Hans", the normalised form of the request, which is why the readers do
    // not expect "zh_CN.UTF-8".
    for (int n = 0; n < 500; ++n) set_locale(n % 2 ? "zh_CN.UTF-8" : "en");
    stop = true;
    // The readers hold references to locals of this test, and destroying a thread that was not
    // joined ends the program, so all are joined before the count is read.
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace tessaline::i18n::catalog
