/*
 * Turns stored records into the rows of the usage page: token counts, amounts of committed text
 * and vocabulary figures. usage_page settles the folder, the day and the language once and passes
 * them to the blocks, each of which returns one stacked node. Parts are pushed unchecked, and a
 * failed one surfaces when finish_stack walks the list; only nodes dereferenced on the spot are
 * tested earlier. Unreadable token statistics are not such a failure: they become a hint, and the
 * rest of the page is still built.
 */
#include "pages/usage.hpp"

#include <cmath>
#include <cstdio>

#include "pages/rows.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-learning/encounter_log.hpp"
#include "veltrana-learning/usage_stats/usage_stats.hpp"
#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/resources.hpp"
#include "veltrana-predict/usage.hpp"
#include "veltrana-translate/level_table_text.hpp"
#include "veltrana-settings-ui/books.hpp"
#include "panel/log_file.hpp"

namespace veltrana::panel {
namespace fs = std::filesystem;
namespace usage_stats = learning::usage_stats;
namespace vocabulary_book = learning::vocabulary_book;
using core::Language;

namespace {

std::string language_label(Language l) {
    switch (l) {
        case Language::Chinese: return "中文";
        case Language::English: return "英语";
        case Language::Japanese: return "日语";
        case Language::Spanish: return "西班牙语";
        case Language::Vietnamese: return "越南语";
        case Language::German: return "德语";
    }
    // Reached only by a value outside the enumerators. English is also what vocabulary_language
    // falls back to.
    return "英语";
}

// Replaces each "{}" from left to right with the next value. Inserted text isn't scanned again, so
// a value that itself contains braces stays intact. Placeholders beyond the last value remain as
// written, and surplus values are ignored: "{} / {}" with the single value 7 gives "7 / {}".
std::string fill(std::string_view pattern, std::initializer_list<std::string> values) {
    std::string out;
    auto it = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // On the last character compare sees just that one character, so a lone brace at the end
        // is copied and nothing is read past the pattern.
        if (pattern.compare(i, 2, "{}") == 0 && it != values.end()) {
            out += *it++;
            // Skips the closing brace; the loop's own step passes the opening one.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// A text of the default size: bold for headings.
Node plain(Ctx& c, std::string text, std::uint16_t weight = 400) {
    return panel::text(c, std::move(text), c.look.m.font_size, weight);
}

// Lays out one table line: a label and exactly four values, matching the five widths. The columns
// line up between separate rows only because each cell has a fixed width.
Node stat_row(Ctx& c, std::string label, std::array<std::string, 4> values, bool header) {
    std::vector<NodeId> cells;
    const float widths[] = {110, 90, 90, 90, 90};
    std::vector<std::pair<std::string, std::uint16_t>> texts{{std::move(label), header ? 600 : 400}};
    for (std::string& v : values) texts.emplace_back(std::move(v), 400);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto t = plain(c, std::move(texts[i].first), texts[i].second);
        if (!t) return t;
        tessaline::layout::Style cell;
        cell.size.width = tessaline::layout::Dimension::length(widths[i] * c.look.s);
        // The base widths are multiplied by the look's scale, so at a scale of 1.5 the label
        // column is 165 wide.
        cell.flex_shrink = 0;
        // The text sits inside a box of its own, and it is the box that carries the width. Without
        // flex_shrink at 0 a narrow window could squeeze the cells of one row differently from
        // those of the next.
        auto box = c.f.scene.add_node(cell, tessaline::Content::none(), {*t});
        if (!box) return box;
        cells.push_back(*box);
    }
    return row_stack(c, 8, cells);
}

// The order must match the headings usage_page gives its table: characters, Chinese words, English
// words, commits.
std::array<std::string, 4> four(const usage_stats::UsageCounts& k) {
    return {group_thousands(k.han_chars), group_thousands(k.chinese_words), group_thousands(k.english_words),
            group_thousands(k.commits)};
}

Node cloud_block(Ctx& c, const fs::path& records) {
    std::vector<Node> parts;
    {
        auto title = plain(c, "Token 使用统计", 600);
        if (!title) return title;
        auto refresh = button(c, "usage-refresh", "刷新统计", SettingsMessage::section(std::string("usage")));
        if (!refresh) return refresh;
        parts.push_back(row_stack(c, 16, {*title, *refresh}));
    }
    auto stats = predict::ApiUsageStats::read_file(records / "api-usage.json");
    // A failed read is logged and replaced by a hint under the title and refresh button. Returning
    // the error as a Node would take the whole page down with it.
    if (!stats) {
        log_file::warn("API 用量统计读取失败: " + stats.error());
        parts.push_back(hint_text(c, "统计读取失败，请稍后刷新；原有记录仍保留。"));
        return rows::finish_stack(c, 8, std::move(parts));
    }
    const predict::ApiUsageStats& a = *stats;
    // The sum is capped at the largest 64-bit value. A wrapped sum would come out small and make
    // finished requests look pending.
    const std::uint64_t settled = a.responses > UINT64_MAX - a.failures ? UINT64_MAX : a.responses + a.failures;
    // Requests still without a result. With 10 requests, 7 responses and 2 failures, 9 are settled
    // and 1 is pending. When the record holds more results than requests the answer is 0, since an
    // unsigned subtraction would wrap to a huge number.
    const std::uint64_t pending = a.requests > settled ? a.requests - settled : 0;
    parts.push_back(plain(c, fill("累计请求 {} 次 · 收到响应 {} 次 · 失败 {} 次 · 尚无结果 {} 次",
                                  {group_thousands(a.requests), group_thousands(a.responses),
                                   group_thousands(a.failures), group_thousands(pending)})));
    parts.push_back(stat_row(c, "", {"输入 Token", "输出 Token", "总 Token", "缓存输入"}, true));
    parts.push_back(stat_row(c, "累计",
                             {group_thousands(a.input_tokens), group_thousands(a.output_tokens),
                              group_thousands(a.total_tokens), group_thousands(a.cached_input_tokens)},
                             false));
    parts.push_back(hint_text(
        c, fill("按接口实际返回的用量累计，重启后保留；包含 AI 联想、译词自动补充、选中文字翻译和「测试连接」。缓存输入已包含在输入 Token 中。未取得用量的已结束请求：{} 次。启用统计前的用量可在服务商平台查看。",
                {group_thousands(a.unreported_usage)})));
    return rows::finish_stack(c, 8, std::move(parts));
}

Node vocabulary_block(Ctx& c, const Settings& s, const fs::path& records, usage_stats::LocalDate today,
                      std::optional<Language> language) {
    // Has to come first, because the code below dereferences language without another test.
    if (!language) return hint_text(c, "学习语言已关，不统计词汇。");
    auto book = vocabulary_book::VocabularyBook::load(records / "user-vocab.tsv");
    // The level table is optional. Without a path or a readable table the book is used as loaded,
    // and the page is still built.
    if (auto path = platform::resources::data_path("assets/levels/" + translate::level_table::file_name(*language))) {
        if (auto table = translate::level_table::read_table_levels(*path)) book.with_level_table(*language, table);
    }
    (void)s;
    const vocabulary_book::VocabularyStats v = book.stats(*language, today);
    std::vector<Node> parts;
    if (v.total == 0) {
        parts.push_back(hint_text(c, "还没见过译词：打中文时候选右侧的译词就是词汇的来源。"));
    } else {
        parts.push_back(hint_text(c, fill("见过 {} 个词，看熟 {} 个；上屏过 {} 个，直接打出过 {} 个；近 7 天新见 {} 个。",
                                          {group_thousands(v.total), group_thousands(v.mastered),
                                           group_thousands(v.committed), group_thousands(v.used),
                                           group_thousands(v.recent)})));
    }
    // Tested separately from the total, so the level table can appear even while no word has been
    // seen.
    if (v.levels.empty()) {
        parts.push_back(hint_text(c, "装了词汇等级表后，这里按 CEFR / JLPT 等级列词汇分布。"));
    } else {
        std::vector<Node> level_rows;
        level_rows.push_back(stat_row(c, "等级", {"词表", "见过", "看熟", "上屏过"}, true));
        for (const auto& l : v.levels) {
            level_rows.push_back(stat_row(c, l.name,
                                          {group_thousands(l.size), group_thousands(l.total),
                                           group_thousands(l.mastered), group_thousands(l.committed)},
                                          false));
        }
        parts.push_back(rows::finish_stack(c, 6, std::move(level_rows)));
    }
    return rows::finish_stack(c, 12, std::move(parts));
}

}  // namespace

// The off setting is tested before parsing. In the other order, a text the parser doesn't know
// would become English and vocabulary would be shown although it is turned off.
std::optional<Language> vocabulary_language(const platform::config::GeneralConfig& general) {
    if (platform::config::general::learning_language_off(general)) return std::nullopt;
    return core::language::parse(general.learning_language).value_or(Language::English);
}

std::string vocabulary_heading(std::optional<Language> language) {
    return "词汇（" + (language ? language_label(*language) : std::string("学习语言已关")) + "）";
}

// A comma goes before a digit when the number of digits left, itself included, is a multiple of
// three. For 1234567 that happens with 6 and with 3 left, giving 1,234,567. The test i > 0 keeps
// 123 from starting with a comma.
std::string group_thousands(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Infinity and NaN are printed as 0. Rounding comes before the ending is dropped, so 12.04 becomes
// "12.0" and then "12".
std::string one_decimal(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", std::isfinite(x) ? x : 0.0);
    std::string out(buffer);
    if (out.ends_with(".0")) out.resize(out.size() - 2);
    return out;
}

// The larger unit is tested first, as 100,000,000 would pass the second test too. 9,999 stays a
// grouped number, and 15,000 is divided by 10,000 and shown as 1.5.
std::string char_count_text(std::uint64_t n) {
    if (n >= 100'000'000) return one_decimal(static_cast<double>(n) / 100'000'000) + " 亿字";
    if (n >= 10'000) return one_decimal(static_cast<double>(n) / 10'000) + " 万字";
    return group_thousands(n) + " 字";
}

std::string book_ratio_text(double ratio) {
    // Must precede the next test: infinity is at least 10, and converting it to an integer is
    // undefined.
    if (!std::isfinite(ratio)) return "0";
    if (ratio >= 10) return std::to_string(static_cast<std::int64_t>(std::round(ratio)));
    // 9.96 takes this path and still reads "10", because one_decimal rounds to "10.0" and drops
    // the ending. 12.4 takes the path above and reads "12".
    return one_decimal(ratio);
}

Node usage_page(Ctx& c, const Settings& s) {
    const fs::path records = user_dirs(s).records_dir();
    // Read once and used for both the summary and the vocabulary, so a build that runs across
    // midnight doesn't mix two days.
    const usage_stats::LocalDate today = usage_stats::local_today();
    const std::optional<Language> language = vocabulary_language(s.config.general);
    const auto summary = usage_stats::UsageStats::load(records).compute_summary(today);

    std::vector<Node> parts;
    parts.push_back(cloud_block(c, records));
    parts.push_back(plain(c, "输入量", 600));
    {
        std::vector<Node> table;
        table.push_back(stat_row(c, "", {"汉字", "中文词", "英文词", "上屏次数"}, true));
        table.push_back(stat_row(c, "今天", four(summary.today), false));
        table.push_back(stat_row(c, "最近 7 天", four(summary.week), false));
        table.push_back(stat_row(c, "累计", four(summary.all), false));
        parts.push_back(rows::finish_stack(c, 6, std::move(table)));
    }
    const std::uint64_t total = summary.all.han_chars;
    // With nothing typed there is no book to compare with, so the lookup is left out.
    if (total == 0) {
        parts.push_back(plain(c, "累计输入 0 字。", 600));
    } else {
        const auto book = settings_ui::books::book_for_total(total);
        parts.push_back(plain(c, fill("累计输入 {}，约等于 {} 本《{}》（约 {}）。",
                                      {char_count_text(total), book_ratio_text(book.ratio), std::string(book.book.title),
                                       char_count_text(book.book.length)}),
                              600));
    }
    parts.push_back(hint_text(c, summary.first_day ? fill("自 {} 起，有输入的天数 {}。",
                                                          {*summary.first_day, std::to_string(summary.days)})
                                                    : std::string("还没有记录，打几个字再来看。")));
    parts.push_back(hint_text(c, "数的是上屏的文字：选一个词算一个中文词，整句按词切开数；英文候选、回车原样上屏的英文词与英文译词算英文词。只在这台电脑上数，与输入日志无关。"));
    parts.push_back(plain(c, vocabulary_heading(language), 600));
    parts.push_back(vocabulary_block(c, s, records, today, language));
    return rows::finish_page(c, "统计", 12, std::move(parts));
}

}  // namespace veltrana::panel
