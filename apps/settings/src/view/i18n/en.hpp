#pragma once
#include <string_view>

namespace veltrana::settings::view::texts_data {

inline constexpr std::string_view en = R"toml(
[meta]
name = "English"

[numbers]
thousands_separator = ","
decimal_separator = "."
myriad = "false"
unit_1 = "K"
unit_2 = "M"
unit_3 = "B"
compact = "{n}{unit}"
hanzi = "{n} characters"
hanzi_large = "{n}{unit} characters"
no_input_yet = "Nothing typed yet; come back after typing a little"
scale = "{total} in total, about {ratio} copies of 《{book}》 (about {book_size})"
[shortcut]
translation = "Commit first translation"
translation_second = "Commit second translation"
translate_selection = "Translate selected text"
predict = "AI prediction on demand"
translate_panel = "Open Translate group"
clipboard = "Open clipboard"
aux_code_key = "Trigger key"
commit_candidate = "Commit highlighted candidate"
commit_raw = "Commit typed letters"
single_chars = "Single characters"
next_word = "Next word"
prompt_digit = "Hold modifiers and press a digit"
prompt_combo = "Press modifiers + a letter"
prompt_symbol = "Press a symbol key"
prompt_commit = "Press Space, Return or a symbol key, optionally with Shift"
digits = "{modifiers} + number"
hotkey_taken = "Another app is using this shortcut. Pick a different one"
hold_modifier = "Hold a modifier"
clash = "Same as “{other}”"
need_combo = "Needs modifiers plus a letter or digit"
need_modifier = "Needs a modifier"
need_two_modifiers = "Hold at least two modifier keys so app shortcuts stay free"
need_symbol = "Needs a single symbol key without modifiers"
bad_trigger = "“{key}” won't work: letters, digits, the apostrophe and page keys can't be the trigger"
shift_only = "Only Shift can be added: the input method doesn't receive Ctrl, Alt or Win combinations while composing"
need_commit_key = "Needs Space, Return or a symbol key"
letters_reserved = "Letters, digits and the apostrophe are for typing and picking, so they can't commit"
is_page_key = "“{key}” is already a page key"
is_aux_key = "“{key}” is already the auxiliary code trigger"
[phrases]
file_name = "Veltrana-Custom-Phrases-{date}.toml"
export_title = "Export custom phrases"
import_title = "Import custom phrases"
file_filter = "Custom phrases"
nothing_to_export = "No phrases to export yet"
exported = "Exported {n} to {path}"
cant_write = "Can't write: {error}"
cant_read = "Can't read this file: {error}"
added = "{n} added"
existing = ", {n} already there"
skipped = ", {n} skipped as invalid, e.g. {first}"
[import]
all_files = "All files"
[vocabulary]
file_name = "Veltrana-Vocabulary-{date}.{extension}"
export_title = "Export Vocabulary"
nothing_to_export = "No words to export"
cant_write = "Can't write: {error}"
exported = "Exported to {path}"
format_html = "Web page"
[export]
csv_header = "Translation,Chinese,Example,Seen,Committed,Typed directly,First seen,Last seen,Known"
anki_columns = "Front\tBack"
yes = "yes"
[third_input]
off = "Disabled"
vietnamese = "Vietnamese"
[input]
phrase_chars = "{n} characters"
auto_phrase_length = "Maximum phrase length"
auto_phrase_length_info = "2–10 Chinese characters for Wubi phrases. Code length is unchanged; Pinyin and Shuangpin phrase memory is not limited by this setting."
[timeline]
date = "{month}/{day}/{year}"
met = "words encountered"
today = "Today"
this_day = "That day"
first_seen = "{n} of them were new to you on this day.\nTyping streak: {streak} days"
band = "{day}'s memory band"
day_title = "{title} · {n} words"
none_today = "No words met on this day yet"
none_today_info = "Chinese committed with a translation is recorded here"
hour_words = "{n} words"
none_hour = "No words"
time = "{hour}:{minute} {half}"
am = "AM"
pm = "PM"
)toml";

}  // namespace veltrana::settings::view::texts_data
