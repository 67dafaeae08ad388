// 通用: learning language, page size, schemes, glyphs, extras, punctuation,
// English candidates and the Chinese/English switch.

#include "pages/pages.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-platform/config/apps.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"

namespace veltrana::panel {

namespace pc = platform::config;

namespace {

using platform::catalog::lookup_catalog_text;

// Keys on this page are namespaced under "general"; choice_by_id does not use this and takes a
// finished handler from its caller.
HandlerId id(std::string_view control) { return handler_id("general", control); }

// Runs parallel to `learning_ids`: position n in one belongs to position n in the other, so an
// entry must be added to both at the same place.
const std::vector<std::string> learning_labels = {"英语", "日语", "西班牙语", "越南语", "德语", "不显示译文"};
const std::vector<std::string> learning_ids = {"en", "ja", "es", "vi", "de", "off"};
// Indexed by the numeric value of the traditional variant, so the order must follow that enum.
const std::vector<std::string> glyph_labels = {"简体", "繁体（台湾）", "繁体（香港）", "繁体（通用字形）"};
// The index is the limit itself: 0 shows none and 3 allows up to three, which lets the stored
// number serve as the selection.
const std::vector<std::string> extra_labels = {"不显示", "最多 1 个", "最多 2 个", "最多 3 个"};

// Gives the id by which the scheme is looked up in scheme_list.
std::string scheme_id(pc::SchemeChoice choice) {
    const auto n = static_cast<std::uint8_t>(choice);
    // The lowest enum values double as indexes into the table of built-in double-pinyin names, so
    // the range test must come before the switch, and the table order must match the enum.
    if (n < std::size(pc::shuangpin_names::names)) return std::string(pc::shuangpin_names::names[n]);
    switch (choice) {
        case pc::SchemeChoice::FullPinyin: return "pinyin";
        case pc::SchemeChoice::Zhuyin: return "zhuyin";
        case pc::SchemeChoice::Off: return "none";
        // Whatever is neither in the table nor named above, UserShuangpin included, becomes
        // "custom".
        default: return "custom";
    }
}

// True for the table entries and for the user's own scheme; full pinyin, Zhuyin and off are not
// double pinyin.
bool is_shuangpin(pc::SchemeChoice choice) {
    return static_cast<std::uint8_t>(choice) < std::size(pc::shuangpin_names::names) ||
           choice == pc::SchemeChoice::UserShuangpin;
}

// Every program allowed: an entry that is "*" once trimmed.
bool all_programs(const pc::AppsConfig& apps) {
    // One entry that trims to "*" ends the search with false, so " * " counts as well. True means
    // that no such wildcard exists, an empty list included, and this is the value the "only in
    // these applications" switch shows as ticked.
    for (const std::string& e : apps.english_candidates_on) {
        if (base::text::trim(e) == "*") return false;
    }
    return true;
}

// Collects the finished rows of one section in call order. A row enters `out` only after both its
// control and its frame were built, so the list holds valid nodes only.
struct Rows {
    Ctx& c;
    std::vector<NodeId> out;

    // Takes the control as a possibly failed Node, so callers can pass the result of a builder
    // directly; the error comes back through the Result.
    tessaline::Result<void> add(Node control, std::string label, std::string help) {
        if (!control) return base::err(control.error());
        auto row = setting_row(c, std::move(label), std::move(help), *control);
        if (!row) return base::err(row.error());
        out.push_back(*row);
        return {};
    }
    tessaline::Result<void> flag(std::string_view key, Msg kind, bool on, bool enabled, std::string label,
                                 std::string help) {
        return add(switch_control(c, key, on, enabled, change_handler<bool>(id(key), kind)), std::move(label),
                   std::move(help));
    }
    tessaline::Result<void> choice(std::string_view key, Msg kind, const std::vector<std::string>& labels,
                                   std::size_t current, std::string label, std::string help) {
        return add(choice_control(c, key, labels, current, true, change_handler<Choice>(id(key), kind)),
                   std::move(label), std::move(help));
    }
};

// Leaves the calling function with the row's error. The expression is evaluated once, and the
// do/while shape makes the macro a single statement that is closed by the semicolon at the call.
#define TRY_ROW(expr)                                        \
    do {                                                     \
        if (auto done_ = (expr); !done_) return base::err(done_.error()); \
    } while (false)

// Combines two sources in one control: Ctrl + Space is a Windows setting, asked of the system at
// each build, while the other three keys come from the configuration.
Node switch_keys(Ctx& c, const Settings& s) {
    const bool ctrl_space = is_ctrl_space(s.system->read_toggle_hotkey());
    // Has a message of its own, apart from SwitchMode, because changing it means changing the
    // system setting.
    PANEL_TRY(system_box, check_box(c, "ctrl_space", "Ctrl + Space（系统）", ctrl_space, true,
                                    change_handler<bool>(id("ctrl_space"), Msg::CtrlSpace)));
    const pc::SwitchKeys& keys = s.config.shortcut.switch_mode;
    const std::string labels[] = {lookup_catalog_text("switch_key.shift"), lookup_catalog_text("switch_key.control"),
                                  "Ctrl + Alt + Space"};
    // Parallel to `labels`, and the position is also the slot sent in the message: 0 is Shift, 1
    // is Control, 2 is Ctrl + Alt + Space. Reordering one array alone would make a box switch
    // another key.
    const bool flags[] = {keys.shift, keys.control, keys.ctrl_alt_space};
    std::vector<NodeId> boxes;
    for (std::uint8_t slot = 0; slot < 3; ++slot) {
        // The slot must be captured by value, as the handler runs long after the loop variable is
        // gone.
        const ChangeHandler<bool> handler(id("switch_key." + std::to_string(slot)), [slot](bool on) {
            return SettingsMessage{Msg::SwitchMode, FlagSwitch{slot, on}};
        });
        PANEL_TRY(box, check_box(c, "switch_key." + std::to_string(slot), labels[slot], flags[slot], true, handler));
        boxes.push_back(*box);
    }
    PANEL_TRY(inner, stack(c, 4, boxes));
    return stack(c, 4, {*system_box, *inner});
}

}  // namespace

// Translates a stored id into the index that a choice control expects. The first row with that id
// wins if there are duplicates, and an unknown id selects row 0, so the control shows the first
// label although the setting holds something else.
Node choice_by_id(Ctx& c, std::string_view key, std::span<const ChoiceRow> rows, std::string_view current,
                  const ChangeHandler<Choice>& handler) {
    std::vector<std::string> labels;
    std::size_t selected = 0;
    bool found = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        labels.push_back(rows[i].label);
        if (!found && rows[i].id == current) {
            selected = i;
            found = true;
        }
    }
    return choice_control(c, key, labels, selected, true, handler);
}

// Builds three lists of rows, wraps each in a section, and stacks them with the notice at the end.
// The first row that fails ends the function with its error, so no partly filled page is returned.
Node general_page(Ctx& c, const Settings& s) {
    const pc::GeneralConfig& g = s.config.general;
    const pc::SchemeChoice scheme = pc::general::pinyin_scheme(g);
    const auto code = pc::general::code_scheme(g);

    Rows input{c, {}};
    // Starts at English, which is what an unrecognised language id shows. "es" gives 2, the
    // Spanish label.
    std::size_t language = 0;
    for (std::size_t i = 0; i < learning_ids.size(); ++i) {
        if (g.learning_language == learning_ids[i]) language = i;
    }
    TRY_ROW(input.choice("learning_language", Msg::LearningLanguage, learning_labels, language, "学习语言",
                         "候选词右侧显示哪种语言的译词，只列出装了释义表的语言；「不显示译文」同时关掉生词标记与释义兜底。"));
    // Greyed out while no translation is shown, since there is then no part of speech to hide; the
    // stored value survives.
    TRY_ROW(input.flag("translation_pos", Msg::TranslationPos, g.translation_pos, !pc::general::learning_language_off(g),
                       "译词显示词性",
                       "关掉后候选旁只显示译词，不显示 v. / n. / adj. 等标注（develop 而非 v. develop）。译文选「不显示译文」时此项无效。"));
    // The range keeps the page between one and nine candidates.
    TRY_ROW(input.add(number_control(c, "page_size", static_cast<double>(g.page_size), 1, 9, true,
                                     change_handler<Number>(id("page_size"), Msg::PageSize)),
                      "每页候选数", ""));
    // The enum is turned into an id first, so the selection does not depend on the order of
    // scheme_list.
    TRY_ROW(input.add(choice_by_id(c, "scheme", scheme_list(), scheme_id(scheme),
                                   change_handler<Choice>(id("scheme"), Msg::Scheme)),
                      "拼音方案",
                      "全拼、九套双拼、大千注音，或关（只用下面的五笔）。双拼下 v、u、i 是音节键，表达式与问字模式改用 Shift+V、Shift+U 进（微软、搜狗、紫光方案的 ; 键是 ing）；注音下 v、u、i 也是按键，只能用 ? 开头进。"));
    // Enabled for double pinyin only, the user's own scheme included, since with the other schemes
    // the option has no subject.
    TRY_ROW(input.flag("shuangpin_raw_preedit", Msg::ShuangpinRawPreedit, g.shuangpin_raw_preedit, is_shuangpin(scheme),
                       "双拼在输入框显示原始按键",
                       "勾上后双拼模式下输入框（光标处）显示敲击的英文字母，回车可直接上屏；候选窗口顶部的拼音行照旧显示解码全拼。"));
    // The code scheme is optional, so it is tested before it is read; with none set, or with one
    // other than "wubi86", the switch is off. It is independent of the pinyin scheme above, so
    // both can be on.
    TRY_ROW(input.flag("code", Msg::Code, code && *code == "wubi86", true, "五笔（86 版）",
                       "与拼音方案同时开着就是混输：编码打全的五笔词在前，打不出的字直接打拼音。单用五笔请把拼音方案关掉；第 5 个字母起五笔查不到东西，自动只剩拼音。译词、生词记录与学习照常。"));
    TRY_ROW(input.choice("traditional_variant", Msg::TraditionalVariant, glyph_labels,
                         static_cast<std::size_t>(pc::general::traditional_variant(g)), "输出字形",
                         "只换字形、不换用语（软件 → 軟件）；台湾与香港的字形取舍不同（裡 / 裏）。词库与学习数据始终是简体，改回简体后学过的词照样在。"));
    // The stored count is passed as the label index without conversion, and likewise for the next
    // two rows.
    TRY_ROW(input.choice("emoji", Msg::Emoji, extra_labels, g.emoji, "候选后面的 emoji",
                         "有对应 emoji 的词后面跟一两个（kaixin → 开心 😄），这里限一次最多几个；「不显示」时候选里只有字词。"));
    TRY_ROW(input.choice("kaomoji", Msg::Kaomoji, extra_labels, g.kaomoji, "候选后面的颜文字",
                         "有对应颜文字的词后面跟一个（ku → 哭 (T_T)），这里限一次最多几个。"));
    TRY_ROW(input.choice("symbols", Msg::Symbols, extra_labels, g.symbols, "候选后面的符号",
                         "有对应符号的词后面跟一两个（yuedengyu → 约等于 ≈，alpha → α），这里限一次最多几个。"));

    // Each section has its own collector, so a row's section is decided by the object it is added
    // to.
    Rows punct{c, {}};
    TRY_ROW(punct.flag("full_width_punctuation", Msg::FullWidthPunctuation, g.full_width_punctuation, true,
                       "中文模式标点转全角",
                       "没在打拼音时敲 , . ? ! 等出「，。？！」，数字后面的点保持半角；悬浮状态条的「，。」格也能切，切的是当前模式那份。"));
    TRY_ROW(punct.flag("english_full_width_punctuation", Msg::EnglishFullWidthPunctuation,
                       g.english_full_width_punctuation, true, "英文模式标点转全角", "中英各记一份，缺省英文半角。"));
    TRY_ROW(punct.flag("punct_commits", Msg::PunctCommits, g.punct_commits, true, "组句中标点先上屏候选",
                       "打拼音时敲 , . ? ! 等先把高亮候选上屏、再补该标点（nihao, 一气打完「你好，」）；关掉后标点进英文直输段（老行为）。"));

    Rows english{c, {}};
    TRY_ROW(english.flag("english_candidates", Msg::EnglishCandidates, g.english_candidates, true, "英文候选与补全",
                         "Tab 或方向键选词；空格、回车、标点仍原样上屏敲的字母，不选词时与直接打字一样。"));
    // Depends on the switch above: without English candidates there is nothing to restrict to
    // certain applications.
    TRY_ROW(english.flag("english_candidates_on", Msg::EnglishCandidatesApps, all_programs(s.config.apps),
                         g.english_candidates, "只在浏览器、聊天和文档类应用里给",
                         "Chrome、Edge、微信、QQ、Word、记事本等；别的应用（终端、代码编辑器、Photoshop 这类靠单键快捷键的软件）里字母原样交给应用。名单可在配置文件里改。"));
    TRY_ROW(english.flag("english_in_chinese", Msg::EnglishInChinese, g.english_in_chinese, true,
                         "输入拼音时也给英文词和补全",
                         "整段是英文词（hello）或像英文词的开头（compa → company）时给英文候选；关掉就只出中文，英文模式不受影响。"));
    // Follows `english_in_chinese`, not `english_candidates`, because only the former brings
    // English words into pinyin input.
    TRY_ROW(english.flag("chinese_first", Msg::ChineseFirst, g.chinese_first, g.english_in_chinese,
                         "输入拼音时中文候选排在英文词前面",
                         "开着时整段输入是英文词时（hello、key）英文词排第二，空格上屏的仍是中文；关着（缺省）拼音不成立的输入英文词排第一。"));
    // Two labels for a two-valued setting: Compose selects the second, anything else the first.
    TRY_ROW(english.choice("shift_letter", Msg::ShiftLetter,
                           {lookup_catalog_text("shift_letter.passthrough"), lookup_catalog_text("shift_letter.compose")},
                           g.shift_letter == pc::ShiftLetter::Compose ? 1 : 0, "中文模式下的 Shift + 字母",
                           "「交给应用」是临时打英文（与以前一致）：拼音先上屏，这个键归应用；「进组句」把它收进拼音缓冲区，匹配时按小写算，所以 Cpan 与 cpan 一样能出「C盘」。"));
    // switch_keys yields a whole stack of boxes, which `add` treats like a single control, error
    // included.
    TRY_ROW(english.add(switch_keys(c, s), "中英切换键",
                        "勾上的键都能在中英之间切换，可以多选，改完立刻生效。打字时容易误触 Shift 的话改勾「单击 Ctrl」；一个都不勾时只剩任务栏 / 悬浮状态条上的「中」「英」按钮。「Ctrl + Space（系统）」是 Windows 的设置，由 Windows 管理，也会影响微软拼音等简体中文输入法。"));
    TRY_ROW(english.choice("numpad_digit", Msg::NumpadDigit,
                           {lookup_catalog_text("numpad_digit.select"), lookup_catalog_text("numpad_digit.direct")},
                           g.numpad_digit == pc::NumpadDigit::Direct ? 1 : 0, "中文组句中的小键盘数字",
                           "选择候选（默认），或直接输入数字并与已敲内容一起上屏。主键盘数字仍选候选；英文、注音、表达式和问字模式不受影响。"));
    // Governs the two rows that follow: with the English mode off they are greyed out, yet keep
    // their stored values for when it returns.
    TRY_ROW(english.flag("english_mode", Msg::EnglishMode, g.english_mode, true, "启用内置英文模式",
                         "关掉后岚栖固定中文模式：切换键与任务栏、悬浮状态条上的「中」「英」按钮都不再切到英文，需要英文时用系统快捷键（Win + Space）切到别的输入法。"));
    TRY_ROW(english.flag("default_english", Msg::DefaultEnglish, g.default_english, g.english_mode, "默认英文模式",
                         "岚栖启动时使用英文；按应用记忆时，没有记录的应用也从英文开始。更改这两项会重置已记住的状态。"));
    TRY_ROW(english.flag("remember_mode_per_app", Msg::RememberModePerApp, g.remember_mode_per_app, g.english_mode,
                         "按应用记住中英模式",
                         "切回应用时恢复它上次的中英状态，同一应用的窗口共用。重启岚栖后重新使用默认模式；关掉则所有应用共用一份。"));

    // The sections read the collected nodes only here, so a row has to be added above this point
    // to appear.
    PANEL_TRY(first, section_list(c, "输入与候选", input.out));
    PANEL_TRY(second, section_list(c, "标点", punct.out));
    PANEL_TRY(third, section_list(c, "中英文输入", english.out));
    // Part of the stack even when there is nothing to say; it stands under the last section.
    PANEL_TRY(note, notice(c, s.notice));
    PANEL_TRY(body, stack(c, 24, {*first, *second, *third, *note}));
    return page_frame(c, "通用", *body);
}

}  // namespace veltrana::panel
