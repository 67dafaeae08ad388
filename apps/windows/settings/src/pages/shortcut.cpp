/*
 * Builds the shortcut page by translating configuration values into row indexes and ticked boxes.
 * The small index functions map a stored value to its place in a label list, falling back to row 0
 * when nothing matches, and shortcut_page passes list and index together to the shared row
 * helpers. Nothing is written here: each control only carries the message its change sends. Rows
 * are pushed unchecked, and finish_page returns the first one that failed.
 */
#include "pages/shortcut.hpp"

#include "pages/rows.hpp"

#include <array>

namespace veltrana::panel {
namespace pc = platform::config;

namespace {

// Values and labels are parallel arrays, and the position also counts as the bit number in
// extra_page_keys. Reordering one array alone would mislabel the boxes; reordering both would
// change which pair a stored bit ticks.
constexpr std::array<std::string_view, 3> page_key_values{"[]", ",.", "-="};
constexpr std::array<std::string_view, 3> page_key_labels{"方括号 [ ]", "逗号句号 , .", "减号等号 - ="};
// Parallel to traditional_labels. Row 0 stands for no shortcut, so traditional_choice starts its
// comparison at row 1.
constexpr std::array<std::string_view, 4> traditional_values{"", "ctrl+shift+f", "ctrl+alt+f", "alt+shift+f"};
constexpr std::array<std::string_view, 4> traditional_labels{"关闭", "Ctrl + Shift + F", "Ctrl + Alt + F",
                                                             "Alt + Shift + F"};

std::vector<std::string> strings(std::span<const std::string_view> views) {
    return {views.begin(), views.end()};
}

// Compares the stored text exactly: ",." gives 1, while a text outside the table shows as row 0.
std::size_t page_key_index(std::string_view text) {
    for (std::size_t i = 0; i < page_key_values.size(); ++i)
        if (page_key_values[i] == text) return i;
    return 0;
}

// The numbers follow the list v, u, i built in shortcut_page. Any letter other than i or u, v
// included, gives 0.
std::size_t letter_index(char32_t letter) { return letter == U'i' ? 2 : letter == U'u' ? 1 : 0; }

HandlerId id(std::string_view control) { return handler_id("shortcut", control); }

}  // namespace

std::vector<std::string> modifier_labels() {
    return {"Ctrl", "Alt", "Shift", "Ctrl + Shift", "Ctrl + Alt", "Alt + Shift"};
}

// Compares parsed flag sets, not spellings. An entry that doesn't parse is skipped, and a set
// missing from the list, such as all three of Ctrl, Alt and Shift, is displayed as row 0 while the
// configuration stays as it is.
std::size_t modifier_index(const pc::ShortcutModifiers& current) {
    const auto values = modifier_values();
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto parsed = pc::key_spec::parse_modifiers(values[i]);
        if (parsed && *parsed == current) return i;
    }
    return 0;
}

std::string highlight_keys_label(bool leftright) { return leftright ? "← / →" : "↑ / ↓"; }

// No configured key selects row 0. Otherwise the key is compared in parsed form with the three
// fixed combinations, so its spelling in the configuration doesn't matter. An unmatched one is
// appended after the four labels and selected: control+shift+g becomes row 4.
TraditionalChoice traditional_choice(const std::optional<pc::ShortcutKey>& configured) {
    TraditionalChoice out{strings(traditional_labels), 0};
    if (!configured) return out;
    for (std::size_t i = 1; i < traditional_values.size(); ++i) {
        auto fixed = pc::key_spec::parse_shortcut_key(traditional_values[i]);
        if (fixed && *fixed == *configured) {
            out.current = i;
            return out;
        }
    }
    std::string custom = pc::key_spec::modifier_names(configured->modifiers);
    // The plus sign is only a separator, so a key without modifiers is shown by its name alone.
    if (!custom.empty()) custom += '+';
    custom += configured->key;
    out.labels.push_back(std::move(custom));
    out.current = out.labels.size() - 1;
    return out;
}

Node shortcut_page(Ctx& c, const Settings& s) {
    const pc::ShortcutConfig& k = s.config.shortcut;
    std::vector<Node> parts;

    // 1. Extra page keys: one box per pair.
    {
        std::vector<NodeId> boxes;
        for (std::size_t i = 0; i < page_key_values.size(); ++i) {
            const std::string name(page_key_values[i]);
            // Bit i belongs to pair i. With bits equal to 5, binary 101, the boxes for "[]" and
            // "-=" are ticked and the one for ",." is not.
            const bool checked = (k.extra_page_keys.bits >> i) & 1u;
            // The handler runs long after this loop has moved on, so it holds its own copy of the
            // name. The message names the one pair that changed and its new state, not the whole
            // bit set.
            const ChangeHandler<bool> h(id("extra:" + name),
                                        [name](bool on) { return SettingsMessage::named(Msg::ExtraPageKeys, name, on); });
            auto box = check_box(c, "extra:" + name, std::string(page_key_labels[i]), checked, true, h);
            if (!box) return box;
            boxes.push_back(*box);
        }
        auto line = row_stack(c, 12, boxes);
        if (!line) return line;
        parts.push_back(setting_row(c, "额外翻页键（可多选）",
                        "与下面的主翻页键同时生效。选中的符号在拼音候选中用于翻页；表达式、英文直输段、辅码触发键仍按原有规则处理。",
                        *line));
    }
    // Only the presence of a combination is read, so a custom one shows as on just like the
    // default.
    parts.push_back(rows::switch_setting(c, "shortcut", "toggle_punctuation", "全半角标点切换键",
                   "打开使用 Ctrl + . 切换当前中英模式的标点。可在配置文件 [shortcut] toggle_punctuation 修改组合键，空串关闭。",
                   k.toggle_punctuation.has_value(), Msg::TogglePunctuation));
    // This value lives in the general section, unlike the other rows, which read from k.
    parts.push_back(rows::choice_setting(c, "shortcut", "page_keys", "翻页键", "选「, .」或「- =」时组句中敲对应符号是翻页，不再是上屏加标点。",
                   strings(page_key_labels), page_key_index(s.config.general.page_keys), Msg::PageKeys));
    parts.push_back(rows::choice_setting(c, "shortcut", "highlight_keys", "高亮移动键",
                   "选「← / →」时 ← / → 在候选之间移动；横排下 ↑ 移到拼音里改光标位置、↓ 回到候选，竖排下拼音光标到末尾按 → 才到下一个候选。",
                   {highlight_keys_label(false), highlight_keys_label(true)},
                   k.highlight_keys == pc::HighlightKeys::LeftRight ? 1 : 0, Msg::HighlightKeys));
    // One list serves both mode keys, and its order has to agree with letter_index.
    const std::vector<std::string> letters{"v", "u", "i"};
    parts.push_back(rows::choice_setting(c, "shortcut", "expression", "表达式模式键", "", letters, letter_index(k.mode_keys.expression), Msg::Expression));
    parts.push_back(rows::choice_setting(c, "shortcut", "question", "问字模式键",
                   "这两个字母开头进模式：v1+2 出 3，usangemu 问「三个木」（需要云服务）。两个键不能相同。", letters,
                   letter_index(k.mode_keys.question), Msg::Question));
    parts.push_back(rows::switch_setting(c, "shortcut", "question_mark", "没在输入拼音时敲 ? 也进入问字",
                   "开着时 ? 先进问字（中英文模式都行），后面跟字母才是问题，跟其他键时还原成问号；关着问号就是问号。",
                   k.mode_keys.question_mark, Msg::QuestionMark));
    const std::vector<std::string> mods = modifier_labels();
    parts.push_back(rows::choice_setting(c, "shortcut", "translation", "译词上屏（第一个）", "按住修饰键再按候选序号，上屏候选右侧的译词而不是中文。", mods,
                   modifier_index(k.translation), Msg::Translation));
    parts.push_back(rows::choice_setting(c, "shortcut", "translation_second", "译词上屏（第二个）",
                   "候选有两个译词时，这组键上屏后一个。两组不能相同。Ctrl + Shift 是 Windows 切换输入法的热键，同时装着别的输入法时别选它。",
                   mods, modifier_index(k.translation_second), Msg::TranslationSecond));
    // The row shows only the modifiers of this shortcut; the letter in k.predict takes no part in
    // the choice.
    parts.push_back(rows::choice_setting(c, "shortcut", "predict", "按需 AI 联想",
                   "输入拼音时按这组键 + 当前字母（缺省 Ctrl+Alt+J），获取置顶候选。只改修饰键；字母可在配置的 shortcut.predict 中修改。",
                   mods, modifier_index(k.predict.modifiers), Msg::PredictShortcut));
    // Labels and index come from one call because the list has four or five rows; the index of a
    // custom combination would lie outside the fixed four.
    const TraditionalChoice traditional = traditional_choice(k.toggle_traditional);
    parts.push_back(rows::choice_setting(c, "shortcut", "toggle_traditional", "切换简繁输出",
                   "立即切换候选与上屏文字的简繁字形，保留正在输入的拼音。可关闭以免占用应用快捷键；自定义组合可修改配置文件。",
                   traditional.labels, traditional.current, Msg::ToggleTraditional));
    parts.push_back(rows::choice_setting(c, "shortcut", "translate_selection", "翻译选中文字",
                   "选中一段文字后按这组键 + 当前字母（缺省 Ctrl+Alt+T），把它译成学习语言，回车 / 空格替换、Esc 保留原文。需要云服务。这里只改修饰键，字母固定用当前的。",
                   mods, modifier_index(k.translate_selection.modifiers), Msg::TranslateSelection));
    return rows::finish_page(c, "快捷键", 16, std::move(parts));
}

}  // namespace veltrana::panel
