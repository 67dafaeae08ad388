#pragma once
#include <string_view>

namespace veltrana::settings::view::texts_data {

inline constexpr std::string_view zh_hant = R"toml(
[meta]
name = "繁體中文"

[numbers]
thousands_separator = ","
decimal_separator = "."
myriad = "true"
unit_1 = "萬"
unit_2 = "億"
unit_3 = "萬億"
compact = "{n} {unit}"
hanzi = "{n} 字"
hanzi_large = "{n} {unit}字"
no_input_yet = "還沒有輸入記錄，打幾個字再來看"
scale = "累計 {total}，約等於 {ratio} 本《{book}》（約 {book_size}）"
[shortcut]
translation = "上屏第一個譯詞"
translation_second = "上屏第二個譯詞"
translate_selection = "翻譯選中文字"
predict = "按需 AI 聯想"
translate_panel = "打開翻譯組"
clipboard = "呼出剪貼簿"
aux_code_key = "觸發鍵"
commit_candidate = "上屏高亮候選"
commit_raw = "上屏敲的字母"
single_chars = "單字模式"
next_word = "按詞跳"
prompt_digit = "按住修飾鍵再按個數字"
prompt_combo = "按下修飾鍵 + 字母"
prompt_symbol = "按一個符號鍵"
prompt_commit = "按空白、Enter 或符號鍵，可加 Shift"
digits = "{modifiers} + 序號"
hotkey_taken = "這個組合鍵已被其他程式佔用，換一個"
hold_modifier = "要按住修飾鍵"
clash = "跟「{other}」重複了"
need_combo = "要修飾鍵加一個字母或數字"
need_modifier = "要帶修飾鍵"
need_two_modifiers = "至少按住兩個修飾鍵，免得佔掉程式常用的快捷鍵"
need_symbol = "要不帶修飾鍵的單個符號鍵"
bad_trigger = "「{key}」不行：字母、數字、單引號與翻頁鍵都不能當觸發鍵"
shift_only = "只能加 Shift：組句時輸入法收不到 Ctrl、Alt、Win 組合"
need_commit_key = "要空白、Enter 或一個符號鍵"
letters_reserved = "字母、數字與單引號用來打字和選詞，不能當上屏鍵"
is_page_key = "「{key}」已經是翻頁鍵"
is_aux_key = "「{key}」已經是輔碼觸發鍵"
[phrases]
file_name = "嵐棲自訂短語-{date}.toml"
export_title = "匯出自訂短語"
import_title = "匯入自訂短語"
file_filter = "自訂短語"
nothing_to_export = "還沒有短語可匯出"
exported = "已匯出 {n} 條到 {path}"
cant_write = "寫不進去：{error}"
cant_read = "讀不了這個檔案：{error}"
added = "新加 {n} 條"
existing = "，{n} 條已經有了"
skipped = "，{n} 條寫錯跳過，比如{first}"
[import]
all_files = "所有檔案"
[vocabulary]
file_name = "嵐棲生詞本-{date}.{extension}"
export_title = "匯出生詞本"
nothing_to_export = "沒有可匯出的詞"
cant_write = "寫不進去：{error}"
exported = "已匯出到 {path}"
format_html = "網頁"
[export]
csv_header = "譯詞,中文,例句,看到,上屏,直接打出,首見,最近,認識"
anki_columns = "正面\t背面"
yes = "是"
[third_input]
off = "不啟用"
vietnamese = "越南語"
[input]
phrase_chars = "{n} 字"
auto_phrase_length = "最大詞長"
auto_phrase_length_info = "五筆組詞最多 2～10 個漢字；不改變編碼長度，也不限制拼音和雙拼的整段記憶。"
[timeline]
date = "{year}年{month}月{day}日"
met = "個詞與你相遇"
today = "今天"
this_day = "這天"
first_seen = "其中 {n} 個是你{day}第一次見到的生詞。\n已連續輸入 {streak} 天"
band = "{day}的記憶色帶"
day_title = "{title}　{n} 個詞"
none_today = "這天還沒有遇到詞"
none_today_info = "上屏帶譯詞的中文會記在這裡"
hour_words = "{n} 個詞"
none_hour = "沒有遇到詞"
time = "{half} {hour}:{minute}"
am = "上午"
pm = "下午"
)toml";

}  // namespace veltrana::settings::view::texts_data
