/*
 * Checks the default config template as text, as parsed TOML and as loaded settings. It must equal
 * a golden file, load as the built-in defaults, and keep a fixed layout of sections, blank lines
 * and comments. Changing a default value therefore means changing the template, the defaults and
 * the golden file together.
 */
#include "veltrana-platform/config/template.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltrana-testing/scratch.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/general.hpp"

namespace config = veltrana::platform::config;
namespace toml = veltrana::base::toml;
using veltrana::testing::read_text;

namespace {

// The template is long: a failure shows only the part looked for.
::testing::AssertionResult contains(std::string_view text, std::string_view part) {
    if (text.find(part) != std::string_view::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << ::testing::PrintToString(std::string(part));
}

// Splits text that ends with a newline, dropping the newlines but keeping empty lines, so that
// neighbours can be compared by index.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        lines.emplace_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

TEST(DefaultTemplate, MatchesTheGoldenFile) {
    std::string golden = read_text(std::string(VELTRANA_TEST_DIR) + "/golden/default-config.toml");
    EXPECT_EQ(config::default_template(), golden);
}

TEST(DefaultTemplate, ReadsBackAsTheDefaultConfiguration) {
    auto loaded = config::load_text("config.toml", config::default_template());
    ASSERT_TRUE(loaded.ok()) << loaded.error().to_string();
    // Comparing these sections first lets a mismatch in one of them show by itself; the last check
    // covers the whole configuration.
    EXPECT_EQ(loaded->general, config::GeneralConfig::defaults());
    EXPECT_EQ(loaded->shortcut, config::Config::defaults().shortcut);
    EXPECT_EQ(loaded->predict, config::Config::defaults().predict);
    EXPECT_EQ(*loaded, config::Config::defaults());
}

TEST(DefaultTemplate, Layout) {
    std::string_view text = config::default_template();
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    EXPECT_TRUE(text.ends_with("channel = \"stable\"\n"));
    std::vector<std::string> lines = lines_of(text);
    // The first three lines are indexed below, so a shorter text must stop the test here.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "# 岚栖输入法配置。保存后自动生效；也可以在菜单栏的输入法菜单里改。");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "[general]");

    // Sections in order, each after one blank line.
    std::vector<std::string> headers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Headers start in the first column. Array items are indented and the sample
        // [[custom_phrases]] sits behind a #, so neither is counted.
        if (lines[i].starts_with("[")) {
            headers.push_back(lines[i]);
            EXPECT_EQ(lines[i - 1], "") << lines[i];
        }
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"[general]", "[auto_phrase]", "[shortcut]", "[fuzzy]", "[apps]",
                                                 "[dictionaries]", "[aux_code]", "[model]", "[predict]",
                                                 "[status_bar]", "[clipboard]", "[update]"}));

    auto doc = toml::parse(text);
    ASSERT_TRUE(doc.ok());
    const toml::Node* general = doc->root().find("general");
    ASSERT_NE(general, nullptr);
    // Counts the keys in force; commented ones do not reach the parsed document. Adding or
    // dropping a key in this section means changing the number.
    EXPECT_EQ(general->entries().size(), 55u);
    EXPECT_EQ(general->find("ui_language"), nullptr);
    EXPECT_EQ(doc->root().find("code"), nullptr);
    // The sample phrase is commented out, so parsing finds no entry.
    EXPECT_EQ(doc->root().find("custom_phrases"), nullptr);

    // Every key has a comment line above it, or belongs to a group whose
    // first key has one.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Skips what does not start a key, including the indented items and closing bracket of a
        // multi-line array.
        if (line.empty() || line.starts_with("#") || line.starts_with("[") || line.starts_with(" ") ||
            line == "]") {
            continue;
        }
        const std::string& above = lines[i - 1];
        // A key right below another key or a closing bracket is grouped. A key below a blank line
        // or a header has no comment and fails.
        bool grouped = !above.empty() && !above.starts_with("#") && !above.starts_with("[");
        EXPECT_TRUE(above.starts_with("#") || grouped) << line;
    }

    EXPECT_TRUE(contains(text, std::string(config::appearance_comment_line) + "\nappearance = \"system\"\n"));
    EXPECT_TRUE(contains(text, std::string(config::theme_comment_line) + "\ntheme = \"veltrana\"\n"));
    for (std::string_view id : {"veltrana 岚栖绿", "system-blue 系统蓝", "sujian 素笺", "glass 玻璃", "slate 墨岩",
                                "sakura 樱花"}) {
        EXPECT_TRUE(contains(config::theme_comment_line, id));
    }
    EXPECT_TRUE(contains(text, "english_candidates = true\n\n# "));
    EXPECT_TRUE(contains(text, "reasoning_effort = \"none\"\n# API"));
    EXPECT_TRUE(contains(text, "\n# api_key = \"\"\napi_key_env = \"VELTRANA_API_KEY\"\n"));
    EXPECT_TRUE(contains(text, "\n# x = 0\n# y = 0\n"));
    EXPECT_TRUE(contains(text, "\n# clipboard = \"ctrl+alt+v\"\n# 切换当前模式标点"));
    // The sample is compared from the key above it to the next header, which fixes its place at
    // the end of [general] as well as its wording.
    EXPECT_TRUE(contains(text, "system_text_replacements = true\n\n"
                          "# 自定义短语示例：取消下面各行注释后启用；同一个输入码下按权重从高到低排在普通候选前面。\n"
                          "# [[custom_phrases]]\n"
                          "# code = \"ww\"       # 输入码：1–32 个小写英文字母\n"
                          "# text = \"；\"       # 原样上屏的文本，可包含空格与换行；{year} {month} {day} {hour} "
                          "{minute} {second} {weekday} 换成当前时间，{{ }} 是花括号本身\n"
                          "# weight = 10       # 权重：1–999，可以相同，相同的按文件里的先后\n"
                          "# enabled = true    # 是否启用\n\n[auto_phrase]\n"));
    EXPECT_TRUE(contains(text, "english_candidates_on = [\n"
                          "  \"chrome.exe\", \"msedge.exe\", \"firefox.exe\", \"brave.exe\", \"opera.exe\", "
                          "\"vivaldi.exe\", \"notepad.exe\",\n"));
}

}  // namespace
