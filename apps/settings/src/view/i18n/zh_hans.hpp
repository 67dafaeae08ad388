#pragma once
#include <string_view>

namespace veltrana::settings::view::texts_data {

inline constexpr std::string_view zh_hans = R"toml(
[meta]
name = "简体中文"

[numbers]
thousands_separator = ","
decimal_separator = "."
myriad = "true"
unit_1 = "万"
unit_2 = "亿"
unit_3 = "万亿"
compact = "{n} {unit}"
hanzi = "{n} 字"
hanzi_large = "{n} {unit}字"
no_input_yet = "还没有输入记录，打几个字再来看"
scale = "累计 {total}，约等于 {ratio} 本《{book}》（约 {book_size}）"
[shortcut]
translation = "上屏第一个译词"
translation_second = "上屏第二个译词"
translate_selection = "翻译选中文字"
predict = "按需 AI 联想"
translate_panel = "打开翻译组"
clipboard = "呼出剪贴板"
aux_code_key = "触发键"
commit_candidate = "上屏高亮候选"
commit_raw = "上屏敲的字母"
single_chars = "单字模式"
next_word = "按词跳"
prompt_digit = "按住修饰键再按个数字"
prompt_combo = "按下修饰键 + 字母"
prompt_symbol = "按一个符号键"
prompt_commit = "按空格、回车或符号键，可加 Shift"
digits = "{modifiers} + 序号"
hotkey_taken = "这个组合键已被其他程序占用，换一个"
hold_modifier = "要按住修饰键"
clash = "跟「{other}」重复了"
need_combo = "要修饰键加一个字母或数字"
need_modifier = "要带修饰键"
need_two_modifiers = "至少按住两个修饰键，免得占掉程序常用的快捷键"
need_symbol = "要不带修饰键的单个符号键"
bad_trigger = "「{key}」不行：字母、数字、单引号与翻页键都不能当触发键"
shift_only = "只能加 Shift：组句时输入法收不到 Ctrl、Alt、Win 组合"
need_commit_key = "要空格、回车或一个符号键"
letters_reserved = "字母、数字与单引号用来打字和选词，不能当上屏键"
is_page_key = "「{key}」已经是翻页键"
is_aux_key = "「{key}」已经是辅码触发键"
[phrases]
file_name = "岚栖自定义短语-{date}.toml"
export_title = "导出自定义短语"
import_title = "导入自定义短语"
file_filter = "自定义短语"
nothing_to_export = "还没有短语可导出"
exported = "已导出 {n} 条到 {path}"
cant_write = "写不进去：{error}"
cant_read = "读不了这个文件：{error}"
added = "新加 {n} 条"
existing = "，{n} 条已经有了"
skipped = "，{n} 条写错跳过，比如{first}"
[import]
all_files = "所有文件"
[vocabulary]
file_name = "岚栖生词本-{date}.{extension}"
export_title = "导出生词本"
nothing_to_export = "没有可导出的词"
cant_write = "写不进去：{error}"
exported = "已导出到 {path}"
format_html = "网页"
[export]
csv_header = "译词,中文,例句,看到,上屏,直接打出,首见,最近,认识"
anki_columns = "正面\t背面"
yes = "是"
[third_input]
off = "不启用"
vietnamese = "越南语"
[input]
phrase_chars = "{n} 字"
auto_phrase_length = "最大词长"
auto_phrase_length_info = "五笔组词最多 2～10 个汉字；不改变编码长度，也不限制拼音和双拼的整段记忆。"
[timeline]
date = "{year}年{month}月{day}日"
met = "个词与你相遇"
today = "今天"
this_day = "这天"
first_seen = "其中 {n} 个是你{day}第一次见到的生词。\n已连续输入 {streak} 天"
band = "{day}的记忆色带"
day_title = "{title}　{n} 个词"
none_today = "这天还没有遇到词"
none_today_info = "上屏带译词的中文会记在这里"
hour_words = "{n} 个词"
none_hour = "没有遇到词"
time = "{half} {hour}:{minute}"
am = "上午"
pm = "下午"
)toml";

}  // namespace veltrana::settings::view::texts_data
