// The catalogs the programs carry: their locales, keys, placeholders and
// text form, and lookups in them along the fallback chain.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/log/capture.hpp"

namespace tessaline::i18n::testing {
// These three are declared here rather than through a header, and their signature is the one the
// function pointers in `Carried` and in the `Case` table of AnswerTheTellingRows take. A changed
// return type or an added parameter has to be carried through to all of these places.
const catalog::Catalog& platform_catalog();
const catalog::Catalog& engine_catalog();
const catalog::Catalog& clipboard_catalog();
}  // namespace tessaline::i18n::testing

namespace tessaline::i18n::catalog {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;
using testing::clipboard_catalog;
using testing::engine_catalog;
using testing::platform_catalog;

using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Each section name is joined to its keys with a dot by keys_of(), so {"key_hint", {"off"}} stands
// for "key_hint.off". The order here is free, since the comparison is between sets. A key added to
// the catalog must be added here too, and the total in HoldEveryKeyOfEachLocale raised with it.
const Sections platform_keys = {
    {"meta", {"name"}},
    {"candidate_menu",
     {"edit_translation", "regenerate_translation", "pin", "unpin", "demote", "undemote", "delete", "promote",
      "needs_window", "cant_pin", "unchanged", "no_config", "not_saved", "pinned", "unpinned", "demoted",
      "undemoted"}},
    {"appearance", {"system", "light", "dark"}},
    {"renderer", {"veltrana", "system"}},
    {"key_hint", {"off", "auto", "always"}},
    {"layout", {"vertical", "horizontal"}},
    {"log_level", {"info", "debug"}},
    {"model", {"serradel", "tavun"}},
    {"tavun_tier", {"saver", "balanced", "accurate"}},
    {"numpad_digit", {"select", "direct"}},
    {"preedit", {"both", "inline", "window"}},
    {"shift_letter", {"passthrough", "compose"}},
    {"channel", {"stable", "beta"}},
    {"scheme", {"pinyin", "custom", "zhuyin", "off"}},
    {"switch_key", {"shift", "control", "none", "separator"}},
    {"emoji_count", {"off", "at_most"}},
    {"commit_key", {"space", "enter"}},
    {"phrase_file", {"empty", "is_config", "no_tab", "skipped_entry", "skipped_line", "unreadable"}},
    {"settings_file", {"invalid", "merge_failed", "unreadable"}},
    {"lang_bar",
     {"chinese", "english", "full_width_punctuation", "status_bar", "symbol_panel", "download", "settings",
      "legacy_settings", "tooltip", "tooltip_no_keys", "tooltip_off", "text_chinese", "text_english",
      "text_vietnamese"}},
};

// The keys that all seven engine locales hold. The panel section is kept apart because four of the
// locales do without it.
const Sections engine_keys_without_panel = {
    {"meta", {"name"}},
    {"languages", {"en", "ja", "es", "vi", "de", "off"}},
    {"traditional", {"off", "taiwan", "hongkong", "standard", "taiwan_short", "hongkong_short", "standard_short"}},
    {"phrases", {"position", "weight", "code", "empty", "duplicate"}},
    {"forget", {"user_word", "learning", "nothing"}},
};
// Held by the first three engine locales: zh-Hans, zh-Hant and en. The other four answer these
// keys from English, which FallBackAlongTheChain checks with "ja".
const Sections engine_panel = {
    {"panel",
     {"translate_to", "chinese", "translate_idle", "translate_waiting", "translate_ready", "translate_failed",
      "translate_placeholder"}},
};

// There is no "meta" section here, so this catalog has no "meta.name" and its languages are listed
// by their codes.
const Sections clipboard_keys = {
    {"panel",
     {"paused", "search", "empty", "no_results", "just_now", "minutes_ago", "hours_ago", "yesterday",
      "day_before_yesterday", "characters", "file_count"}},
    {"tray", {"tip", "open", "pause", "settings", "autostart", "quit"}},
    {"kind", {"text", "rich", "code", "image", "files"}},
    {"filter", {"all", "text", "code", "image", "files"}},
    {"menu", {"paste", "copy", "edit", "delete"}},
    {"devices",
     {"button", "title", "back", "this_device", "save_name", "paired", "nearby", "none_nearby", "connected",
      "connecting", "unreachable", "unreachable_since", "unpair", "pair", "show_code", "enter_address", "code_hint",
      "address", "code", "connect", "cancel", "paired_ok", "pair_failed", "bad_address"}},
    {"editor", {"save", "cancel"}},
};

// Takes pointers because an initializer_list holds copies of its elements, which here would be
// whole tables. A name listed twice in one section collapses in the set and shows up as a wrong
// total, while equal names in different sections stay apart, as "tray.settings" and
// "lang_bar.settings" would.
std::set<std::string> keys_of(std::initializer_list<const Sections*> parts) {
    std::set<std::string> keys;
    for (const Sections* sections : parts) {
        for (const auto& [section, names] : *sections) {
            for (const std::string& name : names) keys.insert(section + "." + name);
        }
    }
    return keys;
}

// Copies the keys into an ordered set, so that the comparison with keys_of() does not depend on
// the order in which the map is walked.
std::set<std::string> keys_in(const TextMap& map) {
    std::set<std::string> keys;
    for (const auto& [key, text] : map) keys.insert(key);
    return keys;
}

// The order counts as much as the codes: the index into this list is also the index into the maps
// of the platform and engine catalogs, and HoldEveryKeyOfEachLocale relies on the first three
// being the ones with panel texts.
const std::vector<std::string> seven = {"zh-Hans", "zh-Hant", "en", "ja", "es", "vi", "de"};

std::vector<std::string> codes_of(const Catalog& catalog) {
    std::vector<std::string> codes;
    for (const LocaleText& l : catalog.locales()) codes.emplace_back(l.code);
    return codes;
}

// Keeps the accessor and not the catalog it returns, so filling the table below calls nothing and
// a catalog is first asked for when a test runs.
struct Carried {
    const char* name;
    const Catalog& (*catalog)();
};
// A catalog added here is picked up by the tests on parsing, placeholders, line form and the
// English fallback. Its locales, keys and language names need expectations of their own.
const Carried carried[] = {
    {"platform", platform_catalog},
    {"engine", engine_catalog},
    {"clipboard", clipboard_catalog},
};

// A parse error is logged when the maps are built, and they are built once, so the capture has to
// exist before init() and sees the error if nothing built that catalog earlier in the process. The
// check for empty maps works either way, because a broken locale is left without texts.
TEST(Catalogs, EveryLocaleParsesWithoutAnError) {
    veltrana::base::log::ScopedCapture capture;
    for (const Carried& c : carried) {
        // init() gives one map per locale in the order of locales(), which is why the same index
        // serves both.
        std::span<const TextMap> maps = c.catalog().init();
        for (std::size_t i = 0; i < maps.size(); ++i) {
            EXPECT_FALSE(maps[i].empty()) << c.name << " " << c.catalog().locales()[i].code;
        }
    }
    EXPECT_EQ(capture.text(), "");
}

TEST(Catalogs, CarryTheirLocalesInOrder) {
    EXPECT_EQ(codes_of(platform_catalog()), seven);
    EXPECT_EQ(codes_of(engine_catalog()), seven);
    EXPECT_THAT(codes_of(clipboard_catalog()), ElementsAre("zh-Hans", "en"));
}

// Equality of sets works in both directions: a key missing from a locale fails, and so does a key
// that the tables above do not list.
TEST(Catalogs, HoldEveryKeyOfEachLocale) {
    const std::set<std::string> platform = keys_of({&platform_keys});
    const std::set<std::string> engine_short = keys_of({&engine_keys_without_panel});
    const std::set<std::string> engine_full = keys_of({&engine_keys_without_panel, &engine_panel});
    const std::set<std::string> clipboard = keys_of({&clipboard_keys});
    // The totals guard the tables themselves. If a key vanished from the catalog and from its
    // table alike, the sets would still be equal, but the count would be off. The full engine set
    // is the 22 common keys plus the 7 of the panel.
    EXPECT_EQ(platform.size(), 79u);
    EXPECT_EQ(engine_full.size(), 29u);
    EXPECT_EQ(engine_short.size(), 22u);
    EXPECT_EQ(clipboard.size(), 57u);

    std::span<const TextMap> maps = platform_catalog().init();
    for (std::size_t i = 0; i < maps.size(); ++i) EXPECT_EQ(keys_in(maps[i]), platform) << seven[i];
    maps = engine_catalog().init();
    for (std::size_t i = 0; i < maps.size(); ++i) {
        // Indexes 0 to 2 are zh-Hans, zh-Hant and en, which carry the panel; from index 3, "ja",
        // the short set is expected and a stray panel key would fail.
        EXPECT_EQ(keys_in(maps[i]), i < 3 ? engine_full : engine_short) << seven[i];
    }
    maps = clipboard_catalog().init();
    for (const TextMap& map : maps) EXPECT_EQ(keys_in(map), clipboard);
}

// Accepts lower-case ASCII letters and underscores. Digits, dots and the empty text are refused,
// so "{0}" and "{}" do not count as placeholders, nor "[a.b]" as a section header.
bool is_name(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// Every "{name}" of a text, as often as it occurs.
std::multiset<std::string> placeholders(std::string_view text) {
    // A multiset ignores order but keeps counts: a translation may move "{text}" behind "{code}",
    // yet using "{n}" once where the first locale has it twice is a difference.
    std::multiset<std::string> found;
    // The search goes on one character after the opening brace, not after the closing one, so an
    // inner placeholder is found. In "{{n}}" the brace at 0 encloses "{n", which is no name, and
    // the brace at 1 then gives "{n}".
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        std::size_t close = text.find('}', open);
        // With no closing brace after this point, a later opening brace cannot have one either.
        if (close == std::string_view::npos) break;
        if (is_name(text.substr(open + 1, close - open - 1))) found.emplace(text.substr(open, close - open + 1));
    }
    return found;
}

// A section header, or a key, " = " and a basic string on one line.
bool is_catalog_line(std::string_view line) {
    // ends_with() is tested first, so a lone "[" is refused before the length minus two is
    // computed.
    if (line.starts_with('[')) return line.ends_with(']') && is_name(line.substr(1, line.size() - 2));
    // The spacing is part of the form: `k="v"` does not contain the four characters searched for
    // and is refused.
    std::size_t eq = line.find(" = \"");
    if (eq == std::string_view::npos || !is_name(line.substr(0, eq))) return false;
    // Starts behind the opening quote. For `name = "Deutsch"` eq is 4, so the value begins at 8
    // with `Deutsch"`.
    std::string_view value = line.substr(eq + 4);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\') {
            // Steps over the escaped character, so that \" does not end the string.
            ++i;
        } else if (value[i] == '"') {
            // The first unescaped quote must be the last character, which refuses a comment or
            // anything else after the string.
            return i + 1 == value.size();
        }
    }
    return false;
}

// fill_placeholders() leaves a name it has no argument for as written, so a misspelt placeholder
// in a translation would reach the user with its braces. The loop walks the keys of the
// translations; a key that a translation lacks is the business of HoldEveryKeyOfEachLocale.
TEST(Catalogs, TranslationsKeepThePlaceholdersOfTheFirstLocale) {
    for (const Carried& c : carried) {
        std::span<const TextMap> maps = c.catalog().init();
        for (std::size_t i = 1; i < maps.size(); ++i) {
            for (const auto& [key, text] : maps[i]) {
                auto first = maps[0].find(key);
                // Must be an ASSERT, as the iterator is dereferenced next.
                ASSERT_NE(first, maps[0].end()) << c.name << " " << key;
                EXPECT_EQ(placeholders(text), placeholders(first->second))
                    << c.name << " " << c.catalog().locales()[i].code << " " << key << ": " << text;
            }
        }
    }
}

// Works on the embedded text and not on the parsed maps, where line ends and layout are gone.
// Blank lines and comment lines fail too, since is_catalog_line() knows headers and keys alone.
TEST(Catalogs, AreWrittenOneTextALineWithCrLf) {
    for (const Carried& c : carried) {
        for (const LocaleText& locale : c.catalog().locales()) {
            std::string_view text = locale.toml;
            // Also refuses an empty text. As the text ends with a line end, each search in the
            // loop below finds one, and the last remove_prefix() leaves nothing over.
            ASSERT_TRUE(text.ends_with("\r\n")) << c.name << " " << locale.code;
            std::size_t lines = 0;
            while (!text.empty()) {
                std::size_t end = text.find("\r\n");
                ASSERT_NE(end, std::string_view::npos);
                std::string one(text.substr(0, end));
                EXPECT_TRUE(is_catalog_line(one)) << c.name << " " << locale.code << ": " << one;
                // The line was cut at the first CR LF, so a line feed left inside it is one
                // without its carriage return.
                EXPECT_EQ(one.find('\n'), std::string::npos);
                text.remove_prefix(end + 2);
                ++lines;
            }
            EXPECT_GT(lines, 0u);
        }
    }
}

TEST(Catalogs, NameTheirLanguages) {
    EXPECT_THAT(platform_catalog().languages(),
                ElementsAre(Pair("zh-Hans", "简体中文"), Pair("zh-Hant", "繁體中文"), Pair("en", "English"),
                            Pair("ja", "日本語"), Pair("es", "Español"), Pair("vi", "Tiếng Việt"),
                            Pair("de", "Deutsch")));
    EXPECT_THAT(engine_catalog().languages(), ElementsAreArray(platform_catalog().languages()));
    EXPECT_THAT(clipboard_catalog().languages(), ElementsAre(Pair("zh-Hans", "zh-Hans"), Pair("en", "en")));
}

// Lookups do not fill placeholders, so the expected texts keep theirs.
TEST(Catalogs, AnswerTheTellingRows) {
    struct Case {
        const Catalog& (*catalog)();
        std::string_view key;
        std::string_view zh;
        std::string_view en;
    };
    const Case cases[] = {
        {platform_catalog, "switch_key.separator", "、", ", "},
        {platform_catalog, "switch_key.shift", "单击 Shift", "Tap Shift"},
        {platform_catalog, "switch_key.control", "单击 Ctrl", "Tap Ctrl"},
        {platform_catalog, "switch_key.none", "无", "None"},
        {platform_catalog, "emoji_count.at_most", "最多 {n} 个", "Up to {n}"},
        {platform_catalog, "candidate_menu.pinned", "「{text}」已置顶，输入 {code} 时排第一",
         "“{text}” is pinned and comes first when you type {code}"},
        {platform_catalog, "phrase_file.skipped_line", "第 {line} 行「{text}」：{reason}",
         "line {line} (“{text}”): {reason}"},
        {platform_catalog, "scheme.off", "关（只用形码）", "Off (shape code only)"},
        {platform_catalog, "layout.vertical", "竖排", "Vertical"},
        {platform_catalog, "tavun_tier.balanced", "均衡", "Balanced"},
        {engine_catalog, "panel.translate_to", "译成{language}", "To {language}"},
        {engine_catalog, "phrases.weight", "权重须为 {min}–{max} 的整数",
         "The weight must be a whole number from {min} to {max}"},
        {engine_catalog, "traditional.off", "简体", "Simplified"},
        {clipboard_catalog, "panel.minutes_ago", "{count} 分钟前", "{count} min ago"},
        {clipboard_catalog, "devices.paired_ok", "已和 {name} 配对", "Paired with {name}"},
    };
    for (const Case& c : cases) {
        // The locale is process-wide and outlives a test, so it is set right before each lookup.
        set_locale("zh-Hans");
        EXPECT_EQ(lookup_catalog_text(c.catalog(), c.key), c.zh) << c.key;
        set_locale("en");
        EXPECT_EQ(lookup_catalog_text(c.catalog(), c.key), c.en) << c.key;
    }
}

TEST(Catalogs, FallBackAlongTheChain) {
    set_locale("ja");
    EXPECT_EQ(lookup_catalog_text(engine_catalog(), "panel.chinese"), "Chinese");
    EXPECT_EQ(lookup_catalog_text(engine_catalog(), "phrases.weight"),
              "重みは {min}–{max} の整数にしてください");
    // The pattern comes from English because "ja" has no panel section, and the argument is put in
    // afterwards, hence the mixed result.
    EXPECT_EQ(text_with_args(engine_catalog(), "panel.translate_to", {{"language", "日本語"}}), "To 日本語");

    // A locale no catalog carries reads English throughout.
    set_locale("fr-FR");
    for (const Carried& c : carried) {
        std::vector<std::string> codes = codes_of(c.catalog());
        auto en = std::find(codes.begin(), codes.end(), "en");
        ASSERT_NE(en, codes.end());
        // The position of "en" among the codes is also the position of its map, so each key is
        // compared with the English map directly.
        for (const auto& [key, text] : c.catalog().init()[en - codes.begin()]) {
            EXPECT_EQ(lookup_catalog_text(c.catalog(), key), text) << c.name << " " << key;
        }
    }

    set_locale("de");
    EXPECT_EQ(lookup_catalog_text(clipboard_catalog(), "tray.quit"), "Quit");
    EXPECT_EQ(lookup_catalog_text(platform_catalog(), "appearance.dark"), "Dunkel");

    // Stored as "zh-Hant", which the platform catalog carries. The clipboard catalog has zh-Hans,
    // but one Chinese script does not stand in for the other.
    set_locale("zh_TW.UTF-8");
    EXPECT_EQ(lookup_catalog_text(platform_catalog(), "scheme.custom"), "自定義雙拼");
    EXPECT_EQ(lookup_catalog_text(clipboard_catalog(), "tray.quit"), "Quit");  // no zh-Hant: English

    set_locale("en");
    EXPECT_EQ(lookup_catalog_text(platform_catalog(), "no_such.key"), "no_such.key");
    EXPECT_EQ(text_with_args(platform_catalog(), "no_such.key", {{"n", 3}}), "no_such.key");
    // No argument is given for "{code}", so it stays in the text while "{text}" is filled.
    EXPECT_EQ(text_with_args(platform_catalog(), "candidate_menu.pinned", {{"text", "你好"}}),
              "“你好” is pinned and comes first when you type {code}");
}

// All seven locales hold this key, but zh-Hant and ja repeat a text already given, which leaves
// five, in the order of their first appearance.
TEST(Catalogs, GiveEachTranslationOnce) {
    EXPECT_THAT(platform_catalog().texts_in_all_locales("scheme.pinyin"),
                ElementsAre("全拼", "Full pinyin", "Pinyin completo", "Pinyin đầy đủ", "Volles Pinyin"));
    // The four locales without a panel section add nothing.
    EXPECT_THAT(engine_catalog().texts_in_all_locales("panel.chinese"), ElementsAre("中文", "Chinese"));
}

}  // namespace
}  // namespace tessaline::i18n::catalog
