#include "settings/docs.hpp"

#include <array>

namespace veltrana::settings::docs {

namespace {

struct DocsEntry {
    Page page;
    std::string_view label;
    std::string_view path;
    std::string_view heading;
};

constexpr DocsEntry entries[] = {
    {Page::Input, "input.auto_phrase", "personalize/dictionaries", "自动组词"},
    {Page::Input, "input.auto_phrase_length", "personalize/dictionaries", "自动组词"},
    {Page::Input, "input.pinyin", "input/fuzzy-and-shuangpin", "选择方案"},
    {Page::Input, "input.raw_preedit", "input/fuzzy-and-shuangpin", "双拼"},
    {Page::Input, "input.raw_window", "input/fuzzy-and-shuangpin", "双拼"},
    {Page::Input, "input.code", "input/wubi", "开启"},
    {Page::Input, "input.key_hint", "input/fuzzy-and-shuangpin", "键位提示"},
    {Page::Input, "input.aux_enabled", "input/aux-code", "开启"},
    {Page::Input, "shortcut.aux_code_key", "input/aux-code", "触发键"},
    {Page::Input, "笔画", "input/aux-code", "码表"},
    {Page::Input, "input.import_code_table", "input/aux-code", "码表"},
    {Page::Candidates, "candidates.translation", "learning/translation", "译词"},
    {Page::Candidates, "candidates.numpad_digit", "getting-started/keys", "打拼音时"},
    {Page::Candidates, "candidates.traditional", "input/traditional", "开启"},
    {Page::Candidates, "candidates.emoji", "input/punctuation", "候选后面的 emoji、颜文字与符号"},
    {Page::Candidates, "candidates.kaomoji", "input/punctuation", "候选后面的 emoji、颜文字与符号"},
    {Page::Candidates, "candidates.symbols", "input/punctuation", "候选后面的 emoji、颜文字与符号"},
    {Page::Candidates, "candidates.learning", "personalize/habits", "关闭学习与从头开始"},
    {Page::Cloud, "cloud.vocabulary_translation", "cloud/sentence-translation", "生词本整句翻译"},
    {Page::Vocabulary, "vocabulary.export", "learning/vocabulary", "两个视图共用"},
    {Page::Vocabulary, "vocabulary.clear_book", "learning/vocabulary", "两个视图共用"},
    {Page::Candidates, "candidates.local_model", "input/sentence", "本地整句模型"},
    {Page::Candidates, "candidates.english_in_chinese", "input/english-mode", "在中文模式里打英文"},
    {Page::Language, "language.english_mode", "input/english-mode", "进入英文模式"},
    {Page::Language, "language.english_candidates", "input/english-mode", "哪些应用里给候选"},
    {Page::Language, "language.shift_letter", "input/english-mode", "在中文模式里打英文"},
    {Page::Language, "language.switch_keys", "input/english-mode", "改掉或关掉中 / 英切换"},
    {Page::Language, "language.default_english", "input/english-mode", "默认模式与按应用记忆"},
    {Page::Language, "language.remember_per_app", "input/english-mode", "默认模式与按应用记忆"},
    {Page::Language, "language.auto_space", "input/english-mode", "中西文自动空格"},
    {Page::Language, "language.punct_commits", "input/punctuation", "打拼音时敲标点"},
    {Page::Appearance, "appearance.preedit", "personalize/appearance", "排布"},
    {Page::Shortcuts, "shortcuts.page_keys", "personalize/keys-settings", "翻页键"},
    {Page::Shortcuts, "shortcuts.extra_page_keys", "personalize/keys-settings", "翻页键"},
    {Page::Shortcuts, "shortcut.commit_candidate", "personalize/keys-settings", "上屏键（Windows、Linux）"},
    {Page::Shortcuts, "shortcut.commit_raw", "personalize/keys-settings", "上屏键（Windows、Linux）"},
    {Page::Shortcuts, "shortcuts.enter_translation", "personalize/keys-settings", "回车优先上屏译词（macOS）"},
    {Page::Shortcuts, "shortcuts.highlight_keys", "personalize/keys-settings", "高亮移动键（macOS、Windows）"},
    {Page::Shortcuts, "shortcuts.extra_candidate_navigation", "personalize/keys-settings", "Emacs 风格候选键（macOS）"},
    {Page::Shortcuts, "shortcuts.punctuation_width", "personalize/keys-settings", "全半角标点快捷键（macOS、Windows）"},
    {Page::Shortcuts, "shortcuts.traditional", "personalize/keys-settings", "简繁切换快捷键（Windows）"},
    {Page::Shortcuts, "shortcuts.expression", "input/shortcuts", "换前缀字母"},
    {Page::Shortcuts, "shortcuts.lookup", "cloud/question-and-translate", "问字"},
    {Page::Shortcuts, "shortcuts.question_lookup", "cloud/question-and-translate", "用问号进入问字"},
    {Page::Shortcuts, "shortcut.translation", "learning/translation", "直接上屏译词"},
    {Page::Shortcuts, "shortcut.translation_second", "learning/translation", "直接上屏译词"},
    {Page::Shortcuts, "shortcut.translate_selection", "cloud/question-and-translate", "翻译选中的文字"},
    {Page::Phrases, "phrases.new_phrase", "personalize/phrases", "新增与编辑"},
    {Page::Phrases, "phrases.transfer", "personalize/phrases", "导入与导出"},
    {Page::Phrases, "phrases.system_replacements", "personalize/phrases", "系统的文本替换（macOS）"},
    {Page::Dictionaries, "dictionaries.import", "personalize/dictionaries", "导入自己的词库"},
    {Page::Cloud, "cloud.enabled", "cloud/index", "开启"},
    {Page::Cloud, "cloud.cloud_words", "cloud/predict", "AI 候选词"},
    {Page::Cloud, "cloud.sentence", "cloud/predict", "整句补全"},
    {Page::Cloud, "cloud.api_key", "cloud/index", "会发送什么"},
    {Page::Cloud, "cloud.connection", "cloud/index", "开启"},
    {Page::Advanced, "advanced.transfer", "advanced/data-files", "搬到另一台电脑"},
    {Page::Advanced, "advanced.verbose_log", "help/privacy", "运行日志"},
    {Page::Advanced, "advanced.input_log", "help/privacy", "输入日志"},
    {Page::About, "about.auto_check", "help/privacy", "检查更新"},
    {Page::About, "about.channel", "help/privacy", "检查更新"},
};

// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// One UTF-8 character at `i`: its code point and its length; a broken byte
// counts as one character of its own.
std::pair<char32_t, std::size_t> next_char(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 1;
    if (i + n > s.size()) n = 1;
    if (n == 1) return {b, 1};
    char32_t c = b & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    return {c, n};
}

}  // namespace

std::string slug(std::string_view heading) {
    constexpr std::string_view separators = "/?#%&+;,:@=$";
    std::string dashed;
    bool in_run = false;
    for (std::size_t i = 0; i < heading.size();) {
        auto [c, n] = next_char(heading, i);
        const bool sep = is_white_space(c) || (c < 0x80 && separators.find(static_cast<char>(c)) != std::string_view::npos);
        if (sep) {
            if (!in_run) dashed += '-';
            in_run = true;
        } else {
            dashed.append(heading.substr(i, n));
            in_run = false;
        }
        i += n;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : dashed) {
        const auto b = static_cast<unsigned char>(ch);
        const bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                          b == '.' || b == '_' || b == '~';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xf];
        }
    }
    return out;
}

std::optional<std::string> row_link(Page page, std::string_view shown_label,
                                    const std::function<std::string(std::string_view)>& label_text) {
    for (const DocsEntry& e : entries) {
        if (e.page != page || label_text(e.label) != shown_label) continue;
        std::string address = std::string(docs_root) + "/" + std::string(e.path);
        if (!e.heading.empty()) address += "#" + slug(e.heading);
        return address;
    }
    return std::nullopt;
}

}  // namespace veltrana::settings::docs
