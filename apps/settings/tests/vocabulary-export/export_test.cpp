/*
 * Pins the text of the CSV, Anki and HTML exports, and the names of the files they go to, by
 * passing three fixed records through the export functions and comparing the results. The shared
 * records each carry characters that at least one format must escape, quote or drop. The catalog
 * locale is state outside the fixture: each test starts in English, and two of them switch to
 * zh-Hans partway to check the translated wording.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessaline-i18n/catalog.hpp"
#include "vocabulary/export.hpp"

namespace vx = veltrana::settings::vocabulary;
using namespace std::chrono;

namespace {

class VocabularyExport : public ::testing::Test {
protected:
    // The English header row in CsvBytes and the English file name in FileNames depend on this
    // locale.
    void SetUp() override { tessaline::i18n::catalog::set_locale("en"); }
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }

    // A fresh vector per call, so no test can change another's input. The middle record has an
    // empty example, and the last has a tab and a line break inside one field.
    std::vector<vx::ExportRecord> records() const {
        return {
            {"a<b&c", "甲，乙", "Say \"hi\", then go", 3, 2, 1, year{2025} / 3 / 7, year{2025} / 11 / 20, true},
            {"plain", "平", "", 10, 0, 0, year{2024} / 12 / 31, year{2025} / 1 / 2, false},
            {"=SUM(A1)", "-负", "line\tone\nline two", 1, 1, 1, year{2025} / 1 / 1, year{2025} / 1 / 1, false},
        };
    }
};

TEST_F(VocabularyExport, CsvBytes) {
    const std::string expected =
        "\xEF\xBB\xBF"
        "Translation,Chinese,Example,Seen,Committed,Typed directly,First seen,Last seen,Known\r\n"
        "a<b&c,甲，乙,\"Say \"\"hi\"\", then go\",3,2,1,2025-03-07,2025-11-20,yes\r\n"
        "plain,平,,10,0,0,2024-12-31,2025-01-02,\r\n"
        "'=SUM(A1),'-负,\"line\tone\nline two\",1,1,1,2025-01-01,2025-01-01,\r\n";
    EXPECT_EQ(vx::csv_text(records()), expected);
    tessaline::i18n::catalog::set_locale("zh-Hans");
    // With no records the text is the byte order mark and the header row alone, still ended by
    // CRLF.
    const std::string zh = vx::csv_text({});
    EXPECT_EQ(zh, "\xEF\xBB\xBF译词,中文,例句,看到,上屏,直接打出,首见,最近,认识\r\n");
}

TEST_F(VocabularyExport, CsvFormulaGuard) {
    const char* starts[] = {"=1", "+1", "-1", "@x", "\tx", "\rx"};
    for (const char* s : starts) {
        vx::ExportRecord r;
        r.word = s;
        const std::string text = vx::csv_text({&r, 1});
        // The first CRLF ends the header row, so the text two bytes after it starts with the word
        // under test.
        const std::string line = text.substr(text.find("\r\n") + 2);
        // A field that also needs quoting carries the apostrophe inside its opening quote, so both
        // forms count.
        EXPECT_TRUE(line.starts_with("'") || line.starts_with("\"'")) << s << " -> " << line;
    }
}

TEST_F(VocabularyExport, AnkiBytes) {
    const std::string expected =
        "#separator:tab\n#html:true\n#columns:Front\tBack\n"
        "a&lt;b&amp;c\t甲，乙<br><br><i>Say &quot;hi&quot;, then go</i>\n"
        "plain\t平\n"
        "=SUM(A1)\t-负<br><br><i>line one<br>line two</i>\n";
    // Here the tab inside an example becomes a space, because a tab separates the columns, and
    // =SUM(A1) gets no apostrophe. An empty example leaves out the breaks and the italics too.
    EXPECT_EQ(vx::anki_text(records()), expected);
}

TEST_F(VocabularyExport, HtmlBytes) {
    // The page is expected in Chinese although SetUp chose English. Its date cell shows the last
    // day seen, 2025-11-20 for the first record, not the first.
    const std::string text = vx::html_text(records(), "英语", year{2025} / 12 / 1);
    EXPECT_TRUE(text.starts_with("<!doctype html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"));
    EXPECT_NE(text.find("\n<h1>岚栖生词本</h1>\n<p>英语 · 3 个词 · 导出于 2025-12-01</p>\n<table>\n"), std::string::npos);
    EXPECT_NE(text.find("<tbody>\n<tr class=\"known\"><td class=\"word\">a&lt;b&amp;c</td><td>甲，乙</td>"
                        "<td class=\"example\">Say &quot;hi&quot;, then go</td><td class=\"count\">3</td>"
                        "<td class=\"date\">2025-11-20</td></tr>\n<tr><td class=\"word\">plain</td>"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("</td></tr>\n</tbody>\n</table>\n</main>\n</body>\n</html>\n"));
    // 38 fixed lines, one per record, and the line break inside the third example.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 38 + 3 + 1);
}

TEST_F(VocabularyExport, FileNames) {
    EXPECT_EQ(vx::file_name(vx::ExportFormat::Anki, year{2025} / 3 / 7), "Veltrana-Vocabulary-2025-03-07.txt");
    tessaline::i18n::catalog::set_locale("zh-Hans");
    EXPECT_EQ(vx::file_name(vx::ExportFormat::Html, year{2025} / 3 / 7), "岚栖生词本-2025-03-07.html");
}

}  // namespace
