#pragma once
#include <string_view>

namespace veltrana::settings::view::texts_data {

inline constexpr std::string_view es = R"toml(
[meta]
name = "Español"

[numbers]
thousands_separator = "."
decimal_separator = ","
myriad = "false"
unit_1 = "mil"
unit_2 = "M"
unit_3 = "mil M"
compact = "{n} {unit}"
hanzi = "{n} caracteres"
hanzi_large = "{n} {unit} caracteres"
no_input_yet = "Aún no has escrito nada; vuelve después de escribir un poco"
scale = "{total} en total, unas {ratio} copias de 《{book}》 (unos {book_size})"
[timeline]
date = "{day}/{month}/{year}"
time = "{hour}:{minute} {half}"
am = "a. m."
pm = "p. m."
)toml";

}  // namespace veltrana::settings::view::texts_data
