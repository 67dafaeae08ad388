#pragma once
#include <string_view>

namespace veltrana::settings::view::texts_data {

inline constexpr std::string_view vi = R"toml(
[meta]
name = "Tiếng Việt"

[numbers]
thousands_separator = "."
decimal_separator = ","
myriad = "false"
unit_1 = "nghìn"
unit_2 = "triệu"
unit_3 = "tỷ"
compact = "{n} {unit}"
hanzi = "{n} ký tự"
hanzi_large = "{n} {unit} ký tự"
no_input_yet = "Chưa gõ gì; hãy gõ một chút rồi quay lại"
scale = "Tổng cộng {total}, khoảng {ratio} cuốn 《{book}》 (khoảng {book_size})"
[timeline]
date = "{day}/{month}/{year}"
time = "{hour}:{minute} {half}"
am = "SA"
pm = "CH"
)toml";

}  // namespace veltrana::settings::view::texts_data
