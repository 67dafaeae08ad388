#pragma once
#include <string_view>

namespace veltrana::settings::view::texts_data {

inline constexpr std::string_view ja = R"toml(
[meta]
name = "日本語"

[numbers]
thousands_separator = ","
decimal_separator = "."
myriad = "true"
unit_1 = "万"
unit_2 = "億"
unit_3 = "兆"
compact = "{n}{unit}"
hanzi = "{n} 文字"
hanzi_large = "{n}{unit}文字"
no_input_yet = "まだ入力の記録がありません。少し入力してからまた見てください"
scale = "累計 {total}、《{book}》（約 {book_size}）約 {ratio} 冊分"
[timeline]
date = "{year}年{month}月{day}日"
time = "{half} {hour}:{minute}"
am = "午前"
pm = "午後"
)toml";

}  // namespace veltrana::settings::view::texts_data
